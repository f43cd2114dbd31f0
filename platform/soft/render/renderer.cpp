// A draw: the stages whose state is dirty derive again, the vertex stage
// runs over the draw's vertices, primitives are assembled from the indices,
// clipped where they leave the guard band or cross the near or far plane,
// set up, and handed to the tile rasterizer.
#include "platform/soft/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/soft/control.h"
#include "platform/soft/render/clip.h"
#include "platform/soft/render/raster.h"
#include "platform/soft/render/vertex.h"

namespace soft::render {
namespace {

std::atomic<bool> rasterizationEnabled{true};
std::atomic<unsigned> threadCount{0};

ThreadPool& SharedPool() {
  static ThreadPool pool;
  return pool;
}

// Below this many pixels in all bounding boxes a draw stays on the calling
// thread: waking workers would cost more than it saves.
constexpr uint64_t kPixelsWorthThreads = 4096;

}  // namespace

struct Renderer::Derived {
  VertexStage vertex;
  bool clipping = true;
  SetupState setup;
  TextureState texture;
  CombineState combine;
  FogState fog;
  AlphaTestState alphaTest;
  BlendState blend;
  DepthStencilState depthStencil;
  TargetState target;
  D3DVIEWPORT7 viewport{};

  std::vector<ClipVertex> clipVertices;
  std::vector<uint32_t> outside;
  std::vector<ScreenVertex> screenVertices;
  std::vector<Primitive> primitives;
  Rasterizer rasterizer;
};

Renderer::Renderer() : derived_(std::make_unique<Derived>()) {}
Renderer::~Renderer() = default;

void Renderer::DeriveDirtyStages(DeviceState& state) {
  StageSet dirty = state.dirtyStages();
  if (derivedFrom_ != &state) dirty = stages::kAll;
  derivedFrom_ = &state;
  Derived& d = *derived_;
  if (dirty & stages::kVertex) d.vertex.Derive(state);
  if (dirty & (stages::kVertex | stages::kClip)) {
    d.clipping = state.renderState(D3DRENDERSTATE_CLIPPING) != FALSE;
    d.viewport = state.viewport();
  }
  if (dirty & stages::kSetup) DeriveSetup(state, d.setup);
  if (dirty & stages::kTexture) DeriveTexture(state, d.texture);
  if (dirty & stages::kCombine) DeriveCombine(state, d.combine);
  // Table fog chooses z or w by the projection, which the vertex stage reads.
  if (dirty & (stages::kFog | stages::kVertex)) DeriveFog(state, d.fog);
  if (dirty & stages::kAlphaTest) DeriveAlphaTest(state, d.alphaTest);
  if (dirty & stages::kBlend) DeriveBlend(state, d.blend);
  if (dirty & stages::kDepthStencil) DeriveDepthStencil(state, d.depthStencil);
  if (dirty & stages::kTarget) DeriveTarget(state, d.target);
  state.ClearDirty();
}

void Renderer::Draw(DeviceState& state, const DrawInput& input) {
  DeriveDirtyStages(state);
  if (!RasterizationEnabled()) return;
  if (input.target.memory == nullptr || input.vertices.data == nullptr || input.vertices.count == 0) return;
  const VertexLayout layout = DescribeVertices(input.vertices.fvf, input.vertices.stride);
  if (layout.stride == 0) return;
  Derived& d = *derived_;
  const DWORD count = input.vertices.count;

  d.clipVertices.resize(count);
  d.vertex.Run(input.vertices, layout, (input.flags & D3DDP_DONOTLIGHT) == 0, d.clipVertices.data());

  const ClipSpace space = MakeClipSpace(d.viewport, layout.pretransformed);
  const bool clipping = d.clipping && (input.flags & D3DDP_DONOTCLIP) == 0;
  // Without clipping, only what the rasterizer cannot take is refused.
  const uint32_t refused =
      clipping ? planes::kAll : (planes::kGuardLeft | planes::kGuardRight | planes::kGuardBottom |
                                 planes::kGuardTop | planes::kPositiveW);
  d.outside.resize(count);
  d.screenVertices.resize(count);
  for (DWORD i = 0; i < count; ++i) {
    d.outside[i] = OutsidePlanes(d.clipVertices[i], space) & refused;
    if ((d.outside[i] & planes::kPositiveW) == 0) d.screenVertices[i] = Project(d.clipVertices[i], space);
  }

  Scissor scissor;
  scissor.left = static_cast<int>(std::min<DWORD>(d.viewport.dwX, input.target.width));
  scissor.top = static_cast<int>(std::min<DWORD>(d.viewport.dwY, input.target.height));
  scissor.right = static_cast<int>(std::min<uint64_t>(uint64_t{d.viewport.dwX} + d.viewport.dwWidth, input.target.width));
  scissor.bottom =
      static_cast<int>(std::min<uint64_t>(uint64_t{d.viewport.dwY} + d.viewport.dwHeight, input.target.height));
  PixelView depthView = input.depth;
  if (depthView.memory != nullptr) {
    scissor.right = std::min(scissor.right, static_cast<int>(depthView.width));
    scissor.bottom = std::min(scissor.bottom, static_cast<int>(depthView.height));
  }

  std::vector<Primitive>& primitives = d.primitives;
  primitives.clear();
  auto index = [&](DWORD i) -> DWORD { return input.indices != nullptr ? input.indices[i] : i; };
  const DWORD elements = input.indices != nullptr ? input.indexCount : count;
  auto valid = [&](DWORD vertex) { return vertex < count; };

  auto triangle = [&](DWORD a, DWORD b, DWORD c, DWORD provoking) {
    if (!valid(a) || !valid(b) || !valid(c)) return;
    const uint32_t oa = d.outside[a], ob = d.outside[b], oc = d.outside[c];
    if ((oa & ob & oc) != 0) return;
    const ScreenVertex& flat = d.screenVertices[provoking];
    if ((oa | ob | oc) == 0) {
      SetupTriangle(d.setup, scissor, d.screenVertices[a], d.screenVertices[b], d.screenVertices[c], flat, primitives);
      return;
    }
    if (!clipping) return;
    ClipVertex polygon[3] = {d.clipVertices[a], d.clipVertices[b], d.clipVertices[c]};
    ClipVertex clipped[kMaxClippedVertices];
    const int n = ClipPolygon(polygon, 3, oa | ob | oc, space, clipped);
    // The provoking vertex may have been cut away: flat colours come from the original.
    ScreenVertex flatColors{};
    for (int i = 0; i < kVaryingCount; ++i) flatColors.v[i] = d.clipVertices[provoking].v[i];
    ScreenVertex projected[kMaxClippedVertices];
    for (int i = 0; i < n; ++i) projected[i] = Project(clipped[i], space);
    for (int i = 1; i + 1 < n; ++i)
      SetupTriangle(d.setup, scissor, projected[0], projected[i], projected[i + 1], flatColors, primitives);
  };
  auto line = [&](DWORD a, DWORD b) {
    if (!valid(a) || !valid(b)) return;
    const uint32_t oa = d.outside[a], ob = d.outside[b];
    if ((oa & ob) != 0) return;
    const ScreenVertex& flat = d.screenVertices[a];
    if ((oa | ob) == 0) {
      SetupLine(d.setup, scissor, d.screenVertices[a], d.screenVertices[b], flat, d.setup.lastPixel, primitives);
      return;
    }
    if (!clipping) return;
    ClipVertex ca = d.clipVertices[a], cb = d.clipVertices[b];
    if (!ClipLine(ca, cb, oa | ob, space)) return;
    ScreenVertex flatColors{};
    for (int i = 0; i < kVaryingCount; ++i) flatColors.v[i] = d.clipVertices[a].v[i];
    SetupLine(d.setup, scissor, Project(ca, space), Project(cb, space), flatColors, d.setup.lastPixel, primitives);
  };

  switch (input.type) {
    case D3DPT_POINTLIST:
      for (DWORD i = 0; i < elements; ++i) {
        const DWORD v = index(i);
        if (valid(v) && d.outside[v] == 0) SetupPoint(d.setup, scissor, d.screenVertices[v], primitives);
      }
      break;
    case D3DPT_LINELIST:
      for (DWORD i = 0; i + 1 < elements; i += 2) line(index(i), index(i + 1));
      break;
    case D3DPT_LINESTRIP:
      for (DWORD i = 0; i + 1 < elements; ++i) line(index(i), index(i + 1));
      break;
    case D3DPT_TRIANGLELIST:
      for (DWORD i = 0; i + 2 < elements; i += 3) triangle(index(i), index(i + 1), index(i + 2), index(i));
      break;
    case D3DPT_TRIANGLESTRIP:
      // Odd triangles swap their first two vertices to keep the winding;
      // the flat colour stays with the oldest vertex.
      for (DWORD i = 0; i + 2 < elements; ++i) {
        if (i % 2 == 0)
          triangle(index(i), index(i + 1), index(i + 2), index(i));
        else
          triangle(index(i + 1), index(i), index(i + 2), index(i));
      }
      break;
    case D3DPT_TRIANGLEFAN:
      for (DWORD i = 1; i + 1 < elements; ++i) triangle(index(0), index(i), index(i + 1), index(i));
      break;
    default: break;
  }
  statistics_.primitives += primitives.size();
  if (primitives.empty()) return;

  PixelPipeline pipeline;
  pipeline.texture = &d.texture;
  pipeline.boundTexture = BindTexture(d.texture, input.textures[0]);
  pipeline.combine = &d.combine;
  pipeline.fog = &d.fog;
  pipeline.alphaTest = &d.alphaTest;
  pipeline.blend = &d.blend;
  pipeline.depthStencil = &d.depthStencil;
  pipeline.target = &d.target;
  pipeline.targetFormat = DescribeColorFormat(input.target.format);
  pipeline.targetView = input.target;
  pipeline.depthView = depthView;
  if (depthView.memory != nullptr) pipeline.depthFormat = DescribeDepthFormat(depthView.format);
  if (pipeline.targetFormat.paletteIndexed) return;  // no 3D target is palette-indexed

  uint64_t area = 0;
  for (const Primitive& p : primitives)
    area += static_cast<uint64_t>(p.maxX - p.minX + 1) * static_cast<uint64_t>(p.maxY - p.minY + 1);
  const unsigned threads = area < kPixelsWorthThreads ? 1u : ThreadCount();
  statistics_.pixels += d.rasterizer.Run(primitives, pipeline, scissor, threads, SharedPool());
}

void Renderer::ProcessVertices(DeviceState& state, DWORD operations, const VertexSource& source,
                               const VertexDestination& destination, DWORD flags) {
  DeriveDirtyStages(state);
  const VertexLayout in = DescribeVertices(source.fvf, source.stride);
  const VertexLayout out = DescribeVertices(destination.fvf, destination.stride);
  if (in.stride == 0 || out.stride == 0 || source.data == nullptr || destination.data == nullptr) return;
  Derived& d = *derived_;
  d.clipVertices.resize(source.count);
  const bool light = (operations & D3DVOP_LIGHT) != 0;
  d.vertex.Run(source, in, light, d.clipVertices.data());
  const ClipSpace space = MakeClipSpace(d.viewport, in.pretransformed);
  const bool copyData = (flags & D3DPV_DONOTCOPYDATA) == 0;
  const bool litColors = light && state.renderState(D3DRENDERSTATE_LIGHTING) != FALSE;

  auto pack = [](float r, float g, float b, float a) {
    auto channel = [](float v) { return static_cast<DWORD>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
  };
  for (DWORD i = 0; i < source.count; ++i) {
    const ClipVertex& c = d.clipVertices[i];
    BYTE* vertex = destination.data + static_cast<std::size_t>(i) * out.stride;
    const ScreenVertex s = Project(c, space);
    const float position[4] = {s.x, s.y, s.z, s.rhw};
    std::memcpy(vertex, position, sizeof position);
    if (out.diffuseOffset >= 0 && (copyData || litColors)) {
      const DWORD diffuse = pack(c.v[kDiffuseR], c.v[kDiffuseG], c.v[kDiffuseB], c.v[kDiffuseA]);
      std::memcpy(vertex + out.diffuseOffset, &diffuse, 4);
    }
    if (out.specularOffset >= 0 && (copyData || litColors)) {
      const DWORD specular = pack(c.v[kSpecularR], c.v[kSpecularG], c.v[kSpecularB], c.v[kFog]);
      std::memcpy(vertex + out.specularOffset, &specular, 4);
    }
    if (copyData) {
      const BYTE* from = source.data + static_cast<std::size_t>(i) * in.stride;
      for (int set = 0; set < std::min(in.textureSets, out.textureSets); ++set)
        std::memcpy(vertex + out.textureOffset[set], from + in.textureOffset[set],
                    4 * static_cast<std::size_t>(std::min(in.textureFloats[set], out.textureFloats[set])));
    }
    if (destination.clipFlags != nullptr)
      destination.clipFlags[i] = (operations & D3DVOP_CLIP) != 0 ? ViewVolumeFlags(c) : 0;
  }
}

Renderer& SharedRenderer() {
  static Renderer renderer;
  return renderer;
}

void SetRasterizationEnabled(bool enabled) { rasterizationEnabled = enabled; }
bool RasterizationEnabled() { return rasterizationEnabled; }

void SetThreadCount(unsigned count) { threadCount = count; }
unsigned ThreadCount() {
  const unsigned count = threadCount;
  if (count != 0) return count;
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace soft::render

namespace soft {

void SetRasterization(bool enabled) { render::SetRasterizationEnabled(enabled); }
bool RasterizationEnabled() { return render::RasterizationEnabled(); }
void SetRenderThreads(unsigned count) { render::SetThreadCount(count); }
unsigned RenderThreads() { return render::ThreadCount(); }

}  // namespace soft

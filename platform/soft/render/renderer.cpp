// A draw, stage by stage: the stages whose state is dirty derive again; the
// front end runs the vertex stage over the draw's vertices; primitives are
// assembled by the table of primitive types, clipped where they leave the
// guard band or cross the near or far plane, then set up (assembly.cpp);
// the pixel stages are bound and the tile rasterizer draws.
#include "platform/soft/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/soft/control.h"
#include "platform/soft/render/assembly.h"
#include "platform/soft/render/clip.h"
#include "platform/soft/render/raster.h"
#include "platform/soft/render/thread_pool.h"
#include "platform/soft/render/vertex.h"

namespace soft::render {
namespace {

std::atomic<bool> rasterizationEnabled{true};
// Below this many pixels in all bounding boxes a draw stays on the calling
// thread: waking workers would cost more than it saves.
constexpr uint64_t kPixelsWorthThreads = 4096;
// Above it, a thread for each this many pixels, up to every thread: each
// thread woken costs a wake-up of about 20 microseconds.
constexpr uint64_t kPixelsPerThread = 16384;

// Below this many vertices, or primitives, the vertex stage and the set-up
// stay on the calling thread; above it they run in chunks of at least
// this many on every thread.
constexpr DWORD kFrontEndChunk = 1024;

// Runs job(chunk) for chunks [0, count) on up to `threads` threads. An
// exception of a chunk (memory ran out) is thrown again here once every
// chunk is done.
void RunChunks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job) {
  // On this path an exception leaves straight from the job, and the chunks after it do not run.
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorMutex;
  SharedPool().Run(count, threads, [&](std::size_t i, unsigned) {
    // After a failure the chunks not yet begun return at once, while those already running finish,
    // so the caller may find part of the output written.
    if (failed) return;
    try {
      job(i);
    } catch (...) {
      // The lock covers the write of the exception pointer; exchange answers the old value, so
      // just the first failing chunk stores its exception and later ones are dropped.
      std::lock_guard lock(errorMutex);
      if (!failed.exchange(true)) error = std::current_exception();
    }
  });
  // Read without the lock, which holds only because the pool's Run has returned and no job can
  // still write it.
  if (error) std::rethrow_exception(error);
}

}  // namespace

struct Renderer::Derived {
  VertexStage vertex;
  bool clipping = true;
  SetupState setup;
  SamplerState texture;
  CombineState combine;
  PixelFogState fog;
  AlphaTestState alphaTest;
  BlendState blend;
  DepthStencilState depthStencil;
  TargetState target;
  D3DVIEWPORT7 viewport{};

  std::vector<ClipVertex> clipVertices;
  // For each vertex, the bits of the planes it lies beyond, already masked to those the draw
  // refuses; 0 means it can go to set-up as it is.
  std::vector<uint32_t> outside;
  std::vector<ScreenVertex> screenVertices;
  // The primitives of a draw in order, chunk after chunk; one chunk when
  // the set-up ran on the calling thread alone.
  std::vector<std::vector<Primitive>> chunks;
  std::vector<uint64_t> areas;  // of the bounding boxes of each chunk
  Rasterizer rasterizer;
};

Renderer::Renderer() : derived_(std::make_unique<Derived>()) {}
// Defined here, where Derived is a complete type, as destroying the owned object needs its
// definition.
Renderer::~Renderer() = default;

void Renderer::DeriveDirtyStages(DrawState& state) {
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

namespace {

// The vertices an indexed draw reads: [first, last) from its smallest to
// its largest index. Only those go through the front end, as a draw of a few
// triangles of a large vertex buffer touches only their vertices.
struct VertexRange {
  DWORD first = 0, last = 0;
};

VertexRange IndexedRange(const WORD* indices, DWORD indexCount) {
  WORD smallest = 0xFFFF, largest = 0;
  for (DWORD i = 0; i < indexCount; ++i) {
    smallest = std::min(smallest, indices[i]);
    largest = std::max(largest, indices[i]);
  }
  return indexCount == 0 ? VertexRange{} : VertexRange{smallest, DWORD{largest} + 1u};
}

}  // namespace

// The front end: the vertex stage, then each vertex's planes outside (of
// those the draw refuses) and its place on the screen. Vertex by vertex, so
// in chunks on every thread when there are many.
void Renderer::RunFrontEnd(const DrawInput& input, const VertexLayout& layout, const ClipSpace& space,
                           uint32_t refused, DWORD elements) {
  Derived& d = *derived_;
  const DWORD all = input.vertices.count;
  VertexRange range{0, all};
  if (input.indices != nullptr) {
    range = IndexedRange(input.indices, elements);
    range.last = std::min(range.last, all);
    range.first = std::min(range.first, range.last);
  }
  const DWORD count = range.last - range.first;
  const unsigned threads = count >= 2 * kFrontEndChunk ? ThreadCount() : 1u;
  d.clipVertices.resize(all);
  d.outside.resize(all);
  d.screenVertices.resize(all);
  // Direct3D 7 lights whatever D3DDP_DONOTLIGHT says.
  const bool lightingAllowed = true;
  const DWORD chunk = std::max<DWORD>(kFrontEndChunk, count / (4 * threads) + 1);
  const std::size_t chunkCount = (count + chunk - 1) / chunk;
  RunChunks(chunkCount, threads, [&](std::size_t c) {
    const DWORD first = range.first + static_cast<DWORD>(c) * chunk, n = std::min(chunk, range.last - first);
    VertexSource part = input.vertices;
    part.data += static_cast<std::size_t>(first) * layout.stride;
    part.count = n;
    d.vertex.Run(part, layout, lightingAllowed, d.clipVertices.data() + first);
    for (DWORD i = first; i < first + n; i += kVertexLanes)
      ProjectLanes(d.clipVertices.data() + i, static_cast<int>(std::min<DWORD>(kVertexLanes, first + n - i)), space,
                   refused, d.outside.data() + i, d.screenVertices.data() + i);
  });
}

// Clip-then-set-up of the draw's primitives, in chunks on every thread when
// there are many; each chunk keeps its primitives in order. The pixels the
// bounding boxes cover, summed.
uint64_t Renderer::AssembleAndSetUp(D3DPRIMITIVETYPE type, const AssemblyInput& assembly, DWORD whole,
                                    std::size_t& chunkCount) {
  Derived& d = *derived_;
  const unsigned threads = whole >= 2 * kFrontEndChunk ? ThreadCount() : 1u;
  const DWORD chunk = std::max<DWORD>(kFrontEndChunk, whole / (4 * threads) + 1);
  chunkCount = std::max<std::size_t>(1, (whole + chunk - 1) / chunk);
  if (d.chunks.size() < chunkCount) d.chunks.resize(chunkCount);
  for (std::size_t c = 0; c < chunkCount; ++c) d.chunks[c].clear();
  d.areas.assign(chunkCount, 0);
  RunChunks(chunkCount, threads, [&](std::size_t c) {
    const DWORD first = static_cast<DWORD>(c) * chunk;
    std::vector<Primitive>& primitives = d.chunks[c];
    AssemblePrimitives(type, assembly, first, std::min(whole, first + chunk), primitives);
    uint64_t area = 0;
    for (const Primitive& p : primitives)
      area += static_cast<uint64_t>(p.maxX - p.minX + 1) * static_cast<uint64_t>(p.maxY - p.minY + 1);
    d.areas[c] = area;
  });
  uint64_t area = 0;
  for (std::size_t c = 0; c < chunkCount; ++c) area += d.areas[c];
  return area;
}

namespace {

// Pixels a draw may write: the viewport within the target and the depth buffer.
Scissor DrawScissor(const D3DVIEWPORT7& viewport, const PixelView& target, const PixelView& depth) {
  Scissor scissor;
  scissor.left = static_cast<int>(std::min<DWORD>(viewport.dwX, target.width));
  scissor.top = static_cast<int>(std::min<DWORD>(viewport.dwY, target.height));
  scissor.right = static_cast<int>(std::min<uint64_t>(uint64_t{viewport.dwX} + viewport.dwWidth, target.width));
  scissor.bottom = static_cast<int>(std::min<uint64_t>(uint64_t{viewport.dwY} + viewport.dwHeight, target.height));
  if (depth.memory != nullptr) {
    scissor.right = std::min(scissor.right, static_cast<int>(depth.width));
    scissor.bottom = std::min(scissor.bottom, static_cast<int>(depth.height));
  }
  return scissor;
}
}  // namespace

void Renderer::Draw(DrawState& state, const DrawInput& input) {
  DeriveDirtyStages(state);
  if (!RasterizationEnabled()) return;
  if (input.target.memory == nullptr || input.vertices.data == nullptr || input.vertices.count == 0) return;
  const VertexLayout layout = DescribeVertices(input.vertices.fvf, input.vertices.stride);
  if (layout.stride == 0) return;
  Derived& d = *derived_;

  AssemblyInput assembly;
  assembly.setup = &d.setup;
  assembly.space = MakeClipSpace(d.viewport, layout.pretransformed);
  assembly.clipping = d.clipping && (input.flags & D3DDP_DONOTCLIP) == 0;
  // Without clipping, only what the rasterizer cannot take is refused.
  const uint32_t refused =
      assembly.clipping ? planes::kAll : (planes::kGuardLeft | planes::kGuardRight | planes::kGuardBottom |
                                          planes::kGuardTop | planes::kPositiveW);
  const DWORD elements = input.indices != nullptr ? input.indexCount : input.vertices.count;
  RunFrontEnd(input, layout, assembly.space, refused, elements);

  assembly.scissor = DrawScissor(d.viewport, input.target, input.depth);
  assembly.vertices =
      FrontEndVertices{d.clipVertices.data(), d.outside.data(), d.screenVertices.data(), input.vertices.count};
  assembly.indices = input.indices;
  SetVaryingsRead(VaryingsRead(d.combine, d.fog), d.setup);
  std::size_t chunkCount = 0;
  const uint64_t area = AssembleAndSetUp(input.type, assembly, WholePrimitives(input.type, elements), chunkCount);
  uint64_t primitiveCount = 0;
  for (std::size_t c = 0; c < chunkCount; ++c) primitiveCount += d.chunks[c].size();
  if (primitiveCount == 0) return;

  PixelPipeline pipeline;
  if (!BindPixelPipeline(input, pipeline)) return;
  statistics_.primitives += primitiveCount;
  const unsigned threads =
      area < kPixelsWorthThreads ? 1u
                                 : static_cast<unsigned>(std::min<uint64_t>(ThreadCount(), area / kPixelsPerThread + 1));
  statistics_.pixels +=
      d.rasterizer.Run(d.chunks.data(), chunkCount, pipeline, assembly.scissor, threads, SharedPool());
}

// The pixel stages' derived state and the draw's texture and buffers; false
// for a target no 3D draw writes (palette-indexed).
bool Renderer::BindPixelPipeline(const DrawInput& input, PixelPipeline& pipeline) {
  Derived& d = *derived_;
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
  pipeline.depthView = input.depth;
  if (input.depth.memory != nullptr) pipeline.depthFormat = DescribeDepthFormat(input.depth.format);
  return !pipeline.targetFormat.paletteIndexed;
}

void Renderer::ReserveVertices(DWORD count) {
  // Grows only; a later draw of up to this many vertices then finds the capacity for its clip
  // vertices already there.
  if (derived_->clipVertices.size() < count) derived_->clipVertices.resize(count);
}

void Renderer::ProcessVertices(DrawState& state, DWORD operations, const VertexSource& source,
                               const VertexDestination& destination, DWORD flags) {
  DeriveDirtyStages(state);
  const VertexLayout in = DescribeVertices(source.fvf, source.stride);
  const VertexLayout out = DescribeVertices(destination.fvf, destination.stride);
  if (in.stride == 0 || out.stride == 0 || source.data == nullptr || destination.data == nullptr) return;
  Derived& d = *derived_;
  d.clipVertices.resize(source.count);
  const bool lightingAllowed = (operations & D3DVOP_LIGHT) != 0;
  d.vertex.Run(source, in, lightingAllowed, d.clipVertices.data());
  const ClipSpace space = MakeClipSpace(d.viewport, in.pretransformed);
  const bool copyData = (flags & D3DPV_DONOTCOPYDATA) == 0;
  const bool lit = d.vertex.Lights(in, lightingAllowed);
  const bool fogged = d.vertex.ComputesFog(in);
  const bool writeDiffuse = out.diffuseOffset >= 0 && lit;
  const bool writeSpecular = out.specularOffset >= 0 && (lit || fogged);
  const bool clip = (operations & D3DVOP_CLIP) != 0;
  const float centre[2] = {static_cast<float>(d.viewport.dwX) + 0.5f * static_cast<float>(d.viewport.dwWidth),
                           static_cast<float>(d.viewport.dwY) + 0.5f * static_cast<float>(d.viewport.dwHeight)};

  auto pack = [](float r, float g, float b, float a) {
    auto channel = [](float v) { return static_cast<DWORD>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
  };
  // A component both layouts have, copied as the source holds it.
  auto copy = [&](const BYTE* from, BYTE* to, int fromOffset, int toOffset, std::size_t bytes) {
    if (fromOffset >= 0 && toOffset >= 0 && bytes != 0) std::memcpy(to + toOffset, from + fromOffset, bytes);
  };
  for (DWORD i = 0; i < source.count; ++i) {
    const ClipVertex& c = d.clipVertices[i];
    const BYTE* from = source.data + static_cast<std::size_t>(i) * in.stride;
    BYTE* vertex = destination.data + static_cast<std::size_t>(i) * out.stride;
    if (copyData) {
      copy(from, vertex, in.normalOffset, out.normalOffset, 12);
      copy(from, vertex, in.reservedOffset, out.reservedOffset, 4);
      if (!writeDiffuse) copy(from, vertex, in.diffuseOffset, out.diffuseOffset, 4);
      if (!writeSpecular) copy(from, vertex, in.specularOffset, out.specularOffset, 4);
      for (int set = 0; set < std::min(in.textureSets, out.textureSets); ++set)
        copy(from, vertex, in.textureOffset[set], out.textureOffset[set],
             4 * static_cast<std::size_t>(std::min(in.textureFloats[set], out.textureFloats[set])));
    }
    float position[4] = {centre[0], centre[1], space.zOffset, 0.0f};
    if (c.w != 0.0f) {
      const ScreenVertex s = Project(c, space);
      position[0] = s.x;
      position[1] = s.y;
      position[2] = s.z;
      position[3] = s.rhw;
    }
    // A destination without D3DFVF_XYZRHW takes the screen x, y and z alone.
    std::memcpy(vertex, position, out.pretransformed ? sizeof position : 3 * sizeof(float));
    if (writeDiffuse) {
      const DWORD diffuse = pack(c.v[kDiffuseR], c.v[kDiffuseG], c.v[kDiffuseB], c.v[kDiffuseA]);
      std::memcpy(vertex + out.diffuseOffset, &diffuse, 4);
    }
    if (writeSpecular) {
      const DWORD specular = pack(c.v[kSpecularR], c.v[kSpecularG], c.v[kSpecularB], c.v[kFog]);
      std::memcpy(vertex + out.specularOffset, &specular, 4);
    }
    if (destination.clipFlags != nullptr) destination.clipFlags[i] = clip ? ViewVolumeFlags(c) : 0;
  }
}

// One renderer for the process, built on first use; callers on several threads have to take turns.
Renderer& SharedRenderer() {
  static Renderer renderer;
  return renderer;
}

void SetRasterizationEnabled(bool enabled) { rasterizationEnabled = enabled; }
bool RasterizationEnabled() { return rasterizationEnabled; }

}  // namespace soft::render

namespace soft {

void SetRasterization(bool enabled) { render::SetRasterizationEnabled(enabled); }
bool RasterizationEnabled() { return render::RasterizationEnabled(); }

}  // namespace soft

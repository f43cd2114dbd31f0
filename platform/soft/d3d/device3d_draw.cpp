// The 3D device's draw calls: DrawPrimitive, DrawIndexedPrimitive and their
// vertex buffer forms, checked as Direct3D 7 checks them, recorded for tests
// (DrawRecords of control.h) and handed to the renderer.
//
// As on Windows, a draw outside BeginScene and EndScene is drawn, and a draw
// of no vertices or indices succeeds without reading its pointers, null or
// not. In strict mode (control.h) both are refused, so that the library's
// tests catch them: D3DERR_SCENE_NOT_IN_SCENE, and DDERR_INVALIDPARAMS for
// a null pointer or nothing to draw.
//
// Refused, in this order, before anything of the draw is read or made:
//  - a null vertex, index or buffer pointer where there is something to
//    draw, a buffer that is no vertex buffer, a primitive type that is
//    none, flags that are no D3DDP_ flags: DDERR_INVALIDPARAMS;
//  - a vertex format Direct3D refuses: D3DERR_INVALIDVERTEXFORMAT;
//  - more than D3DMAXNUMVERTICES vertices or D3DMAXNUMPRIMITIVES primitives,
//    vertices past the end of the buffer, an index not below the vertex
//    count: DDERR_INVALIDPARAMS;
//  - a locked buffer: D3DERR_VERTEXBUFFERLOCKED;
//  - in strict mode, a draw outside BeginScene and EndScene:
//    D3DERR_SCENE_NOT_IN_SCENE;
//  - a lost render target: DDERR_SURFACELOST.
// Counts that do not make whole primitives are taken as Direct3D 7 takes
// them: what is left over draws nothing (seven indices of a triangle list
// draw two triangles), and a draw of no whole primitive succeeds and draws
// nothing. Indices count from the start vertex of a buffer draw.
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics/names/d3d_names.h"
#include "diagnostics/names/readable.h"
#include "platform/soft/control.h"
#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/d3d/draw_records.h"
#include "platform/soft/d3d/vertex_buffer.h"
#include "platform/soft/ddraw/block_compression.h"
#include "platform/soft/ddraw/palette.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/names/object_text.h"
#include "platform/soft/render/renderer.h"

namespace soft {
namespace {

constexpr const char* kInterfaceName = Device3D::kKind;

constexpr DWORD kDrawFlags =
    D3DDP_WAIT | D3DDP_OUTOFORDER | D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT;

// Whole primitives that `count` vertices or indices make; none for a type
// that is no primitive type.
std::optional<DWORD> CountPrimitives(D3DPRIMITIVETYPE type, DWORD count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count / 2;
    case D3DPT_LINESTRIP: return count >= 2 ? count - 1 : 0;
    case D3DPT_TRIANGLELIST: return count / 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count >= 3 ? count - 2 : 0;
    default: return std::nullopt;
  }
}

DrawRecord Describe(std::string_view method, D3DPRIMITIVETYPE type, DWORD fvf, DWORD vertexCount,
                    DWORD indexCount, DWORD flags) {
  DrawRecord draw;
  draw.method = method;
  draw.type = type;
  draw.fvf = fvf;
  draw.vertexCount = vertexCount;
  draw.indexCount = indexCount;
  draw.flags = flags;
  return draw;
}

// The type, flags, format and counts of a draw; sets its stride and
// primitive count.
HRESULT CheckShape(DrawRecord& draw) {
  const std::optional<DWORD> primitives =
      CountPrimitives(draw.type, draw.indexCount != 0 ? draw.indexCount : draw.vertexCount);
  if (!primitives || (draw.flags & ~kDrawFlags) != 0) return DDERR_INVALIDPARAMS;
  draw.stride = VertexSize(draw.fvf);
  if (draw.stride == 0) return D3DERR_INVALIDVERTEXFORMAT;
  if (draw.vertexCount > D3DMAXNUMVERTICES || *primitives > D3DMAXNUMPRIMITIVES) return DDERR_INVALIDPARAMS;
  draw.primitiveCount = *primitives;
  return D3D_OK;
}

HRESULT CheckIndices(const WORD* indices, DWORD indexCount, DWORD vertexCount) {
  for (DWORD i = 0; i < indexCount; ++i)
    if (indices[i] >= vertexCount) return DDERR_INVALIDPARAMS;
  return D3D_OK;
}

// A null pointer passes where the draw reads nothing through it, except in
// strict mode; so does a draw of nothing at all.
bool PointerRefused(const void* pointer, DWORD count) {
  if (StrictMode()) return pointer == nullptr || count == 0;
  return pointer == nullptr && count != 0;
}

void AddShapeArgs(Call& call, D3DPRIMITIVETYPE type, DWORD vertexCount) {
  call.Arg("type", [&] { return PrimitiveTypeText(type); }).Arg("vertices", [&] { return Decimal(vertexCount); });
}

}  // namespace

HRESULT Device3D::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                DWORD flags) {
  Call call(kInterfaceName, id(), "DrawPrimitive");
  AddShapeArgs(call, type, vertexCount);
  call.Arg("fvf", [&] { return FvfText(fvf); }).Arg("flags", [&] { return FlagsText(flags, DrawPrimitiveFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (PointerRefused(vertices, vertexCount)) return call.Return(DDERR_INVALIDPARAMS);
  DrawRecord draw = Describe("DrawPrimitive", type, fvf, vertexCount, 0, flags);
  HRESULT result = CheckShape(draw);
  if (SUCCEEDED(result)) result = CheckScene();
  if (SUCCEEDED(result)) result = Draw(draw, static_cast<const BYTE*>(vertices), nullptr);
  if (SUCCEEDED(result)) call.Arg("primitives", [&] { return Decimal(draw.primitiveCount); });
  return call.Return(result);
}

HRESULT Device3D::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                       LPWORD indices, DWORD indexCount, DWORD flags) {
  Call call(kInterfaceName, id(), "DrawIndexedPrimitive");
  AddShapeArgs(call, type, vertexCount);
  call.Arg("indices", [&] { return Decimal(indexCount); })
      .Arg("fvf", [&] { return FvfText(fvf); })
      .Arg("flags", [&] { return FlagsText(flags, DrawPrimitiveFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (PointerRefused(vertices, vertexCount) || PointerRefused(indices, indexCount))
    return call.Return(DDERR_INVALIDPARAMS);
  DrawRecord draw = Describe("DrawIndexedPrimitive", type, fvf, vertexCount, indexCount, flags);
  HRESULT result = CheckShape(draw);
  if (SUCCEEDED(result)) result = CheckIndices(indices, indexCount, vertexCount);
  if (SUCCEEDED(result)) result = CheckScene();
  if (SUCCEEDED(result)) result = Draw(draw, static_cast<const BYTE*>(vertices), indices);
  if (SUCCEEDED(result)) call.Arg("primitives", [&] { return Decimal(draw.primitiveCount); });
  return call.Return(result);
}

HRESULT Device3D::DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD startVertex,
                                  DWORD vertexCount, DWORD flags) {
  Call call(kInterfaceName, id(), "DrawPrimitiveVB");
  AddShapeArgs(call, type, vertexCount);
  call.Arg("buffer", [&] { return ObjectText(buffer); })
      .Arg("start", [&] { return Decimal(startVertex); })
      .Arg("flags", [&] { return FlagsText(flags, DrawPrimitiveFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  VertexBuffer* source = VertexBuffer::From(buffer);
  if (source == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  DrawRecord draw = Describe("DrawPrimitiveVB", type, source->fvf(), vertexCount, 0, flags);
  draw.buffer = source->id();
  draw.startVertex = startVertex;
  HRESULT result = CheckShape(draw);
  if (SUCCEEDED(result)) result = CheckSource(*source, startVertex, vertexCount);
  if (SUCCEEDED(result)) result = CheckScene();
  if (SUCCEEDED(result)) result = Draw(draw, source->vertex(startVertex), nullptr);
  if (SUCCEEDED(result)) call.Arg("primitives", [&] { return Decimal(draw.primitiveCount); });
  return call.Return(result);
}

HRESULT Device3D::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer,
                                         DWORD startVertex, DWORD vertexCount, LPWORD indices, DWORD indexCount,
                                         DWORD flags) {
  Call call(kInterfaceName, id(), "DrawIndexedPrimitiveVB");
  AddShapeArgs(call, type, vertexCount);
  call.Arg("indices", [&] { return Decimal(indexCount); })
      .Arg("buffer", [&] { return ObjectText(buffer); })
      .Arg("start", [&] { return Decimal(startVertex); })
      .Arg("flags", [&] { return FlagsText(flags, DrawPrimitiveFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  VertexBuffer* source = VertexBuffer::From(buffer);
  if (source == nullptr || PointerRefused(indices, indexCount)) return call.Return(DDERR_INVALIDPARAMS);
  DrawRecord draw = Describe("DrawIndexedPrimitiveVB", type, source->fvf(), vertexCount, indexCount, flags);
  draw.buffer = source->id();
  draw.startVertex = startVertex;
  HRESULT result = CheckShape(draw);
  if (SUCCEEDED(result)) result = CheckSource(*source, startVertex, vertexCount);
  if (SUCCEEDED(result)) result = CheckIndices(indices, indexCount, vertexCount);
  if (SUCCEEDED(result)) result = CheckScene();
  if (SUCCEEDED(result)) result = Draw(draw, source->vertex(startVertex), indices);
  if (SUCCEEDED(result)) call.Arg("primitives", [&] { return Decimal(draw.primitiveCount); });
  return call.Return(result);
}

HRESULT Device3D::CheckSource(const VertexBuffer& source, DWORD startVertex, DWORD vertexCount) const {
  if (uint64_t{startVertex} + vertexCount > source.vertexCount()) return DDERR_INVALIDPARAMS;
  if (source.locked()) return D3DERR_VERTEXBUFFERLOCKED;
  return D3D_OK;
}

HRESULT Device3D::CheckScene() const {
  if (!inScene_ && StrictMode()) return D3DERR_SCENE_NOT_IN_SCENE;
  if (target_.IsLost()) return DDERR_SURFACELOST;
  return D3D_OK;
}

// While the trace is not recorded nothing reads the records: the renderer
// draws from the caller's memory and nothing is copied or kept.
HRESULT Device3D::Draw(DrawRecord& draw, const BYTE* vertices, const WORD* indices) {
  draw.device = id();
  if (!TraceRecording()) {
    Rasterize(draw, vertices, indices);
    return D3D_OK;
  }
  const std::size_t bytes = std::size_t{draw.vertexCount} * draw.stride;
  const bool copied = TryAllocating([&] {
    draw.vertices.assign(vertices, vertices + bytes);
    if (indices != nullptr) draw.indices.assign(indices, indices + draw.indexCount);
  });
  if (!copied || !draw_records::MakeRoom()) return DDERR_OUTOFMEMORY;
  Rasterize(draw, draw.vertices.data(), indices != nullptr ? draw.indices.data() : nullptr);
  draw_records::Keep(std::move(draw));
  return D3D_OK;
}

// ---- The renderer's entry point --------------------------------------------

namespace {

render::PixelView ViewOf(Surface& surface) {
  render::PixelView view;
  view.memory = surface.pixels();
  view.pitch = surface.pitch();
  view.width = surface.width();
  view.height = surface.height();
  view.format = surface.pixelFormat();
  return view;
}

// A block-compressed texture's levels decoded for the draw, as A8R8G8B8.
using DecodedLevels = std::vector<std::vector<uint32_t>>;

// A texture's levels down its mipmap chain, its palette and its source key.
// The renderer reads pixels, so block-compressed levels go to it decoded;
// their blocks hold no raw pixel a colour key could name. Throws
// std::bad_alloc when there is no memory for decoded levels.
void DescribeTexture(Surface& texture, render::TextureView& view, std::array<uint32_t, 256>& palette,
                     DecodedLevels& decoded) {
  const bool compressed = texture.IsBlockCompressed();
  view.format = compressed ? MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000) : texture.pixelFormat();
  view.levelCount = 0;
  for (Surface* level = &texture; level != nullptr && view.levelCount < render::kMaxTextureLevels;
       level = level->nextMipLevel()) {
    if (!compressed) {
      view.levels[view.levelCount++] = {level->pixels(), level->pitch(), level->width(), level->height()};
      continue;
    }
    // Rows of decoded pixels must fit a LONG pitch.
    if (uint64_t{level->width()} * 4 > 0x7FFFFFFF) throw std::bad_alloc();
    std::vector<uint32_t>& pixels =
        decoded.emplace_back(static_cast<std::size_t>(level->width()) * level->height());
    DecodeDxt1(level->pixels(), level->pitch(), level->width(), level->height(), pixels.data());
    view.levels[view.levelCount++] = {reinterpret_cast<const BYTE*>(pixels.data()),
                                      static_cast<LONG>(level->width() * 4), level->width(), level->height()};
  }
  if (compressed) return;
  if (Palette* colors = texture.palette()) {
    for (int i = 0; i < 256; ++i) palette[i] = colors->ColorOf(static_cast<BYTE>(i));
    view.palette = palette.data();
  }
  if (const DDCOLORKEY* key = texture.sourceColorKey()) {
    view.hasColorKey = true;
    view.colorKeyLow = key->dwColorSpaceLowValue;
    view.colorKeyHigh = key->dwColorSpaceHighValue;
  }
}

}  // namespace

// The draw's vertices and indices (the recorded copies, or the caller's
// memory) go to the renderer with the device's state, the render target,
// the depth buffer and the stage textures. Rasterization off stops it
// inside the renderer; nothing it throws leaves.
void Device3D::Rasterize(const DrawRecord& draw, const BYTE* vertices, const WORD* indices) {
  if (draw.primitiveCount == 0) return;
  std::array<render::TextureView, kTextureStageCount> textures{};
  std::array<std::array<uint32_t, 256>, kTextureStageCount> palettes{};
  std::array<DecodedLevels, kTextureStageCount> decoded;
  render::DrawInput input;
  input.type = draw.type;
  input.vertices = {vertices, draw.fvf, draw.stride, draw.vertexCount};
  if (draw.indexCount != 0) {
    input.indices = indices;
    input.indexCount = draw.indexCount;
  }
  input.flags = draw.flags;
  input.target = ViewOf(target_);
  if (Surface* depth = depthBuffer(); depth != nullptr && !depth->IsLost()) input.depth = ViewOf(*depth);
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
    Surface* texture = state_.texture(stage);
    if (texture == nullptr || texture->IsLost()) continue;
    // Without memory to decode it the stage draws as if it had no texture.
    if (!TryAllocating([&] { DescribeTexture(*texture, textures[stage], palettes[stage], decoded[stage]); }))
      continue;
    input.textures[stage] = &textures[stage];
  }
  try {
    render::SharedRenderer().Draw(state_, input);
  } catch (...) {
    // Out of memory for the renderer's buffers: the draw puts no pixels.
  }
}

// ---- The interface ---------------------------------------------------------

HRESULT Device3D::Version7::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                          DWORD flags) {
  return owner_.DrawPrimitive(type, fvf, vertices, vertexCount, flags);
}
HRESULT Device3D::Version7::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                                 DWORD vertexCount, LPWORD indices, DWORD indexCount,
                                                 DWORD flags) {
  return owner_.DrawIndexedPrimitive(type, fvf, vertices, vertexCount, indices, indexCount, flags);
}
HRESULT Device3D::Version7::DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer,
                                            DWORD startVertex, DWORD vertexCount, DWORD flags) {
  return owner_.DrawPrimitiveVB(type, buffer, startVertex, vertexCount, flags);
}
HRESULT Device3D::Version7::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer,
                                                   DWORD startVertex, DWORD vertexCount, LPWORD indices,
                                                   DWORD indexCount, DWORD flags) {
  return owner_.DrawIndexedPrimitiveVB(type, buffer, startVertex, vertexCount, indices, indexCount, flags);
}

}  // namespace soft

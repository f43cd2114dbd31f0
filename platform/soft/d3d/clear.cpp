// IDirect3DDevice7::Clear: fills rectangles of the viewport in the render
// target with a colour and in the attached depth buffer with a depth and a
// stencil value, in their real memory, large ones over the renderer's
// threads.
#include <algorithm>

#include "diagnostics/names/d3d_names.h"
#include "diagnostics/names/readable.h"
#include "platform/soft/core/call.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/render/thread_pool.h"

namespace soft {
namespace {

constexpr DWORD kEveryClearFlag = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

// Right and bottom are exclusive: left 0 and right 640 cover columns 0 to 639. Reversed edges
// count as empty.
struct Area {
  LONG left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

// Areas that do not overlap give reversed edges, not a special value, so the result has to be
// tested with Empty before its width is used.
Area Intersect(const Area& a, const Area& b) {
  return Area{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

Area ViewportArea(const D3DVIEWPORT7& viewport) {
  return Area{static_cast<LONG>(viewport.dwX), static_cast<LONG>(viewport.dwY),
              static_cast<LONG>(viewport.dwX + viewport.dwWidth),
              static_cast<LONG>(viewport.dwY + viewport.dwHeight)};
}

// What a clear writes into one surface: value into the bits of mask of every
// pixel of an area, keeping the pixel's other bits.
struct SurfaceFill {
  Surface* surface = nullptr;
  uint32_t value = 0;
  uint32_t mask = 0;
};

Area WholeOf(const Surface& surface) {
  return Area{0, 0, static_cast<LONG>(surface.width()), static_cast<LONG>(surface.height())};
}

// Rows [top, bottom) of the area of one surface.
void FillRows(const SurfaceFill& fill, const Area& area, LONG top, LONG bottom) {
  Surface& surface = *fill.surface;
  const DWORD bytes = surface.bytesPerPixel();
  const uint32_t pixelBits = bytes >= 4 ? 0xFFFFFFFFu : (uint32_t{1} << (8 * bytes)) - 1;
  const bool whole = (fill.mask & pixelBits) == pixelBits;
  const auto width = static_cast<std::size_t>(area.right - area.left);
  // Whole rows with nothing between them are one run of pixels.
  if (whole && area.left == 0 && width * bytes == static_cast<std::size_t>(surface.pitch())) {
    FillRow(surface.PixelAddress(0, static_cast<DWORD>(top)), bytes, width * static_cast<std::size_t>(bottom - top),
            fill.value);
    return;
  }
  for (LONG y = top; y < bottom; ++y) {
    BYTE* row = surface.PixelAddress(static_cast<DWORD>(area.left), static_cast<DWORD>(y));
    if (whole)
      FillRow(row, bytes, width, fill.value);
    else
      FillRowMasked(row, bytes, width, fill.value, fill.mask);
  }
}

// Fills the area in every surface of the clear, each cut to its surface.
// Large areas go in bands of rows over the renderer's threads; the bands
// are disjoint and each pixel is written once, so the bytes do not depend
// on the thread count.
void FillArea(const SurfaceFill* fills, std::size_t fillCount, const Area& area) {
  Area cut[2];
  std::size_t rowBytes = 0;
  LONG top = area.bottom, bottom = area.top;
  for (std::size_t i = 0; i < fillCount; ++i) {
    cut[i] = Intersect(area, WholeOf(*fills[i].surface));
    if (cut[i].Empty()) continue;
    rowBytes += static_cast<std::size_t>(cut[i].right - cut[i].left) * fills[i].surface->bytesPerPixel();
    top = std::min(top, cut[i].top);
    bottom = std::max(bottom, cut[i].bottom);
  }
  if (top >= bottom) return;
  render::RunRowBands(static_cast<std::size_t>(bottom - top), rowBytes, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = 0; i < fillCount; ++i) {
      const LONG from = std::max(cut[i].top, top + static_cast<LONG>(begin));
      const LONG to = std::min(cut[i].bottom, top + static_cast<LONG>(end));
      if (!cut[i].Empty() && from < to) FillRows(fills[i], cut[i], from, to);
    }
  });
}

}  // namespace

HRESULT Device3D::Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) {
  Call call(kKind, id(), "Clear");
  call.Arg("count", [&] { return Decimal(count); })
      .Arg("rects", [&] { return D3DRectsText(count, rects); })
      .Arg("flags", [&] { return FlagsText(flags, ClearFlags()); })
      .Arg("colour", [&] { return Hex(color); })
      .Arg("z", [&] { return FloatText(z); })
      .Arg("stencil", [&] { return Decimal(stencil); });
  SOFT_RETURN_IF_FAULTED(call);
  if (flags == 0 || (flags & ~kEveryClearFlag) != 0) return call.Return(DDERR_INVALIDPARAMS);

  const bool clearTarget = (flags & D3DCLEAR_TARGET) != 0;
  const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
  const bool clearStencil = (flags & D3DCLEAR_STENCIL) != 0;
  Surface* depth = depthBuffer();
  if (clearDepth && depth == nullptr) return call.Return(D3DERR_ZBUFFER_NOTPRESENT);
  if (clearStencil && (depth == nullptr || depth->pixelFormat().dwStencilBitMask == 0))
    return call.Return(D3DERR_STENCILBUFFER_NOTPRESENT);
  const bool touchesDepth = clearDepth || clearStencil;
  if (target_.IsLost() || (touchesDepth && depth->IsLost())) return call.Return(DDERR_SURFACELOST);
  if ((clearTarget && target_.IsBusy()) || (touchesDepth && depth->IsBusy()))
    return call.Return(DDERR_SURFACEBUSY);

  const uint32_t targetPixel = clearTarget ? PackColor(target_.pixelFormat(), color) : 0;
  const DDPIXELFORMAT* depthFormat = touchesDepth ? &depth->pixelFormat() : nullptr;
  const uint32_t depthMask = !touchesDepth ? 0
                                           : (clearDepth ? depthFormat->dwZBitMask : 0) |
                                                 (clearStencil ? depthFormat->dwStencilBitMask : 0);
  const uint32_t depthPixel = touchesDepth ? PackDepthStencil(*depthFormat, z, stencil) : 0;
  SurfaceFill fills[2];
  std::size_t fillCount = 0;
  if (clearTarget) fills[fillCount++] = SurfaceFill{&target_, targetPixel, 0xFFFFFFFF};
  if (touchesDepth) fills[fillCount++] = SurfaceFill{depth, depthPixel, depthMask};
  auto clear = [&](const Area& area) { FillArea(fills, fillCount, area); };

  // Without rectangles (a null pointer, whatever the count) the whole
  // viewport; with them, each of the count cut to it, so a count of 0 clears
  // nothing. The program's count may be anything, so the rectangles are not
  // copied.
  const Area viewport = ViewportArea(state_.viewport());
  if (rects == nullptr) {
    clear(viewport);
    return call.Return(D3D_OK);
  }
  for (DWORD i = 0; i < count; ++i)
    clear(Intersect(Area{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, viewport));
  return call.Return(D3D_OK);
}

}  // namespace soft

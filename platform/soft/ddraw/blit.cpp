// Blt and BltFast of surfaces, and the pixel work behind them: copies with
// nearest-neighbour stretching, format conversion and source colour keys,
// colour and depth fills, and clipping to a clipper's window. Large copies
// and fills go in bands of rows over the renderer's threads.
#include "platform/soft/ddraw/blit.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "diagnostics/names/ddraw_names.h"
#include "diagnostics/names/readable.h"
#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/clipper.h"
#include "platform/soft/ddraw/palette.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/names/object_text.h"
#include "platform/soft/render/thread_pool.h"

namespace soft {
namespace {

constexpr const char* kInterfaceName = "IDirectDrawSurface7";

// Flags whose effects this platform does not model: raster operations,
// special effects, destination keys, alpha and depth blits.
constexpr DWORD kUnmodelledBltFlags =
    DDBLT_ROP | DDBLT_DDROPS | DDBLT_DDFX | DDBLT_ROTATIONANGLE | DDBLT_KEYDEST | DDBLT_KEYDESTOVERRIDE |
    DDBLT_ZBUFFER | DDBLT_ZBUFFERDESTCONSTOVERRIDE | DDBLT_ZBUFFERDESTOVERRIDE |
    DDBLT_ZBUFFERSRCCONSTOVERRIDE | DDBLT_ZBUFFERSRCOVERRIDE | DDBLT_ALPHADEST |
    DDBLT_ALPHADESTCONSTOVERRIDE | DDBLT_ALPHADESTNEG | DDBLT_ALPHADESTSURFACEOVERRIDE |
    DDBLT_ALPHAEDGEBLEND | DDBLT_ALPHASRC | DDBLT_ALPHASRCCONSTOVERRIDE | DDBLT_ALPHASRCNEG |
    DDBLT_ALPHASRCSURFACEOVERRIDE;

RECT WholeOf(const Surface& surface) {
  return RECT{0, 0, static_cast<LONG>(surface.width()), static_cast<LONG>(surface.height())};
}

// Right and bottom are exclusive, so equal sides hold no pixels. Reversed sides count as empty
// too.
bool IsEmpty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECT Intersection(const RECT& a, const RECT& b) {
  RECT result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet would give reversed sides; the zero rectangle makes later widths 0
  // instead of negative.
  if (IsEmpty(result)) return RECT{0, 0, 0, 0};
  return result;
}

std::string EffectsText(const DDBLTFX* fx, DWORD flags) {
  if (fx == nullptr) return "null";
  // Runs before Blt has checked its arguments, so the size is tested here before a fill field is
  // read.
  if (fx->dwSize != sizeof(DDBLTFX)) return SizedText(fx);
  if (flags & DDBLT_COLORFILL) return "{fill=" + Hex(fx->dwFillColor) + "}";
  if (flags & DDBLT_DEPTHFILL) return "{depth=" + Hex(fx->dwFillDepth) + "}";
  return "set";
}

// Both ends are inclusive, and the raw pixel is compared as one number, not channel by channel. A
// key with equal ends matches a single value; one with low above high matches nothing.
bool KeyMatches(const DDCOLORKEY& key, uint32_t pixel) {
  return pixel >= key.dwColorSpaceLowValue && pixel <= key.dwColorSpaceHighValue;
}

// The colour a source pixel stands for, as 0xAARRGGBB.
uint32_t ColorOf(const Surface& source, uint32_t pixel) {
  if (!IsPaletteIndexed(source.pixelFormat())) return UnpackColor(source.pixelFormat(), pixel);
  const Palette* palette = source.palette();
  // An indexed surface without a palette reads as opaque black.
  return palette == nullptr ? 0xFF000000u : palette->ColorOf(static_cast<BYTE>(pixel));
}

// The clip rectangle of a blit into a surface: the surface itself, cut to
// the window of its clipper when it has one. Nothing when the clipper has
// no window to clip to.
std::optional<RECT> ClipFor(const Surface& destination) {
  RECT clip = WholeOf(destination);
  if (const Clipper* clipper = destination.clipper()) {
    std::optional<RECT> window = clipper->ClipRect(destination.adapterIndex());
    // No window is different from a window that misses the surface: the first makes Blt fail, the
    // second gives an empty clip and a blit that succeeds without writing.
    if (!window) return std::nullopt;
    clip = Intersection(clip, *window);
  }
  return clip;
}

// Two surfaces whose rows lie in the same memory: a surface and itself.
bool SharesMemory(const Surface& a, const Surface& b) {
  const auto begin = [](const Surface& s) { return reinterpret_cast<uintptr_t>(s.pixels()); };
  const auto end = [&](const Surface& s) { return begin(s) + static_cast<uintptr_t>(s.pitch()) * s.height(); };
  return begin(a) < end(b) && begin(b) < end(a);
}

}  // namespace

bool CanConvert(const DDPIXELFORMAT& from, const DDPIXELFORMAT& to) {
  // Must come first: it lets depth copy to depth and indices to indices of the same format, which
  // the tests below would refuse.
  if (SameFormat(from, to)) return true;
  if (IsDepthFormat(from) || IsDepthFormat(to)) return false;
  // A colour has no index to go back to.
  return !IsPaletteIndexed(to);
}

bool CopyPixels(Surface& destination, const RECT& destRect, const Surface& source, const RECT& sourceRect,
                const RECT& clip, const DDCOLORKEY* key) {
  const RECT area = Intersection(destRect, clip);
  if (IsEmpty(area)) return true;
  // A clipped destination may reach far beyond the surface: its sizes and
  // offsets into it are taken in 64 bits. Each offset is below its side, so
  // offset x source side / destination side stays below the source side.
  const uint64_t destWidth = static_cast<uint64_t>(int64_t{destRect.right} - destRect.left);
  const uint64_t destHeight = static_cast<uint64_t>(int64_t{destRect.bottom} - destRect.top);
  const LONG sourceWidth = sourceRect.right - sourceRect.left;
  const LONG sourceHeight = sourceRect.bottom - sourceRect.top;
  const DWORD sourceBytes = source.bytesPerPixel();
  const DWORD destBytes = destination.bytesPerPixel();
  const bool sameFormat = SameFormat(source.pixelFormat(), destination.pixelFormat());
  const std::size_t sourceRowBytes = static_cast<std::size_t>(sourceWidth) * sourceBytes;

  // The source rows are read where they are, or, when the two surfaces share
  // memory (a surface copied onto itself), from a copy made first.
  const BYTE* rows = source.pixels() + static_cast<std::ptrdiff_t>(sourceRect.top) * source.pitch() +
                     static_cast<std::ptrdiff_t>(sourceRect.left) * sourceBytes;
  std::ptrdiff_t rowPitch = source.pitch();
  std::unique_ptr<BYTE[]> copy;
  if (SharesMemory(source, destination)) {
    if (!TryAllocating([&] { copy = std::make_unique_for_overwrite<BYTE[]>(sourceRowBytes * sourceHeight); }))
      return false;
    render::RunRowBands(static_cast<std::size_t>(sourceHeight), 2 * sourceRowBytes,
                        [&](std::size_t begin, std::size_t end) {
                          for (std::size_t y = begin; y < end; ++y)
                            CopyRow(copy.get() + y * sourceRowBytes,
                                    rows + static_cast<std::ptrdiff_t>(y) * rowPitch, sourceRowBytes);
                        });
    rows = copy.get();
    rowPitch = static_cast<std::ptrdiff_t>(sourceRowBytes);
  }

  // Rows of the destination go in bands over the renderer's threads; each
  // destination pixel is written by one band from source rows nothing
  // writes, so the bytes do not depend on the thread count.
  const auto areaRows = static_cast<std::size_t>(area.bottom - area.top);
  const auto areaWidth = static_cast<std::size_t>(area.right - area.left);
  const std::size_t rowBytes = areaWidth * (destBytes + sourceBytes);

  // A plain copy of the same format and size moves whole row segments.
  const bool unscaled = destWidth == static_cast<uint64_t>(sourceWidth) &&
                        destHeight == static_cast<uint64_t>(sourceHeight);
  if (sameFormat && unscaled && key == nullptr) {
    const std::size_t segment = areaWidth * destBytes;
    render::RunRowBands(areaRows, rowBytes, [&](std::size_t begin, std::size_t end) {
      for (LONG y = area.top + static_cast<LONG>(begin); y < area.top + static_cast<LONG>(end); ++y) {
        const BYTE* from = rows + static_cast<std::ptrdiff_t>(y - destRect.top) * rowPitch +
                           static_cast<std::ptrdiff_t>(area.left - destRect.left) * sourceBytes;
        CopyRow(destination.PixelAddress(static_cast<DWORD>(area.left), static_cast<DWORD>(y)), from, segment);
      }
    });
    return true;
  }

  render::RunRowBands(areaRows, rowBytes, [&](std::size_t begin, std::size_t end) {
    for (LONG y = area.top + static_cast<LONG>(begin); y < area.top + static_cast<LONG>(end); ++y) {
      const auto sourceY = static_cast<LONG>(static_cast<uint64_t>(int64_t{y} - destRect.top) *
                                             static_cast<uint64_t>(sourceHeight) / destHeight);
      const BYTE* sourceRow = rows + static_cast<std::ptrdiff_t>(sourceY) * rowPitch;
      for (LONG x = area.left; x < area.right; ++x) {
        const auto sourceX = static_cast<LONG>(static_cast<uint64_t>(int64_t{x} - destRect.left) *
                                               static_cast<uint64_t>(sourceWidth) / destWidth);
        const uint32_t pixel = ReadPixel(sourceRow + static_cast<std::ptrdiff_t>(sourceX) * sourceBytes, sourceBytes);
        if (key != nullptr && KeyMatches(*key, pixel)) continue;
        const uint32_t written =
            sameFormat ? pixel : PackColor(destination.pixelFormat(), ColorOf(source, pixel));
        WritePixel(destination.PixelAddress(x, y), destBytes, written);
      }
    }
  });
  return true;
}

void FillPixels(Surface& destination, const RECT& rect, uint32_t pixel) {
  if (IsEmpty(rect)) return;
  const DWORD bytes = destination.bytesPerPixel();
  const auto width = static_cast<std::size_t>(rect.right - rect.left);
  render::RunRowBands(static_cast<std::size_t>(rect.bottom - rect.top), width * bytes,
                      [&](std::size_t begin, std::size_t end) {
                        for (LONG y = rect.top + static_cast<LONG>(begin); y < rect.top + static_cast<LONG>(end); ++y)
                          FillRow(destination.PixelAddress(static_cast<DWORD>(rect.left), static_cast<DWORD>(y)),
                                  bytes, width, pixel);
                      });
}

HRESULT Surface::Blt(LPRECT destRect, IDirectDrawSurface7* sourceInterface, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX fx) {
  Call call(kInterfaceName, id(), "Blt");
  call.Arg("dst", [&] { return RectText(destRect); })
      .Arg("source", [&] { return ObjectText(sourceInterface); })
      .Arg("src", [&] { return RectText(sourceRect); })
      .Arg("flags", [&] { return FlagsText(flags, BltFlags()); })
      .Arg("fx", [&] { return EffectsText(fx, flags); });
  SOFT_RETURN_IF_FAULTED(call);

  Surface* source = nullptr;
  if (sourceInterface != nullptr) {
    source = From(sourceInterface);
    if (source == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  }
  const bool fill = (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) != 0;
  const bool needsEffects = fill || (flags & DDBLT_KEYSRCOVERRIDE);
  if (needsEffects && (fx == nullptr || fx->dwSize != sizeof(DDBLTFX)))
    return call.Return(DDERR_INVALIDPARAMS);
  if (fx != nullptr && fx->dwSize != sizeof(DDBLTFX)) return call.Return(DDERR_INVALIDPARAMS);
  if ((flags & DDBLT_COLORFILL) && (flags & DDBLT_DEPTHFILL)) return call.Return(DDERR_INVALIDPARAMS);
  if ((flags & DDBLT_KEYSRC) && (flags & DDBLT_KEYSRCOVERRIDE)) return call.Return(DDERR_INVALIDPARAMS);
  if (!fill && source == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (flags & kUnmodelledBltFlags) return call.Return(DDERR_UNSUPPORTED);
  // Blocks of compressed formats are not blitted by this platform.
  if (IsBlockCompressed() || (source != nullptr && source->IsBlockCompressed()))
    return call.Return(DDERR_UNSUPPORTED);

  if (lost_ || (!fill && source->lost_)) return call.Return(DDERR_SURFACELOST);
  if (IsBusy() || (!fill && source->IsBusy())) return call.Return(DDERR_SURFACEBUSY);

  // A clipper lets the destination reach beyond the surface; the clip cuts
  // it back.
  const RECT dest = destRect != nullptr ? *destRect : WholeOf(*this);
  if (IsEmpty(dest) || (clipper_ == nullptr && !Inside(dest, WholeOf(*this))))
    return call.Return(DDERR_INVALIDRECT);
  const std::optional<RECT> clip = ClipFor(*this);
  if (!clip) return call.Return(DDERR_NOCLIPLIST);

  if (flags & DDBLT_COLORFILL) {
    FillPixels(*this, Intersection(dest, *clip), fx->dwFillColor);
    return call.Return(DD_OK);
  }
  if (flags & DDBLT_DEPTHFILL) {
    if (!IsDepthBuffer()) return call.Return(DDERR_INVALIDPARAMS);
    FillPixels(*this, Intersection(dest, *clip), fx->dwFillDepth);
    return call.Return(DD_OK);
  }

  const RECT from = sourceRect != nullptr ? *sourceRect : WholeOf(*source);
  if (IsEmpty(from) || !Inside(from, WholeOf(*source))) return call.Return(DDERR_INVALIDRECT);
  if (!CanConvert(source->format_, format_)) return call.Return(DDERR_INVALIDPIXELFORMAT);
  const DDCOLORKEY* key = nullptr;
  if (flags & DDBLT_KEYSRC) {
    key = source->sourceColorKey();
    if (key == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  } else if (flags & DDBLT_KEYSRCOVERRIDE) {
    key = &fx->ddckSrcColorkey;
  }
  if (!CopyPixels(*this, dest, *source, from, *clip, key)) return call.Return(DDERR_OUTOFMEMORY);
  return call.Return(DD_OK);
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* sourceInterface, LPRECT sourceRect,
                         DWORD flags) {
  Call call(kInterfaceName, id(), "BltFast");
  call.Arg("x", [&] { return Decimal(x); })
      .Arg("y", [&] { return Decimal(y); })
      .Arg("source", [&] { return ObjectText(sourceInterface); })
      .Arg("src", [&] { return RectText(sourceRect); })
      .Arg("flags", [&] { return FlagsText(flags, BltFastFlags()); });
  SOFT_RETURN_IF_FAULTED(call);

  Surface* source = From(sourceInterface);
  if (source == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  constexpr DWORD kKnown =
      DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT | DDBLTFAST_DONOTWAIT;
  if ((flags & ~kKnown) != 0 || ((flags & DDBLTFAST_SRCCOLORKEY) && (flags & DDBLTFAST_DESTCOLORKEY)))
    return call.Return(DDERR_INVALIDPARAMS);
  // Destination keys are not modelled by this platform.
  if (flags & DDBLTFAST_DESTCOLORKEY) return call.Return(DDERR_UNSUPPORTED);
  if (IsBlockCompressed() || source->IsBlockCompressed()) return call.Return(DDERR_UNSUPPORTED);
  if (clipper_ != nullptr) return call.Return(DDERR_BLTFASTCANTCLIP);
  if (lost_ || source->lost_) return call.Return(DDERR_SURFACELOST);
  if (IsBusy() || source->IsBusy()) return call.Return(DDERR_SURFACEBUSY);

  const RECT from = sourceRect != nullptr ? *sourceRect : WholeOf(*source);
  if (IsEmpty(from) || !Inside(from, WholeOf(*source))) return call.Return(DDERR_INVALIDRECT);
  const int64_t right = int64_t{x} + (from.right - from.left);
  const int64_t bottom = int64_t{y} + (from.bottom - from.top);
  if (right > width_ || bottom > height_) return call.Return(DDERR_INVALIDRECT);
  if (!CanConvert(source->format_, format_)) return call.Return(DDERR_INVALIDPIXELFORMAT);
  const DDCOLORKEY* key = nullptr;
  if (flags & DDBLTFAST_SRCCOLORKEY) {
    key = source->sourceColorKey();
    if (key == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  }
  const RECT dest{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(right),
                  static_cast<LONG>(bottom)};
  if (!CopyPixels(*this, dest, *source, from, WholeOf(*this), key)) return call.Return(DDERR_OUTOFMEMORY);
  return call.Return(DD_OK);
}

}  // namespace soft

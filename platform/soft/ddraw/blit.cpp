// Blt and BltFast of surfaces, and the pixel work behind them: copies with
// nearest-neighbour stretching, format conversion and source colour keys,
// colour and depth fills, and clipping to a clipper's window.
#include "platform/soft/ddraw/blit.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/clipper.h"
#include "platform/soft/ddraw/palette.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/names/ddraw_names.h"
#include "platform/soft/names/readable.h"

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

bool IsEmpty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECT Intersection(const RECT& a, const RECT& b) {
  RECT result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  if (IsEmpty(result)) return RECT{0, 0, 0, 0};
  return result;
}

std::string EffectsText(const DDBLTFX* fx, DWORD flags) {
  if (fx == nullptr) return "null";
  if (fx->dwSize != sizeof(DDBLTFX)) return SizedText(fx);
  if (flags & DDBLT_COLORFILL) return "{fill=" + Hex(fx->dwFillColor) + "}";
  if (flags & DDBLT_DEPTHFILL) return "{depth=" + Hex(fx->dwFillDepth) + "}";
  return "set";
}

bool KeyMatches(const DDCOLORKEY& key, uint32_t pixel) {
  return pixel >= key.dwColorSpaceLowValue && pixel <= key.dwColorSpaceHighValue;
}

// The colour a source pixel stands for, as 0xAARRGGBB.
uint32_t ColorOf(const Surface& source, uint32_t pixel) {
  if (!IsPaletteIndexed(source.pixelFormat())) return UnpackColor(source.pixelFormat(), pixel);
  const Palette* palette = source.palette();
  return palette == nullptr ? 0xFF000000u : palette->ColorOf(static_cast<BYTE>(pixel));
}

// The clip rectangle of a blit into a surface: the surface itself, cut to
// the window of its clipper when it has one. Nothing when the clipper has
// no window to clip to.
std::optional<RECT> ClipFor(const Surface& destination) {
  RECT clip = WholeOf(destination);
  if (const Clipper* clipper = destination.clipper()) {
    std::optional<RECT> window = clipper->ClipRect(destination.adapterIndex());
    if (!window) return std::nullopt;
    clip = Intersection(clip, *window);
  }
  return clip;
}

}  // namespace

bool CanConvert(const DDPIXELFORMAT& from, const DDPIXELFORMAT& to) {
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

  // Read the source rows first, so that a surface can be copied onto itself.
  std::vector<BYTE> rows;
  if (!TryAllocating([&] { rows.resize(static_cast<std::size_t>(sourceWidth) * sourceBytes * sourceHeight); }))
    return false;
  for (LONG y = 0; y < sourceHeight; ++y) {
    const BYTE* from = source.pixels() + static_cast<std::ptrdiff_t>(sourceRect.top + y) * source.pitch() +
                       static_cast<std::ptrdiff_t>(sourceRect.left) * sourceBytes;
    std::copy_n(from, static_cast<std::size_t>(sourceWidth) * sourceBytes,
                rows.begin() + static_cast<std::ptrdiff_t>(y) * sourceWidth * sourceBytes);
  }

  // A plain copy of the same format and size moves whole row segments.
  const bool unscaled = destWidth == static_cast<uint64_t>(sourceWidth) &&
                        destHeight == static_cast<uint64_t>(sourceHeight);
  if (sameFormat && unscaled && key == nullptr) {
    const std::size_t segment = static_cast<std::size_t>(area.right - area.left) * destBytes;
    for (LONG y = area.top; y < area.bottom; ++y) {
      const BYTE* from = rows.data() + (static_cast<std::ptrdiff_t>(y - destRect.top) * sourceWidth +
                                        (area.left - destRect.left)) * sourceBytes;
      std::copy_n(from, segment, destination.PixelAddress(static_cast<DWORD>(area.left), static_cast<DWORD>(y)));
    }
    return true;
  }

  for (LONG y = area.top; y < area.bottom; ++y) {
    const auto sourceY = static_cast<LONG>(static_cast<uint64_t>(int64_t{y} - destRect.top) *
                                           static_cast<uint64_t>(sourceHeight) / destHeight);
    for (LONG x = area.left; x < area.right; ++x) {
      const auto sourceX = static_cast<LONG>(static_cast<uint64_t>(int64_t{x} - destRect.left) *
                                             static_cast<uint64_t>(sourceWidth) / destWidth);
      const BYTE* from =
          rows.data() + (static_cast<std::ptrdiff_t>(sourceY) * sourceWidth + sourceX) * sourceBytes;
      const uint32_t pixel = ReadPixel(from, sourceBytes);
      if (key != nullptr && KeyMatches(*key, pixel)) continue;
      const uint32_t written =
          sameFormat ? pixel : PackColor(destination.pixelFormat(), ColorOf(source, pixel));
      WritePixel(destination.PixelAddress(x, y), destBytes, written);
    }
  }
  return true;
}

void FillPixels(Surface& destination, const RECT& rect, uint32_t pixel) {
  const DWORD bytes = destination.bytesPerPixel();
  for (LONG y = rect.top; y < rect.bottom; ++y)
    FillRow(destination.PixelAddress(static_cast<DWORD>(rect.left), static_cast<DWORD>(y)), bytes,
            static_cast<std::size_t>(rect.right - rect.left), pixel);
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

// Writing a colour rounds each channel to its bits. Dithering
// (D3DRENDERSTATE_DITHERENABLE) is an ordered 4x4 Bayer dither anchored to
// the target's pixel grid, used on channels of fewer than 8 bits: the
// channel is floor(c * max + t) with t the pixel's threshold (k + 0.5) / 16
// instead of 0.5. It depends only on the pixel's place, so the result does
// not depend on tiles or threads. 8-bit channels are never dithered.
#include "platform/soft/render/target.h"

#include <bit>

namespace soft::render {
namespace {

Channel MakeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  c.shift = std::countr_zero(mask);
  c.max = mask >> c.shift;
  c.scale = 1.0f / static_cast<float>(c.max);
  return c;
}

constexpr float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The rounding threshold of each place of the dither matrix.
struct Thresholds {
  float t[4][4];
};
constexpr Thresholds MakeThresholds() {
  Thresholds r{};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) r.t[y][x] = (kBayer[y][x] + 0.5f) / 16.0f;
  return r;
}
constexpr Thresholds kThresholds = MakeThresholds();

// out = the channel's bits of raw times scale; values below 2^31 convert
// as int, which the compiler vectorises.
inline void Unpack(const uint32_t* SOFT_RESTRICT raw, uint32_t mask, int shift, float scale, float* SOFT_RESTRICT out,
                   int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = static_cast<float>(static_cast<int32_t>((raw[i] & mask) >> shift)) * scale;
}

// raw |= min(floor(value * max + threshold), top) << shift, value in [0, 1]
// and max below 2^24: inside int.
inline void Pack(const float* SOFT_RESTRICT value, const float* SOFT_RESTRICT threshold, float max, int32_t top,
                 int shift, uint32_t* SOFT_RESTRICT raw, int lanes) {
  SOFT_FOR_LANES(i, lanes) {
    const auto level = static_cast<int32_t>(value[i] * max + threshold[i]);
    raw[i] |= static_cast<uint32_t>(level > top ? top : level) << shift;
  }
}

// Pack with every threshold 0.5, value in [0, 1] and max below 2^23: then
// value * max + 0.5 is at most max + 0.5, exactly, so the level needs no
// clamp to the channel's bits.
inline void PackRounded(const float* SOFT_RESTRICT value, float max, int shift, uint32_t* SOFT_RESTRICT raw,
                        int lanes) {
  SOFT_FOR_LANES(i, lanes) raw[i] |= static_cast<uint32_t>(static_cast<int32_t>(value[i] * max + 0.5f)) << shift;
}

template <int Bytes>
void ReadSpan(const ColorFormat& format, const PixelView& view, const Span& span, float out[4][kSpanMax]) {
  const int bytes = Bytes != 0 ? Bytes : format.bytes;
  const int n = span.count, lanes = Lanes(n);
  uint32_t raw[kSpanMax];
  ClearLastGroup(raw, lanes);
  LoadSpanPixels<Bytes>(span, view.memory, view.pitch, bytes, raw);
  for (int c = 0; c < 4; ++c) {
    const Channel ch = format.channel[c];
    if (ch.mask == 0) {
      FillLanes(c == 3 ? 1.0f : 0.0f, out[c], lanes);
    } else if (ch.max <= 0x7FFFFFFF) {
      Unpack(raw, ch.mask, ch.shift, ch.scale, out[c], lanes);
    } else {
      for (int i = 0; i < lanes; ++i) out[c][i] = static_cast<float>((raw[i] & ch.mask) >> ch.shift) * ch.scale;
    }
  }
}

// Each channel is floor(c * max + t) with t 0.5, or the dither threshold,
// clamped to the channel's bits. A colour below 0 (or not a number) is 0.
template <int Bytes>
void WriteSpan(const TargetState& state, const ColorFormat& format, const PixelView& view, const Span& span) {
  const int bytes = Bytes != 0 ? Bytes : format.bytes;
  const int lanes = Lanes(span.count);
  uint32_t raw[kSpanMax];
  for (int i = 0; i < lanes; ++i) raw[i] = 0;
  float threshold[kSpanMax];
  float value[kSpanMax];
  for (int c = 0; c < 4; ++c) {
    const Channel ch = format.channel[c];
    if (ch.mask == 0) continue;
    const bool dither = state.dither && ch.max < 255;
    if (!dither && ch.max < 0x800000) {
      SaturateLanes(span.color[c], value, lanes);
      PackRounded(value, static_cast<float>(ch.max), ch.shift, raw, lanes);
      continue;
    }
    if (dither) {
      for (int i = 0; i < lanes; ++i) threshold[i] = kThresholds.t[span.y[i] & 3][span.x[i] & 3];
    } else {
      FillLanes(0.5f, threshold, lanes);
    }
    SaturateLanes(span.color[c], value, lanes);
    const float max = static_cast<float>(ch.max);
    if (ch.max > 0xFFFFFF) {  // wider than any colour channel of the period; kept exact
      for (int i = 0; i < lanes; ++i) {
        const auto level = static_cast<uint32_t>(static_cast<double>(value[i] * max + threshold[i]));
        raw[i] |= (level > ch.max ? ch.max : level) << ch.shift;
      }
      continue;
    }
    Pack(value, threshold, max, static_cast<int32_t>(ch.max), ch.shift, raw, lanes);
  }
  StoreSpanPixels<Bytes>(span, view.memory, view.pitch, bytes, raw, span.live, nullptr);
}

}  // namespace

ColorFormat DescribeColorFormat(const DDPIXELFORMAT& format) {
  ColorFormat f;
  const DWORD bits = format.dwRGBBitCount;
  f.bytes = static_cast<int>(bits <= 8 ? 1 : (bits + 7) / 8);
  f.paletteIndexed = (format.dwFlags & DDPF_PALETTEINDEXED8) != 0;
  f.hasAlpha = (format.dwFlags & DDPF_ALPHAPIXELS) != 0 && format.dwRGBAlphaBitMask != 0;
  if (f.paletteIndexed) return f;
  f.channel[0] = MakeChannel(format.dwRBitMask);
  f.channel[1] = MakeChannel(format.dwGBitMask);
  f.channel[2] = MakeChannel(format.dwBBitMask);
  f.channel[3] = MakeChannel(f.hasAlpha ? format.dwRGBAlphaBitMask : 0);
  return f;
}

DepthFormat DescribeDepthFormat(const DDPIXELFORMAT& format) {
  DepthFormat f;
  const DWORD bits = format.dwZBufferBitDepth;
  f.bytes = bits == 24 ? 4 : static_cast<int>((bits + 7) / 8);
  f.depth = MakeChannel(format.dwZBitMask);
  f.stencil = MakeChannel(format.dwStencilBitMask);
  return f;
}

void DeriveTarget(const DrawState& state, TargetState& target) {
  target.dither = state.renderState(D3DRENDERSTATE_DITHERENABLE) != FALSE;
}

void ReadTargetSpan(const ColorFormat& format, const PixelView& view, const Span& span, float out[4][kSpanMax]) {
  switch (format.bytes) {
    case 2: ReadSpan<2>(format, view, span, out); break;
    case 4: ReadSpan<4>(format, view, span, out); break;
    default: ReadSpan<0>(format, view, span, out); break;
  }
}

void WriteTargetSpan(const TargetState& state, const ColorFormat& format, const PixelView& view,
                     const Span& span) {
  switch (format.bytes) {
    case 2: WriteSpan<2>(state, format, view, span); break;
    case 4: WriteSpan<4>(state, format, view, span); break;
    default: WriteSpan<0>(state, format, view, span); break;
  }
}

}  // namespace soft::render

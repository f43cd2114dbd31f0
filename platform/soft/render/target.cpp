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

void DeriveTarget(const DeviceState& state, TargetState& target) {
  target.dither = state.renderState(D3DRENDERSTATE_DITHERENABLE) != FALSE;
}

void ReadTargetSpan(const ColorFormat& format, const PixelView& view, const Span& span, float out[4][kSpanMax]) {
  const BYTE* row = view.memory + static_cast<std::ptrdiff_t>(span.y) * view.pitch;
  uint32_t raw[kSpanMax];
  for (int i = 0; i < span.count; ++i) raw[i] = LoadPixel(row + (span.x0 + i) * format.bytes, format.bytes);
  for (int c = 0; c < 4; ++c) {
    const Channel ch = format.channel[c];
    if (ch.mask == 0) {
      for (int i = 0; i < span.count; ++i) out[c][i] = c == 3 ? 1.0f : 0.0f;
      continue;
    }
    for (int i = 0; i < span.count; ++i) out[c][i] = static_cast<float>((raw[i] & ch.mask) >> ch.shift) * ch.scale;
  }
}

void WriteTargetSpan(const TargetState& state, const ColorFormat& format, const PixelView& view,
                     const Span& span) {
  BYTE* row = view.memory + static_cast<std::ptrdiff_t>(span.y) * view.pitch;
  float threshold[kSpanMax];
  uint32_t raw[kSpanMax] = {};
  for (int c = 0; c < 4; ++c) {
    const Channel ch = format.channel[c];
    if (ch.mask == 0) continue;
    const bool dither = state.dither && ch.max < 255;
    for (int i = 0; i < span.count; ++i)
      threshold[i] = dither ? (kBayer[span.y & 3][(span.x0 + i) & 3] + 0.5f) / 16.0f : 0.5f;
    const float max = static_cast<float>(ch.max);
    for (int i = 0; i < span.count; ++i) {
      float value = span.color[c][i];
      value = value < 0 ? 0 : (value > 1 ? 1 : value);
      const auto level = static_cast<uint32_t>(value * max + threshold[i]);
      raw[i] |= (level > ch.max ? ch.max : level) << ch.shift;
    }
  }
  for (int i = 0; i < span.count; ++i)
    if (span.live[i]) StorePixel(row + (span.x0 + i) * format.bytes, format.bytes, raw[i]);
}

}  // namespace soft::render

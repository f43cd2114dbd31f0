// The target stage: reading and writing pixels of each colour format (the
// render target's, and the texels of the texture stage) and of each depth
// and stencil format, by their bit masks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/renderer.h"
#include "platform/soft/render/span.h"

namespace soft::render {

struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;    // the largest value of the channel's bits
  float scale = 0;     // 1 / max
};

struct ColorFormat {
  int bytes = 0;
  bool paletteIndexed = false;
  bool hasAlpha = false;
  Channel channel[4];  // red, green, blue, alpha
};

struct DepthFormat {
  int bytes = 0;
  Channel depth;
  Channel stencil;
};

ColorFormat DescribeColorFormat(const DDPIXELFORMAT& format);
DepthFormat DescribeDepthFormat(const DDPIXELFORMAT& format);

// A raw pixel of 1 to 4 bytes, little-endian.
inline uint32_t LoadPixel(const BYTE* at, int bytes) {
  switch (bytes) {
    case 1: return at[0];
    case 2: return uint32_t{at[0]} | uint32_t{at[1]} << 8;
    case 3: return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
    default: return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
  }
}

inline void StorePixel(BYTE* at, int bytes, uint32_t pixel) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<BYTE>(pixel >> (8 * i));
}

// The same for pixels of a size known when compiling (Bytes 2 or 4: one
// load or store on a little-endian machine), or of `bytes` when Bytes is 0.
template <int Bytes>
inline uint32_t LoadPixelOf(const BYTE* at, int bytes) {
  if constexpr ((Bytes == 2 || Bytes == 4) && std::endian::native == std::endian::little) {
    if constexpr (Bytes == 2) {
      uint16_t value;
      std::memcpy(&value, at, 2);
      return value;
    } else {
      uint32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
  } else {
    return LoadPixel(at, Bytes != 0 ? Bytes : bytes);
  }
}

template <int Bytes>
inline void StorePixelOf(BYTE* at, int bytes, uint32_t pixel) {
  if constexpr ((Bytes == 2 || Bytes == 4) && std::endian::native == std::endian::little) {
    if constexpr (Bytes == 2) {
      const auto value = static_cast<uint16_t>(pixel);
      std::memcpy(at, &value, 2);
    } else {
      std::memcpy(at, &pixel, 4);
    }
  } else {
    StorePixel(at, Bytes != 0 ? Bytes : bytes, pixel);
  }
}

// The pixels of one run, `length` of them from `at`, in and out of raw
// values (Bytes as for LoadPixelOf). Pixels of 4 bytes are copied a group
// of lanes at a time (GCC makes the groups one copy), the rest one by one.
template <int Bytes>
inline void LoadRun(const BYTE* at, int length, int bytes, uint32_t* SOFT_RESTRICT raw) {
  int i = 0;
  if constexpr (Bytes == 4 && std::endian::native == std::endian::little) {
    for (; i + kLanes <= length; i += kLanes) std::memcpy(raw + i, at + static_cast<std::ptrdiff_t>(i) * 4, kLanes * 4);
  }
  for (; i < length; ++i) raw[i] = LoadPixelOf<Bytes>(at + static_cast<std::ptrdiff_t>(i) * bytes, bytes);
}

template <int Bytes>
inline void StoreRun(BYTE* at, int length, int bytes, const uint32_t* SOFT_RESTRICT raw) {
  int i = 0;
  if constexpr (Bytes == 4 && std::endian::native == std::endian::little) {
    for (; i + kLanes <= length; i += kLanes) std::memcpy(at + static_cast<std::ptrdiff_t>(i) * 4, raw + i, kLanes * 4);
  }
  for (; i < length; ++i) StorePixelOf<Bytes>(at + static_cast<std::ptrdiff_t>(i) * bytes, bytes, raw[i]);
}

// The raw pixels of a span in a buffer of `bytes` a pixel, run by run. The
// lanes past the count are left as they are.
template <int Bytes>
inline void LoadSpanPixels(const Span& span, BYTE* memory, LONG pitch, int bytes, uint32_t* SOFT_RESTRICT raw) {
  for (int r = 0; r < span.runs; ++r) {
    const int first = span.runStart[r];
    LoadRun<Bytes>(RunAddress(span, r, memory, pitch, bytes), span.runStart[r + 1] - first, bytes, raw + first);
  }
}

// Stores raw to the pixels of the span whose store flag is set. Each run is
// written whole: where a flag is clear it takes the pixel it holds, from
// `current` when the caller has loaded it (else loaded here); where every
// flag is set nothing is loaded.
template <int Bytes>
inline void StoreSpanPixels(const Span& span, BYTE* memory, LONG pitch, int bytes, const uint32_t* SOFT_RESTRICT raw,
                            const uint32_t* SOFT_RESTRICT store, const uint32_t* current) {
  const int n = span.count, lanes = Lanes(n);
  uint32_t skipped = 0;
  SOFT_FOR_LANES(i, lanes) skipped |= static_cast<uint32_t>(store[i] == 0) & static_cast<uint32_t>(i < n);
  uint32_t loaded[kSpanMax];
  uint32_t merged[kSpanMax];
  const uint32_t* out = raw;
  if (skipped != 0) {
    if (current == nullptr) {
      ClearLastGroup(loaded, lanes);
      LoadSpanPixels<Bytes>(span, memory, pitch, bytes, loaded);
      current = loaded;
    }
    const uint32_t* SOFT_RESTRICT held = current;
    uint32_t* SOFT_RESTRICT m = merged;
    SOFT_FOR_LANES(i, lanes) m[i] = store[i] != 0 ? raw[i] : held[i];
    out = merged;
  }
  for (int r = 0; r < span.runs; ++r) {
    const int first = span.runStart[r];
    StoreRun<Bytes>(RunAddress(span, r, memory, pitch, bytes), span.runStart[r + 1] - first, bytes, out + first);
  }
}

struct TargetState {
  bool dither = false;
};

void DeriveTarget(const DrawState& state, TargetState& target);

// The span's pixels of the target as colours in [0, 1]; alpha 1 when the
// format has none.
void ReadTargetSpan(const ColorFormat& format, const PixelView& view, const Span& span,
                    float out[4][kSpanMax]);

// Writes span.color to the live pixels.
void WriteTargetSpan(const TargetState& state, const ColorFormat& format, const PixelView& view,
                     const Span& span);

}  // namespace soft::render

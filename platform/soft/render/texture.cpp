// Sampling follows Direct3D's texel grid: texel i covers [i, i + 1) of
// u * width, its centre at i + 0.5. Point sampling takes the texel the
// coordinate falls in; linear filtering weighs the four texels around
// (u * width - 0.5, v * height - 0.5). Weights are kept in float, with no
// sub-texel rounding (the latitude Direct3D leaves).
//
// The level of detail is lambda = log2(rho) + D3DTSS_MIPMAPLODBIAS with rho
// the larger of the lengths of the texel-space derivatives in x and in y,
// taken analytically from the perspective planes. lambda <= 0 magnifies
// (MAGFILTER on the largest level); otherwise MINFILTER applies, with
// D3DTFP_POINT on level round(lambda) and D3DTFP_LINEAR between
// floor(lambda) and the next, D3DTFP_NONE staying on the largest level.
// D3DTSS_MAXMIPLEVEL names the largest level used. The cubic and
// anisotropic filters filter as linear.
//
// The colour key compares the raw, unfiltered texel with the texture's
// source key range. Without COLORKEYBLENDENABLE a pixel whose nearest texel
// matches is discarded; with it, matching texels are transparent black
// inside the filter.
//
// How it is computed: each draw chooses, in BindTexture, the sampler
// compiled for its texture's texel layout and addressing. 5-6-5, X8R8G8B8,
// A8R8G8B8 and 4-4-4-4 textures without a colour key that blends or a
// border sample the span lane by lane: the level and filter of every
// pixel, the raw texels of each gathered (with the coordinates of all
// lanes at once when one level and one filter serve the whole span), then
// decoded and filtered as vector code; WRAP and MIRROR on sides that are
// powers of two address by a mask. The level of detail of a span that only
// chooses a level and a filter is proved from the bounds of its rho^2
// (ShareChoice), so that most spans need no log2 a pixel. Every other
// texture goes pixel by pixel, decoded by its masks or its palette. Both
// make the same floats in the same order, so which one runs never shows in
// the pixels.
#include "platform/soft/render/texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// The lane helpers below write and then read arrays a whole number of
// groups of lanes long (and the pixel-by-pixel gather writes every lane it
// later filters); GCC cannot follow that the lanes a loop reads were
// written by the loop before it, and warns of arrays maybe used
// uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace soft::render {
namespace {

struct Texel {
  float c[4];
};

// The index of texel i of a level of `size` texels under an address mode,
// or -1 for the border. Sizes that are powers of two wrap and mirror by a
// mask, which gives what the remainder gives.
inline int ClampIndex(int i, int size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); }
inline int MirrorIndexByMask(int i, int size) {
  const int m = i & (2 * size - 1);
  return m < size ? m : 2 * size - 1 - m;
}

inline int Address(DWORD mode, int i, int size) {
  const bool powerOfTwo = (size & (size - 1)) == 0;
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      if (powerOfTwo) return MirrorIndexByMask(i, size);
      const int period = 2 * size;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return ClampIndex(i, size);
    case D3DTADDRESS_BORDER: return (i < 0 || i >= size) ? -1 : i;
    default: {  // D3DTADDRESS_WRAP
      if (powerOfTwo) return i & (size - 1);
      int m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

// floor(value) as a texel index, kept far inside int so that huge or
// invalid coordinates stay defined. Inside +-2^24 the truncation, one less
// where it rounded up, is the floor.
inline int TexelIndex(float value) {
  constexpr float kLimit = 16777216.0f;
  if (!(value > -kLimit)) value = -kLimit;
  if (!(value < kLimit)) value = kLimit;
  const int truncated = static_cast<int>(value);
  return static_cast<float>(truncated) > value ? truncated - 1 : truncated;
}

// How texel indices are addressed, decided once per draw: by the address
// modes read at each texel, or, the common cases compiled in, both CLAMP,
// or both WRAP or both MIRROR with every level's sides powers of two (by a
// mask, as Address does for such sides).
enum class Addressing { kByModes, kClamp, kWrapByMask, kMirrorByMask };


// Texel decoders: the raw bits of a texel and the colour they hold, in
// [0, 1], alpha 1 where the format has none. Each channel is its bits times
// 1 / (its largest value), as the masks of DescribeColorFormat give it.
inline uint32_t LoadTwo(const BYTE* at) { return uint32_t{at[0]} | uint32_t{at[1]} << 8; }
inline uint32_t LoadFour(const BYTE* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// A channel of a fixed texel layout: its mask, shift and 1 / its largest
// value; mask 0 is an alpha the layout does not have, read as 1.
struct Bits {
  uint32_t mask;
  int shift;
  float scale;
};

// The layouts with their own fetch. Their texels also go through the span
// in lanes (SampleLanes): raw texels gathered pixel by pixel, decoded and
// filtered as vector code.
template <int Bytes, uint32_t R, int RS, uint32_t G, int GS, uint32_t B, int BS, uint32_t A, int AS>
struct FixedLayout {
  static constexpr int kBytes = Bytes;
  static constexpr bool kLanes = true;
  static constexpr Bits kChannels[4] = {{R, RS, 1.0f / static_cast<float>(R >> RS)},
                                        {G, GS, 1.0f / static_cast<float>(G >> GS)},
                                        {B, BS, 1.0f / static_cast<float>(B >> BS)},
                                        {A, AS, A == 0 ? 0.0f : 1.0f / static_cast<float>(A >> AS)}};
  uint32_t Load(const BYTE* at) const { return Bytes == 2 ? LoadTwo(at) : LoadFour(at); }
  Texel Decode(uint32_t raw) const {
    Texel texel;
    for (int c = 0; c < 4; ++c) {
      const Bits& b = kChannels[c];
      texel.c[c] = b.mask == 0 ? 1.0f : static_cast<float>((raw & b.mask) >> b.shift) * b.scale;
    }
    return texel;
  }
};

using Rgb565 = FixedLayout<2, 0xF800, 11, 0x07E0, 5, 0x001F, 0, 0, 0>;
using Xrgb8888 = FixedLayout<4, 0xFF0000, 16, 0xFF00, 8, 0xFF, 0, 0, 0>;
using Argb8888 = FixedLayout<4, 0xFF0000, 16, 0xFF00, 8, 0xFF, 0, 0xFF000000, 24>;
using Argb4444 = FixedLayout<2, 0x0F00, 8, 0x00F0, 4, 0x000F, 0, 0xF000, 12>;

// Any other format, by its masks, or its palette.
struct ByMasks {
  static constexpr int kBytes = 0;  // the format's own
  static constexpr bool kLanes = false;
  const ColorFormat* format;
  const uint32_t* palette;
  uint32_t Load(const BYTE* at) const { return LoadPixel(at, format->bytes); }
  Texel Decode(uint32_t raw) const {
    const ColorFormat& f = *format;
    if (f.paletteIndexed) {
      const uint32_t argb = palette != nullptr ? palette[raw & 0xFF] : 0xFF000000u;
      return Texel{{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                    f.hasAlpha ? (argb >> 24) / 255.0f : 1.0f}};
    }
    Texel texel;
    for (int c = 0; c < 4; ++c) {
      const Channel& ch = f.channel[c];
      texel.c[c] = ch.mask == 0 ? (c == 3 ? 1.0f : 0.0f) : static_cast<float>((raw & ch.mask) >> ch.shift) * ch.scale;
    }
    return texel;
  }
};

// Lane by lane, the pieces of TexelIndex and of the filters' coordinates.
inline void TexelIndexLanes(const float* SOFT_RESTRICT from, int* SOFT_RESTRICT out, int lanes) {
  constexpr float kLimit = 16777216.0f;
  float kept[kSpanMax];
  SOFT_FOR_LANES(i, lanes) {
    float value = from[i];
    value = !(value > -kLimit) ? -kLimit : value;
    kept[i] = !(value < kLimit) ? kLimit : value;
  }
  SOFT_FOR_LANES(i, lanes) {
    const int truncated = static_cast<int>(kept[i]);
    out[i] = static_cast<float>(truncated) > kept[i] ? truncated - 1 : truncated;
  }
}

// One axis of a footprint in two passes over the lanes (the clamp apart from
// the conversion, which GCC vectorises only so). First the coordinate in
// texels, to the texel centres for a linear filter, and that kept inside
// +-2^24 as TexelIndex keeps it.
template <bool kLinear>
inline void AxisCoordinates(const float* SOFT_RESTRICT from, float size, float* SOFT_RESTRICT at,
                            float* SOFT_RESTRICT kept, int lanes) {
  constexpr float kLimit = 16777216.0f;
  SOFT_FOR_LANES(i, lanes) {
    const float value = kLinear ? from[i] * size - 0.5f : from[i] * size;
    at[i] = value;
    const float above = !(value > -kLimit) ? -kLimit : value;
    kept[i] = !(above < kLimit) ? kLimit : above;
  }
}

// Then the first texel index (TexelIndex of the coordinate), the weight
// toward the next one (WeightLanes') for a linear filter, and both indices
// addressed by a mask or a clamp; by the modes, index0 is left unaddressed
// for the caller.
template <bool kLinear, Addressing kAddressing>
inline void AxisIndices(const float* SOFT_RESTRICT at, const float* SOFT_RESTRICT kept, int size,
                        float* SOFT_RESTRICT weight, int* SOFT_RESTRICT index0, int* SOFT_RESTRICT index1,
                        int lanes) {
  const int next = kLinear ? 1 : 0;
  SOFT_FOR_LANES(i, lanes) {
    const int truncated = static_cast<int>(kept[i]);
    const int first = truncated - static_cast<int>(static_cast<float>(truncated) > kept[i]);
    if constexpr (kLinear) {
      const float f = at[i] - static_cast<float>(first);
      const float above = f < 0.0f ? 0.0f : f;
      weight[i] = 1.0f < above ? 1.0f : above;
    } else {
      weight[i] = 0.0f;
    }
    if constexpr (kAddressing == Addressing::kWrapByMask) {
      index0[i] = first & (size - 1);
      index1[i] = (first + next) & (size - 1);
    } else {
      index0[i] = first;
    }
  }
  if constexpr (kAddressing == Addressing::kClamp) {
    // Apart again: GCC vectorises the clamp of an index only in a loop of its own.
    SOFT_FOR_LANES(i, lanes) {
      const int first = index0[i];
      index0[i] = ClampIndex(first, size);
      index1[i] = ClampIndex(first + next, size);
    }
  } else if constexpr (kAddressing == Addressing::kMirrorByMask) {
    SOFT_FOR_LANES(i, lanes) {
      const int first = index0[i];
      index0[i] = MirrorIndexByMask(first, size);
      index1[i] = MirrorIndexByMask(first + next, size);
    }
  }
}

// The raw texels each lane of a span filters, t00, t10, t01 and t11, and
// the weights between them.
struct Footprint {
  uint32_t raw[4][kSpanMax];
  float fx[kSpanMax], fy[kSpanMax];
};

template <class Decoder, Addressing kAddressing>
class Sampler {
 public:
  Sampler(const SamplerState& state, const BoundTexture& texture, Decoder decoder)
      : s_(state), t_(texture), d_(decoder) {}

  int AddressU(int i, int size) const {
    if constexpr (kAddressing == Addressing::kWrapByMask) return i & (size - 1);
    if constexpr (kAddressing == Addressing::kMirrorByMask) return MirrorIndexByMask(i, size);
    if constexpr (kAddressing == Addressing::kClamp) return ClampIndex(i, size);
    return Address(s_.addressU, i, size);
  }
  int AddressV(int i, int size) const {
    if constexpr (kAddressing == Addressing::kWrapByMask) return i & (size - 1);
    if constexpr (kAddressing == Addressing::kMirrorByMask) return MirrorIndexByMask(i, size);
    if constexpr (kAddressing == Addressing::kClamp) return ClampIndex(i, size);
    return Address(s_.addressV, i, size);
  }

  // The texel at (x, y) of a level, addressed; keyed says whether it
  // matched the colour key.
  Texel Fetch(int level, int x, int y, bool& keyed) const {
    const TextureLevelView& l = t_.view->levels[level];
    return FetchAddressed(l, AddressU(x, static_cast<int>(l.width)), AddressV(y, static_cast<int>(l.height)), keyed);
  }

  // The texel at an addressed place; -1 is the border.
  Texel FetchAddressed(const TextureLevelView& l, int ax, int ay, bool& keyed) const {
    keyed = false;
    if (kAddressing == Addressing::kByModes && (ax < 0 || ay < 0))  // only BORDER makes -1
      return Texel{{s_.border[0], s_.border[1], s_.border[2], s_.border[3]}};
    const int bytes = Decoder::kBytes != 0 ? Decoder::kBytes : t_.format.bytes;
    const uint32_t raw = d_.Load(l.memory + static_cast<std::ptrdiff_t>(ay) * l.pitch + ax * bytes);
    if (t_.keyed) {
      const uint32_t bits = raw & t_.keyMask;
      keyed = bits >= t_.keyLow && bits <= t_.keyHigh;
      if (keyed && !t_.killOnKey) return Texel{{0, 0, 0, 0}};
    }
    return d_.Decode(raw);
  }

  Texel Point(int level, float u, float v, bool& keyed) const {
    const TextureLevelView& l = t_.view->levels[level];
    const int x = TexelIndex(u * static_cast<float>(l.width));
    const int y = TexelIndex(v * static_cast<float>(l.height));
    return Fetch(level, x, y, keyed);
  }

  Texel Linear(int level, float u, float v, bool& keyed) const {
    const TextureLevelView& l = t_.view->levels[level];
    const float sx = u * static_cast<float>(l.width) - 0.5f;
    const float sy = v * static_cast<float>(l.height) - 0.5f;
    const int x0 = TexelIndex(sx), y0 = TexelIndex(sy);
    const float fx = std::clamp(sx - static_cast<float>(x0), 0.0f, 1.0f);
    const float fy = std::clamp(sy - static_cast<float>(y0), 0.0f, 1.0f);
    const int w = static_cast<int>(l.width), h = static_cast<int>(l.height);
    const int ax0 = AddressU(x0, w), ax1 = AddressU(x0 + 1, w);
    const int ay0 = AddressV(y0, h), ay1 = AddressV(y0 + 1, h);
    bool k[4];
    const Texel t00 = FetchAddressed(l, ax0, ay0, k[0]);
    const Texel t10 = FetchAddressed(l, ax1, ay0, k[1]);
    const Texel t01 = FetchAddressed(l, ax0, ay1, k[2]);
    const Texel t11 = FetchAddressed(l, ax1, ay1, k[3]);
    keyed = k[(fy >= 0.5f ? 2 : 0) + (fx >= 0.5f ? 1 : 0)];
    Texel r;
    for (int c = 0; c < 4; ++c) {
      const float top = t00.c[c] + (t10.c[c] - t00.c[c]) * fx;
      const float bottom = t01.c[c] + (t11.c[c] - t01.c[c]) * fx;
      r.c[c] = top + (bottom - top) * fy;
    }
    return r;
  }

  Texel Filtered(bool linear, int level, float u, float v, bool& keyed) const {
    return linear ? Linear(level, u, v, keyed) : Point(level, u, v, keyed);
  }

  // What Gather reads for every lane, all lanes on one level with one
  // filter: the coordinates lane by lane, then the loads. Lanes that are
  // not live read texels too, at addresses inside the level.
  void GatherLanes(bool linear, int level, const float* us, const float* vs, Footprint& f, int lanes) const {
    if (linear)
      GatherLanesWith<true>(level, us, vs, f, lanes);
    else
      GatherLanesWith<false>(level, us, vs, f, lanes);
  }

  template <bool kLinear>
  void GatherLanesWith(int level, const float* us, const float* vs, Footprint& f, int lanes) const {
    const TextureLevelView& l = t_.view->levels[level];
    const int w = static_cast<int>(l.width), h = static_cast<int>(l.height);
    float sx[kSpanMax], sy[kSpanMax], keptX[kSpanMax], keptY[kSpanMax];
    int ax0[kSpanMax], ax1[kSpanMax], ay0[kSpanMax], ay1[kSpanMax];
    AxisCoordinates<kLinear>(us, static_cast<float>(l.width), sx, keptX, lanes);
    AxisCoordinates<kLinear>(vs, static_cast<float>(l.height), sy, keptY, lanes);
    AxisIndices<kLinear, kAddressing>(sx, keptX, w, f.fx, ax0, ax1, lanes);
    AxisIndices<kLinear, kAddressing>(sy, keptY, h, f.fy, ay0, ay1, lanes);
    if constexpr (kAddressing == Addressing::kByModes) {
      const int next = kLinear ? 1 : 0;
      for (int i = 0; i < lanes; ++i) {
        ax1[i] = AddressU(ax0[i] + next, w);
        ax0[i] = AddressU(ax0[i], w);
        ay1[i] = AddressV(ay0[i] + next, h);
        ay0[i] = AddressV(ay0[i], h);
      }
    }
    constexpr int kBytes = Decoder::kBytes;
    for (int i = 0; i < lanes; ++i) {
      const BYTE* row0 = l.memory + static_cast<std::ptrdiff_t>(ay0[i]) * l.pitch;
      if constexpr (kLinear) {
        const BYTE* row1 = l.memory + static_cast<std::ptrdiff_t>(ay1[i]) * l.pitch;
        f.raw[0][i] = d_.Load(row0 + ax0[i] * kBytes);
        f.raw[1][i] = d_.Load(row0 + ax1[i] * kBytes);
        f.raw[2][i] = d_.Load(row1 + ax0[i] * kBytes);
        f.raw[3][i] = d_.Load(row1 + ax1[i] * kBytes);
      } else {
        f.raw[0][i] = f.raw[1][i] = f.raw[2][i] = f.raw[3][i] = d_.Load(row0 + ax0[i] * kBytes);
      }
    }
  }

  // What Filtered reads for lane i, raw, into a footprint: the four texels
  // of a linear sample and its weights, or the one texel of a point sample
  // four times with weights 0, which filter to that texel. No border, no key.
  void Gather(bool linear, int level, float u, float v, Footprint& f, int i) const {
    const TextureLevelView& l = t_.view->levels[level];
    const int w = static_cast<int>(l.width), h = static_cast<int>(l.height);
    if (!linear) {
      const int ax = AddressU(TexelIndex(u * static_cast<float>(l.width)), w);
      const int ay = AddressV(TexelIndex(v * static_cast<float>(l.height)), h);
      const uint32_t raw = d_.Load(l.memory + static_cast<std::ptrdiff_t>(ay) * l.pitch + ax * Decoder::kBytes);
      f.raw[0][i] = f.raw[1][i] = f.raw[2][i] = f.raw[3][i] = raw;
      f.fx[i] = f.fy[i] = 0.0f;
      return;
    }
    const float sx = u * static_cast<float>(l.width) - 0.5f;
    const float sy = v * static_cast<float>(l.height) - 0.5f;
    const int x0 = TexelIndex(sx), y0 = TexelIndex(sy);
    f.fx[i] = std::clamp(sx - static_cast<float>(x0), 0.0f, 1.0f);
    f.fy[i] = std::clamp(sy - static_cast<float>(y0), 0.0f, 1.0f);
    const int ax0 = AddressU(x0, w) * Decoder::kBytes, ax1 = AddressU(x0 + 1, w) * Decoder::kBytes;
    const BYTE* row0 = l.memory + static_cast<std::ptrdiff_t>(AddressV(y0, h)) * l.pitch;
    const BYTE* row1 = l.memory + static_cast<std::ptrdiff_t>(AddressV(y0 + 1, h)) * l.pitch;
    f.raw[0][i] = d_.Load(row0 + ax0);
    f.raw[1][i] = d_.Load(row0 + ax1);
    f.raw[2][i] = d_.Load(row1 + ax0);
    f.raw[3][i] = d_.Load(row1 + ax1);
  }

 private:
  const SamplerState& s_;
  const BoundTexture& t_;
  const Decoder d_;
};

// A stage without a texture reads white, with the diffuse alpha as alpha,
// as Direct3D 7 reads it.
void FillWithoutTexture(Span& span) {
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < span.count; ++i) span.texel[c][i] = 1.0f;
  for (int i = 0; i < span.count; ++i) span.texel[3][i] = span.diffuse[3][i];
}

// rho^2 of each lane: the larger squared length of the texel-space
// derivatives in x and in y.
template <bool kPerspective>
void Rho2(const PrimitivePlanes& p, const float* SOFT_RESTRICT us, const float* SOFT_RESTRICT vs,
          const float* SOFT_RESTRICT ws, float width, float height, float* SOFT_RESTRICT out, int lanes) {
  const Plane& pu = p.v[kTexU];
  const Plane& pv = p.v[kTexV];
  const float pudx = pu.dx, pudy = pu.dy, pvdx = pv.dx, pvdy = pv.dy, qdx = p.rhw.dx, qdy = p.rhw.dy;
  SOFT_FOR_LANES(i, lanes) {
    float dudx = pudx, dudy = pudy, dvdx = pvdx, dvdy = pvdy;
    if constexpr (kPerspective) {
      // u = U / Q: du/dx = (dU/dx - u dQ/dx) / Q, with 1 / Q = w.
      const float w = ws[i];
      dudx = (pudx - us[i] * qdx) * w;
      dudy = (pudy - us[i] * qdy) * w;
      dvdx = (pvdx - vs[i] * qdx) * w;
      dvdy = (pvdy - vs[i] * qdy) * w;
    }
    const float ax = dudx * width, bx = dvdx * height, ay = dudy * width, by = dvdy * height;
    out[i] = std::max(ax * ax + bx * bx, ay * ay + by * by);
  }
}

// rho^2 of each lane from the texture-coordinate planes.
void Rho2Lanes(const Span& span, float width, float height, float out[kSpanMax]) {
  const PrimitivePlanes& p = *span.planes;
  const int lanes = Lanes(span.count);
  if (p.perspective)
    Rho2<true>(p, span.u, span.v, span.w, width, height, out, lanes);
  else
    Rho2<false>(p, span.u, span.v, span.w, width, height, out, lanes);
}

// lambda from log2 of rho^2: what every choice of level reads.
inline float LambdaOfLog2(float log2Rho2, float bias) { return 0.5f * log2Rho2 + bias; }

// The level of detail of a span: rho^2 of every lane, and lambda, with its
// log2 per pixel, only when asked for.
class SpanDetail {
 public:
  SpanDetail(const SamplerState& s, const BoundTexture& t, const Span& span, bool needed)
      : span_(span), bias_(s.lodBias) {
    if (needed)
      Rho2Lanes(span, static_cast<float>(t.view->levels[0].width), static_cast<float>(t.view->levels[0].height),
                rho2_);
  }

  float bias() const { return bias_; }
  const float* rho2() const { return rho2_; }

  const float* Lambda() {
    if (!haveLambda_) {
      const int lanes = Lanes(span_.count);
      for (int i = 0; i < span_.count; ++i) lambda_[i] = rho2_[i] > 0 ? LambdaOfLog2(std::log2(rho2_[i]), bias_) : -1000.0f;
      for (int i = span_.count; i < lanes; ++i) lambda_[i] = 0.0f;  // lanes past the count: a plain number
      haveLambda_ = true;
    }
    return lambda_;
  }

 private:
  const Span& span_;
  const float bias_;
  bool haveLambda_ = false;
  float rho2_[kSpanMax];
  float lambda_[kSpanMax];
};

template <class Decoder>
Decoder DecoderFor(const BoundTexture&) {
  return Decoder{};
}
template <>
ByMasks DecoderFor<ByMasks>(const BoundTexture& t) {
  return ByMasks{&t.format, t.view->palette};
}

// Lane by lane, the pieces of Chooser: lambda <= 0, a choice by it, lambda
// + 0.5, and the level clamped (or the largest where magnified).
inline void Magnified(const float* SOFT_RESTRICT lambda, int* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = lambda[i] <= 0 ? 1 : 0;
}
inline void Select(const int* SOFT_RESTRICT which, int ifSet, int otherwise, int* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = which[i] != 0 ? ifSet : otherwise;
}
inline void AddHalf(const float* SOFT_RESTRICT from, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = from[i] + 0.5f;
}
inline void ClampLevel(const int* SOFT_RESTRICT index, const int* SOFT_RESTRICT magnified, int largest, int smallest,
                       int* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) {
    const int level = index[i] < largest ? largest : (smallest < index[i] ? smallest : index[i]);
    out[i] = magnified[i] != 0 ? largest : level;
  }
}

// The smallest and the largest rho^2 of the live lanes, kept a group of
// lanes wide so that the loop vectorises; false when a live lane's rho^2 is
// not above 0 (or not a number), or no lane is live.
inline bool LiveRho2Bounds(const float* SOFT_RESTRICT rho2, const uint32_t* SOFT_RESTRICT live, int lanes, float& lo,
                           float& hi) {
  float low[kLanes], high[kLanes];
  uint32_t notAbove[kLanes];
  for (int k = 0; k < kLanes; ++k) {
    low[k] = INFINITY;
    high[k] = 0.0f;
    notAbove[k] = 0;
  }
  for (int group = 0; group < lanes; group += kLanes)
    for (int k = 0; k < kLanes; ++k) {
      const float r = rho2[group + k];
      const uint32_t in = live[group + k];
      notAbove[k] |= in & (r > 0 ? 0u : 1u);
      const float forLow = in ? r : INFINITY, forHigh = in ? r : 0.0f;
      low[k] = forLow < low[k] ? forLow : low[k];
      high[k] = forHigh > high[k] ? forHigh : high[k];
    }
  lo = low[0];
  hi = high[0];
  uint32_t any = notAbove[0];
  for (int k = 1; k < kLanes; ++k) {
    lo = low[k] < lo ? low[k] : lo;
    hi = high[k] > hi ? high[k] : hi;
    any |= notAbove[k];
  }
  return any == 0 && hi > 0.0f;
}

// How a pixel samples: its filter and level, and when blend > 0 the next
// level to blend toward by that much (D3DTFP_LINEAR).
struct Choice {
  bool linear;
  int level;
  int next;
  float blend;
};

// The filter and levels of each pixel from its lambda, decided once per draw
// but for lambda.
class Chooser {
 public:
  Chooser(const SamplerState& s, const BoundTexture& t)
      : s_(s),
        levels_(t.view->levelCount),
        largest_(std::min(s.largestLevel, levels_ - 1)),
        magLinear_(s.magFilter != D3DTFG_POINT),
        minLinear_(s.minFilter != D3DTFN_POINT),
        needLod_(magLinear_ != minLinear_ || (s.mipFilter != D3DTFP_NONE && levels_ > 1)) {}

  bool needLod() const { return needLod_; }

  // For every lane, as operator() answers it, when no pixel blends levels
  // (D3DTFP_NONE or POINT): its level, and whether it filters linearly.
  bool blendsLevels() const {
    return needLod_ && s_.mipFilter != D3DTFP_NONE && s_.mipFilter != D3DTFP_POINT && levels_ > 1;
  }
  void ChooseLanes(const float* lambda, int* level, int* linear, int lanes) const {
    if (!needLod_) {
      for (int i = 0; i < lanes; ++i) level[i] = largest_;
      for (int i = 0; i < lanes; ++i) linear[i] = magLinear_;
      return;
    }
    int magnified[kSpanMax];
    Magnified(lambda, magnified, lanes);
    Select(magnified, magLinear_, minLinear_, linear, lanes);
    if (s_.mipFilter == D3DTFP_NONE || levels_ == 1) {
      for (int i = 0; i < lanes; ++i) level[i] = largest_;
      return;
    }
    float rounded[kSpanMax];
    int index[kSpanMax];
    AddHalf(lambda, rounded, lanes);
    TexelIndexLanes(rounded, index, lanes);
    ClampLevel(index, magnified, largest_, levels_ - 1, level, lanes);
  }

  // What ChooseLanes answers for one lambda.
  void ChooseOne(float lambda, int& level, int& linear) const {
    if (!needLod_) {
      level = largest_;
      linear = magLinear_;
      return;
    }
    const bool magnified = lambda <= 0;
    linear = magnified ? magLinear_ : minLinear_;
    if (s_.mipFilter == D3DTFP_NONE || levels_ == 1 || magnified)
      level = largest_;
    else
      level = std::clamp(TexelIndex(lambda + 0.5f), largest_, levels_ - 1);
  }

  // Whether every live lane of a span makes one choice, as ChooseLanes
  // would answer it, and which; proved from the bounds of rho^2 over those
  // lanes, with two log2 a span instead of one a pixel. log2f is within a
  // unit or so in the last place of log2, and a log2 of a float is below
  // 150 in size, so over [lo, hi] it stays inside [log2f(lo) - margin,
  // log2f(hi) + margin]; the choice only grows with log2 rho^2, so when
  // both ends of that range make one choice, every lane makes it. False
  // when the ends differ, or a live lane's rho^2 is not above 0.
  bool ShareChoice(const float* rho2, float bias, const uint32_t* live, int count, int& level, int& linear) const {
    if (!needLod_) {
      ChooseOne(0.0f, level, linear);
      return true;
    }
    constexpr float kLog2Margin = 1.0f / 4096;  // 16 units in the last place of a log2 below 256
    float lo, hi;
    if (!LiveRho2Bounds(rho2, live, Lanes(count), lo, hi)) return false;
    int highLevel, highLinear;
    ChooseOne(LambdaOfLog2(std::log2(lo) - kLog2Margin, bias), level, linear);
    ChooseOne(LambdaOfLog2(std::log2(hi) + kLog2Margin, bias), highLevel, highLinear);
    return level == highLevel && linear == highLinear;
  }

  Choice operator()(float lambda) const {
    if (!needLod_ || lambda <= 0) return Choice{magLinear_, largest_, largest_, 0.0f};
    if (s_.mipFilter == D3DTFP_NONE || levels_ == 1) return Choice{minLinear_, largest_, largest_, 0.0f};
    if (s_.mipFilter == D3DTFP_POINT) {
      const int level = std::clamp(TexelIndex(lambda + 0.5f), largest_, levels_ - 1);
      return Choice{minLinear_, level, level, 0.0f};
    }
    const int index = TexelIndex(lambda);
    const float floorLambda = static_cast<float>(index);
    const int level0 = std::clamp(index, largest_, levels_ - 1);
    const int level1 = std::clamp(level0 + 1, largest_, levels_ - 1);
    return Choice{minLinear_, level0, level1, level0 == level1 ? 0.0f : lambda - floorLambda};
  }

 private:
  const SamplerState& s_;
  const int levels_;
  const int largest_;
  const bool magLinear_, minLinear_, needLod_;
};

// The bilinear filter of one channel of a layout over four raw texels.
template <uint32_t kMask, int kShift>
inline float BilinearChannel(float scale, uint32_t r00, uint32_t r10, uint32_t r01, uint32_t r11, float fx,
                             float fy) {
  const float t00 = static_cast<float>(static_cast<int32_t>((r00 & kMask) >> kShift)) * scale;
  const float t10 = static_cast<float>(static_cast<int32_t>((r10 & kMask) >> kShift)) * scale;
  const float t01 = static_cast<float>(static_cast<int32_t>((r01 & kMask) >> kShift)) * scale;
  const float t11 = static_cast<float>(static_cast<int32_t>((r11 & kMask) >> kShift)) * scale;
  const float top = t00 + (t10 - t00) * fx;
  const float bottom = t01 + (t11 - t01) * fx;
  return top + (bottom - top) * fy;
}

// red, green, blue and alpha = the footprint decoded and filtered, every
// channel in one pass over the lanes, so that each lane's texels and
// weights are read once.
template <class Decoder>
inline void BilinearLanes(const uint32_t* SOFT_RESTRICT r00, const uint32_t* SOFT_RESTRICT r10,
                          const uint32_t* SOFT_RESTRICT r01, const uint32_t* SOFT_RESTRICT r11,
                          const float* SOFT_RESTRICT fx, const float* SOFT_RESTRICT fy, float* SOFT_RESTRICT red,
                          float* SOFT_RESTRICT green, float* SOFT_RESTRICT blue, float* SOFT_RESTRICT alpha,
                          int lanes) {
  constexpr Bits r = Decoder::kChannels[0], g = Decoder::kChannels[1], b = Decoder::kChannels[2],
                 a = Decoder::kChannels[3];
  static_assert(r.mask != 0 && g.mask != 0 && b.mask != 0);
  SOFT_FOR_LANES(i, lanes) {
    red[i] = BilinearChannel<r.mask, r.shift>(r.scale, r00[i], r10[i], r01[i], r11[i], fx[i], fy[i]);
    green[i] = BilinearChannel<g.mask, g.shift>(g.scale, r00[i], r10[i], r01[i], r11[i], fx[i], fy[i]);
    blue[i] = BilinearChannel<b.mask, b.shift>(b.scale, r00[i], r10[i], r01[i], r11[i], fx[i], fy[i]);
    if constexpr (a.mask == 0)
      alpha[i] = 1.0f;
    else
      alpha[i] = BilinearChannel<a.mask, a.shift>(a.scale, r00[i], r10[i], r01[i], r11[i], fx[i], fy[i]);
  }
}

template <class Decoder>
void Resolve(const Footprint& f, float out[4][kSpanMax], int lanes) {
  BilinearLanes<Decoder>(f.raw[0], f.raw[1], f.raw[2], f.raw[3], f.fx, f.fy, out[0], out[1], out[2], out[3], lanes);
}

// out += (next - out) * blend where blend > 0, lane by lane.
inline void BlendLevels(const float* SOFT_RESTRICT next, const float* SOFT_RESTRICT blend, float* SOFT_RESTRICT out,
                        int lanes) {
  SOFT_FOR_LANES(i, lanes) {
    const float v = out[i] + (next[i] - out[i]) * blend[i];
    out[i] = blend[i] > 0 ? v : out[i];
  }
}

// With a colour key that discards: a lane whose nearest texel of its
// footprint (of the first level it samples) matches the key is discarded,
// as Sampler::Point and Sampler::Linear decide it; the texels filter as
// without a key.
void DiscardKeyedLanes(const Footprint& f, const BoundTexture& t, Span& span) {
  for (int i = 0; i < span.count; ++i) {
    const int nearest = (f.fy[i] >= 0.5f ? 2 : 0) + (f.fx[i] >= 0.5f ? 1 : 0);
    const uint32_t bits = f.raw[nearest][i] & t.keyMask;
    if (bits >= t.keyLow && bits <= t.keyHigh) span.live[i] = 0;
  }
}

// A fixed layout without border and without a colour key that blends: each
// lane's texels are gathered raw, then decoded and filtered lane by lane.
template <class Decoder, Addressing kAddressing>
void SampleLanes(const Sampler<Decoder, kAddressing>& sampler, const Chooser& choose, SpanDetail& detail,
                 const BoundTexture& t, Span& span) {
  const int n = span.count, lanes = Lanes(n);
  Footprint f;
  // Most spans sample one level with one filter throughout.
  if (!choose.blendsLevels()) {
    if (!AnyLive(span.live, lanes)) return;
    int sharedLevel, sharedLinear;
    bool shared = choose.ShareChoice(detail.rho2(), detail.bias(), span.live, n, sharedLevel, sharedLinear);
    if (!shared) {
      // Near a change of level: each lane's own lambda.
      int level[kSpanMax], linear[kSpanMax];
      choose.ChooseLanes(detail.Lambda(), level, linear, lanes);
      int first = 0;
      while (!span.live[first]) ++first;
      sharedLevel = level[first];
      sharedLinear = linear[first];
      int differs = 0;
      for (int i = 0; i < n; ++i)
        differs |=
            static_cast<int>(span.live[i]) & static_cast<int>(level[i] != sharedLevel || linear[i] != sharedLinear);
      shared = differs == 0;
    }
    if (shared) {
      sampler.GatherLanes(sharedLinear != 0, sharedLevel, span.u, span.v, f, lanes);
      Resolve<Decoder>(f, span.texel, lanes);
      if (t.keyed) DiscardKeyedLanes(f, t, span);
      return;
    }
  }
  const float* lambda = choose.needLod() ? detail.Lambda() : nullptr;
  int next[kSpanMax];
  float blend[kSpanMax];
  bool linear[kSpanMax];
  bool blends = false;
  for (int i = 0; i < lanes; ++i) {
    blend[i] = 0.0f;
    if (i >= n || !span.live[i]) {
      f.raw[0][i] = f.raw[1][i] = f.raw[2][i] = f.raw[3][i] = 0;
      f.fx[i] = f.fy[i] = 0.0f;
      continue;
    }
    const Choice c = choose(choose.needLod() ? lambda[i] : 0.0f);
    sampler.Gather(c.linear, c.level, span.u[i], span.v[i], f, i);
    linear[i] = c.linear;
    next[i] = c.next;
    blend[i] = c.blend;
    blends = blends || c.blend > 0;
  }
  Resolve<Decoder>(f, span.texel, lanes);
  if (t.keyed) DiscardKeyedLanes(f, t, span);
  if (!blends) return;
  for (int i = 0; i < lanes; ++i) {
    if (blend[i] > 0) {
      sampler.Gather(linear[i], next[i], span.u[i], span.v[i], f, i);
    } else {
      f.raw[0][i] = f.raw[1][i] = f.raw[2][i] = f.raw[3][i] = 0;
      f.fx[i] = f.fy[i] = 0.0f;
    }
  }
  float toward[4][kSpanMax];
  Resolve<Decoder>(f, toward, lanes);
  for (int c = 0; c < 4; ++c) BlendLevels(toward[c], blend, span.texel[c], lanes);
}

template <class Decoder, Addressing kAddressing>
void SampleWith(const SamplerState& s, const BoundTexture& t, Span& span) {
  const Sampler<Decoder, kAddressing> sampler(s, t, DecoderFor<Decoder>(t));
  const Chooser choose(s, t);
  SpanDetail detail(s, t, span, choose.needLod());
  if constexpr (Decoder::kLanes) {
    if ((!t.keyed || t.killOnKey) && s.addressU != D3DTADDRESS_BORDER && s.addressV != D3DTADDRESS_BORDER) {
      SampleLanes(sampler, choose, detail, t, span);
      return;
    }
  }
  const float* lambda = choose.needLod() ? detail.Lambda() : nullptr;
  for (int i = 0; i < span.count; ++i) {
    if (!span.live[i]) continue;
    const float u = span.u[i], v = span.v[i];
    const Choice c = choose(choose.needLod() ? lambda[i] : 0.0f);
    bool keyed = false;
    Texel texel = sampler.Filtered(c.linear, c.level, u, v, keyed);
    if (c.blend > 0) {
      bool keyed1 = false;
      const Texel next = sampler.Filtered(c.linear, c.next, u, v, keyed1);
      for (int k = 0; k < 4; ++k) texel.c[k] += (next.c[k] - texel.c[k]) * c.blend;
    }
    if (keyed && t.killOnKey) span.live[i] = 0;
    for (int k = 0; k < 4; ++k) span.texel[k][i] = texel.c[k];
  }
}

template <class Decoder>
SampleFunction WithAddressing(Addressing addressing) {
  switch (addressing) {
    case Addressing::kWrapByMask: return &SampleWith<Decoder, Addressing::kWrapByMask>;
    case Addressing::kMirrorByMask: return &SampleWith<Decoder, Addressing::kMirrorByMask>;
    case Addressing::kClamp: return &SampleWith<Decoder, Addressing::kClamp>;
    default: return &SampleWith<Decoder, Addressing::kByModes>;
  }
}

// The sampler for a texture's texel layout and addressing, chosen once per draw.
SampleFunction ChooseSampler(const SamplerState& state, const TextureView& view, const ColorFormat& f) {
  // Mirroring by a mask takes a period of twice the side.
  bool powersOfTwo = true;
  for (int level = 0; level < view.levelCount && powersOfTwo; ++level) {
    const DWORD w = view.levels[level].width, h = view.levels[level].height;
    powersOfTwo = w != 0 && h != 0 && (w & (w - 1)) == 0 && (h & (h - 1)) == 0 && w <= 0x20000000 && h <= 0x20000000;
  }
  auto both = [&](DWORD mode) { return state.addressU == mode && state.addressV == mode; };
  Addressing addressing = Addressing::kByModes;
  if (both(D3DTADDRESS_WRAP) && powersOfTwo)
    addressing = Addressing::kWrapByMask;
  else if (both(D3DTADDRESS_MIRROR) && powersOfTwo)
    addressing = Addressing::kMirrorByMask;
  else if (both(D3DTADDRESS_CLAMP))
    addressing = Addressing::kClamp;
  auto masks = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return !f.paletteIndexed && f.channel[0].mask == r && f.channel[1].mask == g && f.channel[2].mask == b &&
           f.channel[3].mask == a;
  };
  if (f.bytes == 2 && masks(0xF800, 0x07E0, 0x001F, 0)) return WithAddressing<Rgb565>(addressing);
  if (f.bytes == 4 && masks(0xFF0000, 0xFF00, 0xFF, 0)) return WithAddressing<Xrgb8888>(addressing);
  if (f.bytes == 4 && masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)) return WithAddressing<Argb8888>(addressing);
  if (f.bytes == 2 && masks(0x0F00, 0x00F0, 0x000F, 0xF000)) return WithAddressing<Argb4444>(addressing);
  return WithAddressing<ByMasks>(addressing);
}

}  // namespace

void DeriveTexture(const DrawState& state, SamplerState& t) {
  t.magFilter = state.textureStageState(0, D3DTSS_MAGFILTER);
  t.minFilter = state.textureStageState(0, D3DTSS_MINFILTER);
  t.mipFilter = state.textureStageState(0, D3DTSS_MIPFILTER);
  t.addressU = state.textureStageState(0, D3DTSS_ADDRESSU);
  t.addressV = state.textureStageState(0, D3DTSS_ADDRESSV);
  const DWORD border = state.textureStageState(0, D3DTSS_BORDERCOLOR);
  t.border[0] = ((border >> 16) & 0xFF) / 255.0f;
  t.border[1] = ((border >> 8) & 0xFF) / 255.0f;
  t.border[2] = (border & 0xFF) / 255.0f;
  t.border[3] = (border >> 24) / 255.0f;
  t.lodBias = std::bit_cast<float>(state.textureStageState(0, D3DTSS_MIPMAPLODBIAS));
  t.largestLevel = static_cast<int>(std::min<DWORD>(state.textureStageState(0, D3DTSS_MAXMIPLEVEL), 64));
  t.colorKey = state.renderState(D3DRENDERSTATE_COLORKEYENABLE) != FALSE;
  t.colorKeyBlend = state.renderState(D3DRENDERSTATE_COLORKEYBLENDENABLE) != FALSE;
}

BoundTexture BindTexture(const SamplerState& state, const TextureView* view) {
  BoundTexture b;
  if (view == nullptr || view->levelCount <= 0) return b;
  b.view = view;
  b.format = DescribeColorFormat(view->format);
  b.keyed = state.colorKey && view->hasColorKey;
  b.killOnKey = !state.colorKeyBlend;
  if (b.format.paletteIndexed) {
    b.keyMask = 0xFF;
  } else {
    for (const Channel& c : b.format.channel) b.keyMask |= c.mask;
  }
  b.keyLow = view->colorKeyLow & b.keyMask;
  b.keyHigh = std::max(view->colorKeyHigh & b.keyMask, b.keyLow);
  b.sample = ChooseSampler(state, *view, b.format);
  return b;
}

void SampleSpan(const SamplerState& s, const BoundTexture& t, Span& span) {
  if (t.view == nullptr) {
    FillWithoutTexture(span);
    return;
  }
  t.sample(s, t, span);
}

}  // namespace soft::render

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
#include "platform/soft/render/texture.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace soft::render {
namespace {

struct Texel {
  float c[4];
};

// The index of texel i of a level of `size` texels under an address mode,
// or -1 for the border.
inline int Address(DWORD mode, int i, int size) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      const int period = 2 * size;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return i < 0 ? 0 : (i >= size ? size - 1 : i);
    case D3DTADDRESS_BORDER: return (i < 0 || i >= size) ? -1 : i;
    default: {  // D3DTADDRESS_WRAP
      int m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

// floor(value) as a texel index, kept far inside int so that huge or
// invalid coordinates stay defined.
inline int TexelIndex(float value) {
  constexpr float kLimit = 16777216.0f;
  if (!(value > -kLimit)) value = -kLimit;
  if (!(value < kLimit)) value = kLimit;
  return static_cast<int>(std::floor(value));
}

class Sampler {
 public:
  Sampler(const TextureState& state, const BoundTexture& texture) : s_(state), t_(texture) {}

  // The texel at (x, y) of a level, addressed; keyed says whether it
  // matched the colour key.
  Texel Fetch(int level, int x, int y, bool& keyed) const {
    const TextureLevelView& l = t_.view->levels[level];
    return FetchAddressed(l, Address(s_.addressU, x, static_cast<int>(l.width)),
                          Address(s_.addressV, y, static_cast<int>(l.height)), keyed);
  }

  // The texel at an addressed place; -1 is the border.
  Texel FetchAddressed(const TextureLevelView& l, int ax, int ay, bool& keyed) const {
    keyed = false;
    if (ax < 0 || ay < 0) return Texel{{s_.border[0], s_.border[1], s_.border[2], s_.border[3]}};
    const ColorFormat& f = t_.format;
    const uint32_t raw = LoadPixel(l.memory + static_cast<std::ptrdiff_t>(ay) * l.pitch + ax * f.bytes, f.bytes);
    if (t_.keyed) {
      const uint32_t bits = raw & t_.keyMask;
      keyed = bits >= t_.keyLow && bits <= t_.keyHigh;
      if (keyed && !t_.killOnKey) return Texel{{0, 0, 0, 0}};
    }
    if (f.paletteIndexed) {
      const uint32_t argb = t_.view->palette != nullptr ? t_.view->palette[raw & 0xFF] : 0xFF000000u;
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
    const int ax0 = Address(s_.addressU, x0, w), ax1 = Address(s_.addressU, x0 + 1, w);
    const int ay0 = Address(s_.addressV, y0, h), ay1 = Address(s_.addressV, y0 + 1, h);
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

 private:
  const TextureState& s_;
  const BoundTexture& t_;
};

void FillWhite(Span& span) {
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < span.count; ++i) span.texel[c][i] = 1.0f;
}

// lambda of each pixel from the texture-coordinate planes.
void LevelOfDetail(const Span& span, float width, float height, float bias, float out[kSpanMax]) {
  const PrimitivePlanes& p = *span.planes;
  const Plane& pu = p.v[kTexU];
  const Plane& pv = p.v[kTexV];
  for (int i = 0; i < span.count; ++i) {
    float dudx = pu.dx, dudy = pu.dy, dvdx = pv.dx, dvdy = pv.dy;
    if (p.perspective) {
      // u = U / Q: du/dx = (dU/dx - u dQ/dx) / Q, with 1 / Q = w.
      const float w = span.w[i];
      dudx = (pu.dx - span.u[i] * p.rhw.dx) * w;
      dudy = (pu.dy - span.u[i] * p.rhw.dy) * w;
      dvdx = (pv.dx - span.v[i] * p.rhw.dx) * w;
      dvdy = (pv.dy - span.v[i] * p.rhw.dy) * w;
    }
    const float ax = dudx * width, bx = dvdx * height, ay = dudy * width, by = dvdy * height;
    const float rho2 = std::max(ax * ax + bx * bx, ay * ay + by * by);
    out[i] = rho2 > 0 ? 0.5f * std::log2(rho2) + bias : -1000.0f;
  }
}

}  // namespace

void DeriveTexture(const DeviceState& state, TextureState& t) {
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

BoundTexture BindTexture(const TextureState& state, const TextureView* view) {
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
  return b;
}

void SampleSpan(const TextureState& s, const BoundTexture& t, Span& span) {
  if (t.view == nullptr) {
    FillWhite(span);
    return;
  }
  const Sampler sampler(s, t);
  const int levels = t.view->levelCount;
  const int largest = std::min(s.largestLevel, levels - 1);
  const bool magLinear = s.magFilter != D3DTFG_POINT;
  const bool minLinear = s.minFilter != D3DTFN_POINT;
  const bool needLod = magLinear != minLinear || (s.mipFilter != D3DTFP_NONE && levels > 1);
  float lambda[kSpanMax];
  if (needLod)
    LevelOfDetail(span, static_cast<float>(t.view->levels[0].width), static_cast<float>(t.view->levels[0].height),
                  s.lodBias, lambda);
  for (int i = 0; i < span.count; ++i) {
    if (!span.live[i]) continue;
    const float u = span.u[i], v = span.v[i];
    bool keyed = false;
    Texel texel;
    if (!needLod) {
      texel = sampler.Filtered(magLinear, largest, u, v, keyed);
    } else if (lambda[i] <= 0) {
      texel = sampler.Filtered(magLinear, largest, u, v, keyed);
    } else if (s.mipFilter == D3DTFP_NONE || levels == 1) {
      texel = sampler.Filtered(minLinear, largest, u, v, keyed);
    } else if (s.mipFilter == D3DTFP_POINT) {
      const int level = std::clamp(TexelIndex(lambda[i] + 0.5f), largest, levels - 1);
      texel = sampler.Filtered(minLinear, level, u, v, keyed);
    } else {
      const float floorLambda = std::floor(lambda[i]);
      const int level0 = std::clamp(TexelIndex(lambda[i]), largest, levels - 1);
      const int level1 = std::clamp(level0 + 1, largest, levels - 1);
      const float f = level0 == level1 ? 0.0f : lambda[i] - floorLambda;
      texel = sampler.Filtered(minLinear, level0, u, v, keyed);
      if (f > 0) {
        bool keyed1 = false;
        const Texel next = sampler.Filtered(minLinear, level1, u, v, keyed1);
        for (int c = 0; c < 4; ++c) texel.c[c] += (next.c[c] - texel.c[c]) * f;
      }
    }
    if (keyed && t.killOnKey) span.live[i] = 0;
    for (int c = 0; c < 4; ++c) span.texel[c][i] = texel.c[c];
  }
}

}  // namespace soft::render

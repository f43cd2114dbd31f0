#include "platform/soft/render/blend.h"

namespace soft::render {
namespace {

// f = g(src, dst, ...) lane by lane, for one channel's factor.
template <class G>
inline void Make(const float* SOFT_RESTRICT a, const float* SOFT_RESTRICT b, float* SOFT_RESTRICT f, int n, G g) {
  SOFT_FOR_LANES(i, n) f[i] = g(a[i], b[i]);
}

// The factor arrays of one blend factor for the four channels.
void Factor(DWORD factor, const float src[4][kSpanMax], const float dst[4][kSpanMax], int n,
            float out[4][kSpanMax]) {
  for (int c = 0; c < 4; ++c) {
    float* f = out[c];
    switch (factor) {
      case D3DBLEND_ZERO: FillLanes(0, f, n); break;
      case D3DBLEND_SRCCOLOR: CopyLanes(src[c], f, n); break;
      case D3DBLEND_INVSRCCOLOR: Make(src[c], src[c], f, n, [](float s, float) { return 1 - s; }); break;
      case D3DBLEND_SRCALPHA: CopyLanes(src[3], f, n); break;
      case D3DBLEND_INVSRCALPHA: Make(src[3], src[3], f, n, [](float s, float) { return 1 - s; }); break;
      case D3DBLEND_DESTALPHA: CopyLanes(dst[3], f, n); break;
      case D3DBLEND_INVDESTALPHA: Make(dst[3], dst[3], f, n, [](float d, float) { return 1 - d; }); break;
      case D3DBLEND_DESTCOLOR: CopyLanes(dst[c], f, n); break;
      case D3DBLEND_INVDESTCOLOR: Make(dst[c], dst[c], f, n, [](float d, float) { return 1 - d; }); break;
      case D3DBLEND_SRCALPHASAT:
        // Alpha's own factor is 1; the colours take min(source alpha, 1 - destination alpha), so
        // 0.75 over 0.5 gives 0.5.
        if (c == 3)
          FillLanes(1, f, n);
        else
          Make(src[3], dst[3], f, n, [](float s, float d) {
            const float limit = 1 - d;
            return s < limit ? s : limit;
          });
        break;
      default: FillLanes(1, f, n); break;  // D3DBLEND_ONE
    }
  }
}

// color = min(source * sf + destination * df, 1).
inline void Combine(const float* SOFT_RESTRICT source, const float* SOFT_RESTRICT sf,
                    const float* SOFT_RESTRICT destination, const float* SOFT_RESTRICT df, float* SOFT_RESTRICT color,
                    int n) {
  SOFT_FOR_LANES(i, n) {
    const float v = source[i] * sf[i] + destination[i] * df[i];
    // Only the top is clamped, as the sum can't go below 0 while colours and factors aren't
    // negative.
    color[i] = v > 1 ? 1.0f : v;
  }
}

}  // namespace

void DeriveBlend(const DrawState& state, BlendState& b) {
  b.enabled = state.renderState(D3DRENDERSTATE_ALPHABLENDENABLE) != FALSE;
  b.source = state.renderState(D3DRENDERSTATE_SRCBLEND);
  b.destination = state.renderState(D3DRENDERSTATE_DESTBLEND);
  if (b.source == D3DBLEND_BOTHSRCALPHA) {
    b.source = D3DBLEND_SRCALPHA;
    b.destination = D3DBLEND_INVSRCALPHA;
  } else if (b.source == D3DBLEND_BOTHINVSRCALPHA) {
    b.source = D3DBLEND_INVSRCALPHA;
    b.destination = D3DBLEND_SRCALPHA;
  }
}

void BlendSpan(const BlendState& state, const float destination[4][kSpanMax], Span& span) {
  const int n = Lanes(span.count);
  float source[4][kSpanMax];
  // The source is clamped into its own arrays, so writing span.color below can't disturb a factor
  // or a channel still to be read.
  for (int c = 0; c < 4; ++c) ClampLanes(span.color[c], source[c], n);
  float sf[4][kSpanMax], df[4][kSpanMax];
  Factor(state.source, source, destination, n, sf);
  Factor(state.destination, source, destination, n, df);
  // With SRCALPHA and INVSRCALPHA, source 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
  for (int c = 0; c < 4; ++c) Combine(source[c], sf[c], destination[c], df[c], span.color[c], n);
}

}  // namespace soft::render

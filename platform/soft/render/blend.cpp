#include "platform/soft/render/blend.h"

namespace soft::render {
namespace {

// The factor arrays of one blend factor for the four channels.
void Factor(DWORD factor, const float src[4][kSpanMax], const float dst[4][kSpanMax], int n,
            float out[4][kSpanMax]) {
  for (int c = 0; c < 4; ++c) {
    float* f = out[c];
    switch (factor) {
      case D3DBLEND_ZERO: for (int i = 0; i < n; ++i) f[i] = 0; break;
      case D3DBLEND_SRCCOLOR: for (int i = 0; i < n; ++i) f[i] = src[c][i]; break;
      case D3DBLEND_INVSRCCOLOR: for (int i = 0; i < n; ++i) f[i] = 1 - src[c][i]; break;
      case D3DBLEND_SRCALPHA: for (int i = 0; i < n; ++i) f[i] = src[3][i]; break;
      case D3DBLEND_INVSRCALPHA: for (int i = 0; i < n; ++i) f[i] = 1 - src[3][i]; break;
      case D3DBLEND_DESTALPHA: for (int i = 0; i < n; ++i) f[i] = dst[3][i]; break;
      case D3DBLEND_INVDESTALPHA: for (int i = 0; i < n; ++i) f[i] = 1 - dst[3][i]; break;
      case D3DBLEND_DESTCOLOR: for (int i = 0; i < n; ++i) f[i] = dst[c][i]; break;
      case D3DBLEND_INVDESTCOLOR: for (int i = 0; i < n; ++i) f[i] = 1 - dst[c][i]; break;
      case D3DBLEND_SRCALPHASAT:
        for (int i = 0; i < n; ++i) {
          const float limit = 1 - dst[3][i];
          f[i] = c == 3 ? 1.0f : (src[3][i] < limit ? src[3][i] : limit);
        }
        break;
      default: for (int i = 0; i < n; ++i) f[i] = 1; break;  // D3DBLEND_ONE
    }
  }
}

}  // namespace

void DeriveBlend(const DeviceState& state, BlendState& b) {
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
  const int n = span.count;
  float source[4][kSpanMax];
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < n; ++i) {
      const float v = span.color[c][i];
      source[c][i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
    }
  float sf[4][kSpanMax], df[4][kSpanMax];
  Factor(state.source, source, destination, n, sf);
  Factor(state.destination, source, destination, n, df);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < n; ++i) {
      const float v = source[c][i] * sf[c][i] + destination[c][i] * df[c][i];
      span.color[c][i] = v > 1 ? 1.0f : v;
    }
}

}  // namespace soft::render

#include "platform/soft/render/fog.h"

#include <cmath>

namespace soft::render {

void DeriveFog(const DrawState& state, PixelFogState& f) {
  f.enabled = state.renderState(D3DRENDERSTATE_FOGENABLE) != FALSE;
  f.tableMode = state.renderState(D3DRENDERSTATE_FOGTABLEMODE);
  f.table = f.tableMode != D3DFOG_NONE;
  f.useW = state.transform(D3DTRANSFORMSTATE_PROJECTION)._34 != 0.0f;
  f.start = state.renderStateFloat(D3DRENDERSTATE_FOGSTART);
  f.end = state.renderStateFloat(D3DRENDERSTATE_FOGEND);
  f.density = state.renderStateFloat(D3DRENDERSTATE_FOGDENSITY);
  const DWORD color = state.renderState(D3DRENDERSTATE_FOGCOLOR);
  f.color[0] = ((color >> 16) & 0xFF) / 255.0f;
  f.color[1] = ((color >> 8) & 0xFF) / 255.0f;
  f.color[2] = (color & 0xFF) / 255.0f;
}

namespace {

// TableFog for one mode, known when compiling.
template <DWORD kMode>
inline float TableFogOf(const PixelFogState& f, float d) {
  float value;
  if constexpr (kMode == D3DFOG_LINEAR) {
    if (f.end == f.start) return d < f.end ? 1.0f : 0.0f;
    value = (f.end - d) / (f.end - f.start);
  } else if constexpr (kMode == D3DFOG_EXP) {
    value = std::exp(-f.density * d);
  } else if constexpr (kMode == D3DFOG_EXP2) {
    value = std::exp(-(f.density * d) * (f.density * d));
  } else {
    return 1.0f;
  }
  return value < 0 ? 0.0f : (value > 1 ? 1.0f : value);
}

template <DWORD kMode>
inline void TableFogLanes(const PixelFogState& f, const float* distance, float* factor, int n) {
  for (int i = 0; i < n; ++i) factor[i] = TableFogOf<kMode>(f, distance[i]);
}

}  // namespace

float TableFog(const PixelFogState& f, float d) {
  switch (f.tableMode) {
    case D3DFOG_LINEAR: return TableFogOf<D3DFOG_LINEAR>(f, d);
    case D3DFOG_EXP: return TableFogOf<D3DFOG_EXP>(f, d);
    case D3DFOG_EXP2: return TableFogOf<D3DFOG_EXP2>(f, d);
    default: return 1.0f;
  }
}

namespace {

// factor = clamp((end - distance) * scale), linear table fog.
inline void LinearFog(const float* SOFT_RESTRICT distance, float end, float scale, float* SOFT_RESTRICT factor,
                      int lanes) {
  SOFT_FOR_LANES(i, lanes) {
    const float v = (end - distance[i]) * scale;
    factor[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
  }
}

// color = f * color + (1 - f) * fog colour, red, green and blue in one
// pass over the lanes.
inline void Mix(const float* SOFT_RESTRICT factor, const float fogColor[3], float* SOFT_RESTRICT red,
                float* SOFT_RESTRICT green, float* SOFT_RESTRICT blue, int lanes) {
  const float fogRed = fogColor[0], fogGreen = fogColor[1], fogBlue = fogColor[2];
  SOFT_FOR_LANES(i, lanes) {
    const float f = factor[i];
    red[i] = f * red[i] + (1 - f) * fogRed;
    green[i] = f * green[i] + (1 - f) * fogGreen;
    blue[i] = f * blue[i] + (1 - f) * fogBlue;
  }
}

}  // namespace

void FogSpan(const PixelFogState& state, Span& span) {
  const int n = span.count, lanes = Lanes(n);
  float factor[kSpanMax];
  if (state.table) {
    const float* distance = state.useW ? span.w : span.z;
    if (state.tableMode == D3DFOG_LINEAR && state.end != state.start) {
      LinearFog(distance, state.end, 1.0f / (state.end - state.start), factor, lanes);
    } else {
      // The mode chosen once for the span.
      switch (state.tableMode) {
        case D3DFOG_LINEAR: TableFogLanes<D3DFOG_LINEAR>(state, distance, factor, n); break;  // start == end
        case D3DFOG_EXP: TableFogLanes<D3DFOG_EXP>(state, distance, factor, n); break;
        case D3DFOG_EXP2: TableFogLanes<D3DFOG_EXP2>(state, distance, factor, n); break;
        default: TableFogLanes<D3DFOG_NONE>(state, distance, factor, n); break;
      }
      for (int i = n; i < lanes; ++i) factor[i] = 1.0f;
    }
  } else {
    ClampLanes(span.fog, factor, lanes);
  }
  Mix(factor, state.color, span.color[0], span.color[1], span.color[2], lanes);
}

}  // namespace soft::render

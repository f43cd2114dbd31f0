#include "platform/soft/render/fog.h"

#include <cmath>

namespace soft::render {

void DeriveFog(const DeviceState& state, FogState& f) {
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

float TableFog(const FogState& f, float d) {
  float value;
  switch (f.tableMode) {
    case D3DFOG_LINEAR:
      if (f.end == f.start) return d < f.end ? 1.0f : 0.0f;
      value = (f.end - d) / (f.end - f.start);
      break;
    case D3DFOG_EXP: value = std::exp(-f.density * d); break;
    case D3DFOG_EXP2: value = std::exp(-(f.density * d) * (f.density * d)); break;
    default: return 1.0f;
  }
  return value < 0 ? 0.0f : (value > 1 ? 1.0f : value);
}

void FogSpan(const FogState& state, Span& span) {
  const int n = span.count;
  float factor[kSpanMax];
  if (state.table) {
    const float* distance = state.useW ? span.w : span.z;
    if (state.tableMode == D3DFOG_LINEAR && state.end != state.start) {
      const float scale = 1.0f / (state.end - state.start);
      for (int i = 0; i < n; ++i) {
        const float v = (state.end - distance[i]) * scale;
        factor[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
      }
    } else {
      for (int i = 0; i < n; ++i) factor[i] = TableFog(state, distance[i]);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const float v = span.fog[i];
      factor[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
    }
  }
  for (int c = 0; c < 3; ++c) {
    const float fogColor = state.color[c];
    for (int i = 0; i < n; ++i) span.color[c][i] = factor[i] * span.color[c][i] + (1 - factor[i]) * fogColor;
  }
}

}  // namespace soft::render

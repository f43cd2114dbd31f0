// The fog stage: colour = f * colour + (1 - f) * fog colour, with f from
// the vertices (vertex fog, or the specular alpha of pre-lit vertices) or
// per pixel from the depth (table fog: linear, exponential, squared
// exponential).
#pragma once

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/span.h"

namespace soft::render {

// What the fog stage derives to fog each pixel.
struct PixelFogState {
  bool enabled = false;
  bool table = false;  // per pixel; otherwise span.fog holds f
  DWORD tableMode = D3DFOG_NONE;
  // Table fog takes the eye distance w when the projection is a
  // perspective one (its _34 is not 0) and the depth z otherwise.
  bool useW = false;
  float start = 0, end = 1, density = 1;
  float color[3] = {0, 0, 0};
};

// Reads the fog states and the projection.
void DeriveFog(const DrawState& state, PixelFogState& fog);

// The table fog factor of a distance, clamped to [0, 1].
float TableFog(const PixelFogState& fog, float distance);

// Fogs span.color's red, green and blue (span.w must hold w for table fog
// with useW).
void FogSpan(const PixelFogState& state, Span& span);

}  // namespace soft::render

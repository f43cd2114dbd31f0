// The engine's colours as Direct3D colour values.
#pragma once

#include "platform/platform.h"

// Red, green and blue as given, without clamping; alpha 1.
inline D3DCOLORVALUE Opaque(const float (&rgb)[3]) {
  D3DCOLORVALUE colour{};
  colour.r = rgb[0];
  colour.g = rgb[1];
  colour.b = rgb[2];
  colour.a = 1.0f;
  return colour;
}

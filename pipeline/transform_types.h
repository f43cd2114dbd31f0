// The engine's matrix and viewport records.
#pragma once

#include <cstdint>

#include "support/matrix43.h"

// Which matrix SetMatrix and GetMatrix mean; any other value acts as World.
enum class MatrixTarget : int32_t {
  Local = 0,
  World = 1,
  View = 2,
};

// Note that y comes before x.
struct ViewportDesc {
  uint32_t y;
  uint32_t x;
  uint32_t width;
  uint32_t height;
  float reserved[4];   // stored and returned, never read
  float minZ;
  float maxZ;
  float nearPlane;
  float farPlane;
};

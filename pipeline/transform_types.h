// The engine's matrix and viewport records.
#pragma once

#include <cstdint>

// Four rows of three: the images of the x, y and z axes, then the
// translation. Points are row vectors.
struct Matrix43 {
  float m[12];
};

inline constexpr Matrix43 kIdentity43{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};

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

// The engine's primitive types.
#pragma once

#include <cstdint>

enum class PrimitiveType : int32_t {
  TriangleList = 0,
  TriangleStrip = 1,
  TriangleFan = 2,
  PointList = 3,
  LineList = 4,
  LineStrip = 5,
};

// The engine's render-state enumerations and the records of the render-state
// cache and fog. Every enumeration is a 32-bit signed integer on the engine's
// side; the device caches whatever value the engine passes, also values that
// have no name here, and the mapping tables answer a default for those.
#pragma once

#include <cstdint>

enum class ShadeMode : int32_t {
  Flat = 0,
  Gouraud = 1,   // 2 and 3 also shade with Gouraud
};

enum class FillMode : int32_t {
  Point = 0,
  Wireframe = 1,
  Solid = 2,
};

enum class CullMode : int32_t {
  Clockwise = 0,
  CounterClockwise = 1,
  None = 2,
};

enum class TextureAddressMode : int32_t {
  Wrap = 0,
  Mirror = 1,
  Clamp = 2,
};

// The comparison of the stencil and alpha tests.
enum class CompareFunction : int32_t {
  Never = 0,
  Less = 1,
  Equal = 2,
  LessEqual = 3,
  Greater = 4,
  NotEqual = 5,
  GreaterEqual = 6,
  Always = 7,
};

// The depth test's own order of the same comparisons.
enum class ZCompare : int32_t {
  Never = 0,
  Always = 1,
  Less = 2,
  LessEqual = 3,
  Equal = 4,
  Greater = 5,
  GreaterEqual = 6,
  NotEqual = 7,
};

enum class StencilOperation : int32_t {
  Keep = 0,
  Zero = 1,
  Replace = 2,
  IncrementSaturate = 3,
  DecrementSaturate = 4,
  Invert = 5,
  Increment = 6,
  Decrement = 7,
};

enum class BlendMode : int32_t {
  Alpha = 0,      // source alpha over the destination
  Multiply = 1,   // the destination times the source colour
  Add = 2,
};

struct FogParameters {
  float start;
  float end;
  float red;
  float green;
  float blue;
};

// Note that the mask comes before the reference.
struct StencilParameters {
  CompareFunction function;
  uint32_t mask;
  uint32_t reference;
  StencilOperation failOperation;
  StencilOperation zFailOperation;
  StencilOperation passOperation;
};

// Engine records of the render-state cache and fog.
#pragma once

#include <cstdint>

struct FogParameters {
  float start;
  float end;
  float red;
  float green;
  float blue;
};

// Note that the mask comes before the reference.
struct StencilParameters {
  int32_t function;        // CompareFunction
  uint32_t mask;
  uint32_t reference;
  int32_t failOperation;   // StencilOperation
  int32_t zFailOperation;
  int32_t passOperation;
};

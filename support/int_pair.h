// Two 32-bit values: a screen position or a screen centre in pixels.
#pragma once

#include <cstdint>

struct IntPair {
  int32_t x = 0;
  int32_t y = 0;

  void Set(int32_t a, int32_t b) {
    x = a;
    y = b;
  }
};

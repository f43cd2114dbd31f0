#pragma once

#include <cstdint>

// Five words the device answers by value; always zero.
struct SurfaceInfo {
  uint32_t words[5];
};

#include "support/scalar_math.h"

#include <cstdint>

uint32_t FixedMul(uint32_t a, uint32_t b) { return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 16); }

uint32_t FixedDiv(uint32_t a, uint32_t b) {
  if (b == 0) return UINT32_MAX;
  // For a = 1 and b = 2 this gives 67108864.
  const uint64_t quotient = (static_cast<uint64_t>(a) << 27) / b;
  return quotient > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(quotient);
}

float ScaleRatio(float a, float b, float c) { return (b / c) * a; }

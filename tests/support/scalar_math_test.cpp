// Fixed-point products and quotients, and the float ratio.
#include "support/scalar_math.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Checks the fixed-point helpers against exact integers and ScaleRatio against floats. FixedMul
// keeps bits 16 to 47 of the 64-bit product: 3 * 2.5 is 0x00030000 * 0x00028000 >> 16 =
// 0x00078000, and 1 * 1 in the lowest bit shifts away to 0.
TEST(ScalarMathTest, FixedMulIsA16Dot16Product) {
  struct Case {
    uint32_t a, b, expected;
  };
  const Case cases[] = {
      {0x00010000, 0x00010000, 0x00010000},  // 1 * 1
      {0x00008000, 0x00020000, 0x00010000},  // 0.5 * 2
      {0x00030000, 0x00028000, 0x00078000},  // 3 * 2.5
      {0xFFFFFFFF, 0x00010000, 0xFFFFFFFF},  // the product needs 64 bits before the shift
      {0x00000001, 0x00000001, 0x00000000},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedMul(c.a, c.b), c.expected) << std::hex << c.a << " * " << c.b;
}

// The quotient is (a << 27) / b. It fits 32 bits only while a < 32 b: 31 << 27 is 0xF8000000, but
// 32 << 27 is 2^32 and saturates, as does a zero divisor.
TEST(ScalarMathTest, FixedDivShiftsBy27AndSaturatesWhatDoesNotFit) {
  struct Case {
    const char* name;
    uint32_t a, b, expected;
  };
  const Case cases[] = {
      {"one", 1, 1, 1u << 27},
      {"three halves", 3, 2, 3u << 26},
      {"the largest that fits", 31, 1, 31u << 27},
      {"a below 32 b", 0xFFFFFFFF, 0x08000000, 0xFFFFFFFF},
      {"a at 32 b saturates", 32, 1, 0xFFFFFFFF},
      {"far beyond saturates", 0xFFFFFFFF, 1, 0xFFFFFFFF},
      {"a zero divisor saturates", 5, 0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedDiv(c.a, c.b), c.expected) << c.name;
}

TEST(ScalarMathTest, ScaleRatioMultipliesByTheQuotient) {
  EXPECT_FLOAT_EQ(ScaleRatio(6.0f, 1.0f, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(ScaleRatio(-4.0f, 3.0f, 2.0f), -6.0f);
}

}  // namespace

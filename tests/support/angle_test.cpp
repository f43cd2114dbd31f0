// Angle wrapping into [-pi, pi].
#include "support/angle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

TEST(WrapAngleTest, BringsAnglesIntoMinusPiToPi) {
  struct Case {
    float angle;
    float expected;
  };
  const Case cases[] = {
      {3 * kPi / 2, -kPi / 2}, {-3 * kPi / 2, kPi / 2}, {7 * kPi / 2, -kPi / 2}, {-7 * kPi / 2, kPi / 2}, {2 * kPi, 0},
  };
  // A float turn of 2 pi, subtracted once or twice, leaves a few ulps of error.
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.angle), c.expected, 2e-6f) << c.angle;
}

TEST(WrapAngleTest, AnglesInsideComeBackUnchanged) {
  for (float angle : {kPi, -kPi, 0.0f, -0.0f, 1.0f, -3.0f}) EXPECT_EQ(WrapAngle(angle), angle) << angle;
  EXPECT_TRUE(std::signbit(WrapAngle(-0.0f)));
}

}  // namespace

/*
 * Reduces large angles by a remainder, then shifts by one turn if needed: 4.0 becomes about
 * -2.283.
 */
#include "support/angle.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kTwoPiDouble = 6.2831854820251465;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

float WrapAngle(float angle) {
  // NaN fails both comparisons and returns unchanged.
  if (!(angle > kPi || angle < -kPi)) return angle;
  if (std::fabs(angle) > kTwoPiDouble) angle = static_cast<float>(std::fmod(angle, kTwoPiDouble));
  if (std::fabs(angle) > kPi) angle = angle > 0 ? angle - kTwoPi : angle + kTwoPi;
  return angle;
}

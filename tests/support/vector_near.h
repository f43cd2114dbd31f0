// Compares vectors component by component within a stated tolerance; as an
// assertion result, a failure names the caller's line.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "support/vector3.h"

namespace test {

inline testing::AssertionResult VectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                     << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z
                                     << ")";
}

}  // namespace test

// Float divisions by zero in the vector and projection helpers give IEEE
// results, and under the control word BeginFrame loads they trap nothing.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <xmmintrin.h>

#include "support/fpu_control.h"
#include "support/scalar_math.h"
#include "support/screen_projection.h"
#include "support/vector3.h"
#include "tests/common/device_fixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Camera x = p.x, y = p.y, z = p.z.
constexpr Matrix43 kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
// A 640 x 480 screen, centre (320, 240), depths 1 to 101.
constexpr ViewVolume kScreen{0, 0, 1, 640, 480, 101};
// The same with the near plane at the eye and no depth range.
constexpr ViewVolume kFlatAtTheEye{0, 0, 0, 640, 480, 0};

// NaN matches NaN; everything else, infinities with their signs, compares
// exactly.
testing::AssertionResult SameFloat(float actual, float expected) {
  if (std::isnan(expected) ? std::isnan(actual) : actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " is not " << expected;
}

float VertexFloat(Vector3 point, const ViewVolume& v, int index) {
  float vertex[kFloatsPerVertex] = {};
  ProjectToVertices(kIdentity, v, 1, &point, vertex);
  return vertex[index];
}

Vector3 NearClipped(Vector3 point, const ViewVolume& v) {
  Vector3 out;
  ProjectPointsNearClipped(kIdentity, v, 1, &point, &out);
  return out;
}

struct Case {
  const char* name;
  std::function<float()> compute;
  float expected;
};

const Case kCases[] = {
    {"ScaleRatio over +0", [] { return ScaleRatio(6, 1, 0); }, kInf},
    {"ScaleRatio over -0", [] { return ScaleRatio(6, 1, -0.0f); }, -kInf},
    {"ScaleRatio of 0 over 0", [] { return ScaleRatio(6, 0, 0); }, kNaN},
    {"DivideBy 0, positive component", [] { return Vector3{1, -2, 0}.DivideBy(0).x; }, kInf},
    {"DivideBy 0, negative component", [] { return Vector3{1, -2, 0}.DivideBy(0).y; }, -kInf},
    {"DivideBy 0, zero component", [] { return Vector3{1, -2, 0}.DivideBy(0).z; }, kNaN},
    {"ScaleByRatio over 0", [] { return Vector3{1, -2, 3}.ScaleByRatio(3, 0).y; }, -kInf},
    {"ScaledCopy over 0",
     [] {
       Vector3 out;
       return Vector3{1, -2, 3}.ScaledCopy(out, 1, 0).z;
     },
     kInf},
    {"vertex x of a point at the eye's depth", [] { return VertexFloat({0, 3, -3}, kScreen, 0); }, -kInf},
    {"vertex y of a point at the eye's depth", [] { return VertexFloat({0, 3, -3}, kScreen, 1); }, kInf},
    {"vertex x of the eye itself", [] { return VertexFloat({0, 0, 0}, kScreen, 0); }, kNaN},
    {"vertex depth with no depth range", [] { return VertexFloat({2, 0, 0}, kFlatAtTheEye, 2); }, kInf},
    {"near-clipped x at the eye with the near plane there", [] { return NearClipped({0, 1, -1}, kFlatAtTheEye).x; },
     -kInf},
    {"near-clipped y at the eye with the near plane there", [] { return NearClipped({0, 1, -1}, kFlatAtTheEye).y; },
     kInf},
    {"clipped segment with the near plane at the eye",
     [] {
       Vector3 out;
       IntPair screenA, screenB;
       screenA.Set(0, 0);
       screenB.Set(0, 0);
       ProjectSegmentNearClipped(kIdentity, kFlatAtTheEye, {-1, 1, 0}, {1, 1, 0}, out, screenA, screenB);
       return out.x;
     },
     -kInf},
};

TEST(FloatDivisionTest, DivisionsByZeroGiveIeeeResults) {
  for (const Case& c : kCases) EXPECT_TRUE(SameFloat(c.compute(), c.expected)) << c.name;
}

// The engine's thread runs BeginFrame before it draws: the word it leaves
// masks division by zero on the x87 unit, the SSE unit keeps its default
// mask, and every helper's division by zero raises the flag and goes on.
class FrameControlWordTest : public test::DeviceTest {};

TEST_F(FrameControlWordTest, DivisionsByZeroAfterBeginFrameRaiseTheFlagAndTrapNothing) {
  const uint16_t before = ReadX87ControlWord();
  ASSERT_TRUE(Start(test::ModeOf(640, 480, 32), false));
  ASSERT_TRUE(d_->BeginFrame());
  constexpr uint16_t kX87ZeroDivideMask = 0x0004;
  constexpr unsigned kSseZeroDivideMask = 0x0200;
  EXPECT_NE(ReadX87ControlWord() & kX87ZeroDivideMask, 0);
  EXPECT_NE(_mm_getcsr() & kSseZeroDivideMask, 0u);

  for (const Case& c : kCases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const float result = c.compute();
    EXPECT_TRUE(SameFloat(result, c.expected)) << c.name;
    EXPECT_NE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0) << c.name << ": no division by zero was made";
  }
  // The x87 unit itself divides by zero under the same word.
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double zero = 0;
  EXPECT_TRUE(std::isinf(1.0L / zero));
  EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);

  EXPECT_TRUE(d_->EndFrame());
  std::feclearexcept(FE_ALL_EXCEPT);
  LoadX87ControlWord(before);
}

}  // namespace

// The software projection of points: fixed-point pixels, vertices, and the
// near-plane clipping of points and segments, on one known matrix.
#include "support/screen_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/support/vector_near.h"

namespace {

using test::VectorNear;

// Camera x = 2 p.x + 1, y = p.y, z = p.z.
constexpr Matrix43 kCamera{{2, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}};

// The object-space point that kCamera takes to camera point q.
Vector3 PointAt(float qx, float qy, float qz) { return {(qx - 1) / 2, qy, qz}; }

// A 640 x 480 screen, centre (320, 240), depths 1 to 101.
constexpr ViewVolume kScreen{0, 0, 1, 640, 480, 101};

// Pixel positions from float arithmetic on small values.
constexpr float kPixelTolerance = 1e-3f;

// The expected pixels follow from y and z scaled by 65536 and depth scaled by 256, with an integer
// division between them. Camera point (4, 2, -1) gives 131072 / -1024 = -128, so x = 320 - 128 =
// 192. A depth of 0.001 rounds to 0 and is replaced by -1: 0.001 becomes 66, so x = 320 - 66 =
// 254.
TEST(ScreenProjectionTest, ProjectToPixelsInFixedPointAndCountsThePointsOutside) {
  struct Case {
    const char* name;
    Vector3 q;
    int32_t x, y;
    bool outside;
  };
  const Case cases[] = {
      {"straight ahead lands on the centre", {4, 0, 0}, 320, 240, false},
      {"left and down go up and left", {4, 2, -1}, 192, 304, false},
      {"quotients truncate towards zero", {1, 0.01f, -0.01f}, 318, 242, false},
      {"a depth of 0.5 is outside", {0.5f, 0, 0}, 320, 240, true},
      {"behind the eye is outside", {-1, 2, 0}, 832, 240, true},
      {"a depth rounding to 0 divides by -1", {0.001f, 0.001f, 0}, 254, 240, true},
      {"x at -8192 is outside", {1, 33.25f, 0}, -8192, 240, true},
      {"x at -8191 is inside", {1, 33.24609375f, 0}, -8191, 240, false},
      {"y at 8192 is outside", {1, 0, -31.0625f}, 320, 8192, true},
      {"coordinates beyond 32 bits saturate", {1, 1e30f, -1e30f}, 320 - 8388607, 240 + 8388608, true},
  };
  Vector3 points[std::size(cases)];
  std::transform(std::begin(cases), std::end(cases), points,
                 [](const Case& c) { return PointAt(c.q.x, c.q.y, c.q.z); });
  IntPair out[std::size(cases)];
  IntPair centre;
  centre.Set(320, 240);

  // Points outside are counted but still written, so the loop below checks all ten outputs. A
  // caller can't tell from the array alone which points were outside.
  const int32_t outside = ProjectToPixels(kCamera, centre, points, out, std::size(cases));

  EXPECT_EQ(outside, std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.outside; }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(out[i].x, cases[i].x) << cases[i].name;
    EXPECT_EQ(out[i].y, cases[i].y) << cases[i].name;
  }
}

TEST(ScreenProjectionTest, ProjectToVerticesWritesTheFirstFourFloatsOfEachVertex) {
  struct Case {
    const char* name;
    Vector3 q;
    float x, y, depth;
  };
  const Case cases[] = {
      {"on the near plane", {1, 0, 0}, 320, 240, 0},
      {"left and down go up and left", {4, 2, -1}, 192, 304, 0.03f},
      {"on the far plane", {101, 101, 0}, 64, 240, 1},
  };
  Vector3 points[std::size(cases)];
  std::transform(std::begin(cases), std::end(cases), points,
                 [](const Case& c) { return PointAt(c.q.x, c.q.y, c.q.z); });
  float vertices[std::size(cases) * kFloatsPerVertex];
  std::fill(std::begin(vertices), std::end(vertices), -7.0f);

  EXPECT_EQ(ProjectToVertices(kCamera, kScreen, std::size(cases), points, vertices), std::end(vertices));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float* vertex = vertices + i * kFloatsPerVertex;
    EXPECT_TRUE(
        VectorNear({vertex[0], vertex[1], vertex[2]}, {cases[i].x, cases[i].y, cases[i].depth}, kPixelTolerance))
        << cases[i].name;
    EXPECT_EQ(vertex[3], 0.25f) << cases[i].name;
    for (int rest = 4; rest < kFloatsPerVertex; ++rest) EXPECT_EQ(vertex[rest], -7.0f) << cases[i].name;
  }
}

// The third component here is the camera depth itself, 4 for the first point, not the 0 to 1 value
// that ProjectToVertices writes. A point before the near plane gets depth 0 and keeps whatever x
// and y the output held, so callers must test the depth before using them.
TEST(ScreenProjectionTest, ProjectPointsNearClippedSetsOnlyTheDepthOfPointsBeforeTheNearPlane) {
  const Vector3 points[] = {PointAt(4, 2, -1), PointAt(1, 1, 1), PointAt(0.5f, 1, 1)};
  Vector3 out[3] = {{-7, -7, -7}, {-7, -7, -7}, {-7, -7, -7}};
  ProjectPointsNearClipped(kCamera, kScreen, 3, points, out);
  EXPECT_TRUE(VectorNear(out[0], {192, 304, 4}, kPixelTolerance));
  EXPECT_TRUE(VectorNear(out[1], {64, -16, 1}, kPixelTolerance)) << "on the near plane";
  EXPECT_TRUE(VectorNear(out[2], {-7, -7, 0}, 0)) << "before the near plane";
}

TEST(ScreenProjectionTest, ProjectSegmentNearClippedClipsTheNearEndAtTheNearPlane) {
  // From camera point (0, 3, 0) to (3, 0, 6): the near plane at 1 is a
  // third of the way, at (1, 2, 2).
  const Vector3 a = PointAt(0, 3, 0), b = PointAt(3, 0, 6);
  struct Case {
    IntPair from, to, moved;
  };
  const Case cases[] = {
      {{10, 20}, {40, 50}, {20, 30}},
      {{0, 0}, {1, 2}, {0, 1}},     // a third of 1 rounds to 0, two thirds to 1
      {{0, 0}, {-2, -1}, {-1, 0}},  // and likewise below 0
  };
  for (const Case& c : cases) {
    Vector3 out;
    // The screen position of the near end is both input and output, so each case works on a copy.
    // It moves by the same third as the 3D point: from 10 towards 40 gives 20, from 20 towards 50
    // gives 30.
    IntPair screenA = c.from;
    EXPECT_TRUE(ProjectSegmentNearClipped(kCamera, kScreen, a, b, out, screenA, c.to));
    // The clipped point (1, 2, 2) has depth 1, so both offsets are 2 * 256 = 512.
    EXPECT_TRUE(VectorNear(out, {320 - 512, 240 - 512, 1}, kPixelTolerance));
    EXPECT_EQ(screenA.x, c.moved.x) << "from " << c.from.x << " to " << c.to.x;
    EXPECT_EQ(screenA.y, c.moved.y) << "from " << c.from.y << " to " << c.to.y;
  }
}

// Here b has depth 0.5, so no part of the segment reaches the near plane at 1. The call returns
// false and must leave both the output point and screenA as they were.
TEST(ScreenProjectionTest, ProjectSegmentNearClippedRefusesAFarEndBeforeTheNearPlane) {
  Vector3 out{-7, -7, -7};
  IntPair screenA;
  screenA.Set(10, 20);
  IntPair screenB;
  screenB.Set(40, 50);
  EXPECT_FALSE(
      ProjectSegmentNearClipped(kCamera, kScreen, PointAt(0, 3, 0), PointAt(0.5f, 0, 6), out, screenA, screenB));
  EXPECT_TRUE(VectorNear(out, {-7, -7, -7}, 0));
  EXPECT_EQ(screenA.x, 10);
  EXPECT_EQ(screenA.y, 20);
}

}  // namespace

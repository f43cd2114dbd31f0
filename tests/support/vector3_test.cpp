// Vector3: scaling, products, the row-vector transform, rotations, sphere
// tests, and the point-array operations.
#include "support/vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "tests/support/vector_near.h"

namespace {

using test::VectorNear;

// Single-precision results of a few operations on values near 1.
constexpr float kTolerance = 1e-5f;
constexpr float kPi = std::numbers::pi_v<float>;

// Rows (1, 2, 3), (4, 5, 6), (7, 8, 9), translation (10, 11, 12): every
// element differs, so a transposed or shifted index shows.
constexpr Matrix43 kCounting{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

TEST(Vector3Test, Scaling) {
  struct Case {
    const char* name;
    Vector3 (*apply)(Vector3);
    Vector3 expected;
  };
  const Case cases[] = {
      {"Scale", [](Vector3 v) { return v.Scale(2); }, {2, -4, 6}},
      {"DivideBy", [](Vector3 v) { return v.DivideBy(4); }, {0.25f, -0.5f, 0.75f}},
      {"ScaleByRatio", [](Vector3 v) { return v.ScaleByRatio(3, 2); }, {1.5f, -3, 4.5f}},
      {"ScaleEach", [](Vector3 v) { return v.ScaleEach(2, 3, -1); }, {2, -6, -3}},
  };
  for (const Case& c : cases) EXPECT_TRUE(VectorNear(c.apply({1, -2, 3}), c.expected, kTolerance)) << c.name;

  const Vector3 source{1, -2, 3};
  Vector3 copy;
  EXPECT_EQ(&source.ScaledCopy(copy, 1, 4), &copy);
  EXPECT_TRUE(VectorNear(copy, {0.25f, -0.5f, 0.75f}, kTolerance));
  EXPECT_TRUE(VectorNear(source, {1, -2, 3}, 0));
}

TEST(Vector3Test, DotAndCross) {
  EXPECT_FLOAT_EQ((Vector3{1, 2, 3}.Dot({4, -5, 6})), 12.0f);

  struct Case {
    Vector3 a, b, expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
  };
  for (const Case& c : cases) {
    Vector3 out;
    EXPECT_EQ(&c.a.Cross(out, c.b), &out);
    EXPECT_TRUE(VectorNear(out, c.expected, 0));
  }

  Vector3 inPlace{1, 2, 3};
  // All the components must be read before the first is written. If x were already -3 when y is
  // computed, y would be 3 * 4 - (-3) * 6 = 30 instead of 6.
  inPlace.Cross(inPlace, {4, 5, 6});
  EXPECT_TRUE(VectorNear(inPlace, {-3, 6, -3}, 0)) << "the result may replace the vector";
}

// A row vector picks out rows of the matrix: (1, 0, 0) gives the first row plus the translation,
// (1 + 10, 2 + 11, 3 + 12) = (11, 13, 15). With the matrix transposed it would be (11, 15, 19).
// Small integers are exact in float, hence the tolerance of 0.
TEST(Vector3Test, TransformTakesPointsAsRowVectors) {
  struct Case {
    Vector3 point, expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {10, 11, 12}}, {{1, 0, 0}, {11, 13, 15}}, {{0, 1, 0}, {14, 16, 18}},
      {{0, 0, 1}, {17, 19, 21}}, {{1, 1, 1}, {22, 26, 30}},
  };
  Vector3 points[std::size(cases)];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Vector3 out;
    EXPECT_EQ(&cases[i].point.Transform(out, kCounting), &out);
    EXPECT_TRUE(VectorNear(out, cases[i].expected, 0)) << "point " << i;
    points[i] = cases[i].point;
  }

  // Source and destination are the same array, so each point must be read in full before its
  // result is stored.
  TransformPoints(kCounting, static_cast<int32_t>(std::size(points)), points, points);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(VectorNear(points[i], cases[i].expected, 0)) << "TransformPoints in place, point " << i;
}

// The three turns don't share one handedness. RotateX and RotateZ are right-handed about their
// axes, but RotateY takes x to z, where a right-handed turn about +y takes x to -z. So
// RotateY(angle) corresponds to RotateAboutAxis with axis (0, -1, 0).
TEST(Vector3Test, QuarterTurnsAboutEachAxis) {
  struct Case {
    const char* name;
    Vector3 (*apply)(Vector3);
    Vector3 start, expected;
  };
  const Case cases[] = {
      {"RotateZ takes x to y", [](Vector3 v) { return v.RotateZ(kPi / 2); }, {1, 0, 0}, {0, 1, 0}},
      {"RotateZ takes y to -x", [](Vector3 v) { return v.RotateZ(kPi / 2); }, {0, 1, 0}, {-1, 0, 0}},
      {"RotateY takes x to z", [](Vector3 v) { return v.RotateY(kPi / 2); }, {1, 0, 0}, {0, 0, 1}},
      {"RotateY leaves y", [](Vector3 v) { return v.RotateY(kPi / 2); }, {0, 1, 0}, {0, 1, 0}},
      {"RotateX takes y to z", [](Vector3 v) { return v.RotateX(kPi / 2); }, {0, 1, 0}, {0, 0, 1}},
      {"RotateX takes z to -y", [](Vector3 v) { return v.RotateX(kPi / 2); }, {0, 0, 1}, {0, -1, 0}},
      {"RotateZ backwards", [](Vector3 v) { return v.RotateZ(-kPi / 2); }, {1, 0, 5}, {0, -1, 5}},
  };
  for (const Case& c : cases) EXPECT_TRUE(VectorNear(c.apply(c.start), c.expected, kTolerance)) << c.name;
}

// The angle is that of z over the horizontal length of (x, y): for (1, 1, sqrt 2) both are sqrt 2,
// which gives a quarter of pi. The heading plays no part, and a vertical vector, whose horizontal
// length is 0, must give half of pi.
TEST(Vector3Test, ElevationIsTheAngleAboveTheHorizontalPlane) {
  struct Case {
    Vector3 v;
    float expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0},       {{1, 1, std::sqrt(2.0f)}, kPi / 4}, {{0, -2, -2}, -kPi / 4}, {{-3, 0, 3}, kPi / 4},
      {{0, 0, 1}, kPi / 2},
  };
  for (const Case& c : cases) {
    // No elevation can be -100, so a result that was never written shows up.
    float out = -100;
    EXPECT_EQ(&c.v.Elevation(out), &out);
    EXPECT_NEAR(out, c.expected, kTolerance) << c.v.x << ", " << c.v.y << ", " << c.v.z;
  }
}

TEST(Vector3Test, TiltTurnsWithinTheVectorsVerticalPlane) {
  Vector3 v{1, 1, 0};
  v.Tilt(kPi / 4);
  EXPECT_TRUE(VectorNear(v, {std::sqrt(0.5f), std::sqrt(0.5f), 1}, kTolerance));

  float elevation = 0;
  Vector3{-2, 1, 0.5f}.Tilt(0.3f).Elevation(elevation);
  EXPECT_NEAR(elevation, std::atan2(0.5f, std::sqrt(5.0f)) + 0.3f, kTolerance);
}

// Rodrigues' rotation formula in double: an independent statement of a
// right-handed turn about an axis.
Vector3 Rodrigues(const Vector3& v, const Vector3& axis, double angle) {
  // The braces widen each component before multiplying, so the products are taken in double and
  // the reference stays more exact than the float code it checks.
  const double length = std::sqrt(double{axis.x} * axis.x + double{axis.y} * axis.y + double{axis.z} * axis.z);
  const double kx = axis.x / length, ky = axis.y / length, kz = axis.z / length;
  const double c = std::cos(angle), s = std::sin(angle);
  const double dot = kx * v.x + ky * v.y + kz * v.z;
  const double crossX = ky * v.z - kz * v.y, crossY = kz * v.x - kx * v.z, crossZ = kx * v.y - ky * v.x;
  // Each component adds the vector scaled by the cosine, the cross product scaled by the sine, and
  // the part along the axis, which the turn must leave unchanged.
  return {static_cast<float>(v.x * c + crossX * s + kx * dot * (1 - c)),
          static_cast<float>(v.y * c + crossY * s + ky * dot * (1 - c)),
          static_cast<float>(v.z * c + crossZ * s + kz * dot * (1 - c))};
}

TEST(Vector3Test, RotateAboutAxisMatchesRodriguesFormula) {
  // Several axes are not of unit length, so RotateAboutAxis has to normalise them itself. The
  // angles include a negative one and one beyond pi.
  const Vector3 axes[] = {{1, 0, 0}, {0, 0, 2}, {0, -1, 0}, {1, 2, 3}, {-1, 0.5f, -2}};
  const float angles[] = {0.3f, -2.0f, kPi / 2, 4.0f};
  const Vector3 v{0.5f, -1.5f, 2};
  for (const Vector3& axis : axes)
    for (float angle : angles) {
      Vector3 turned = v;
      turned.RotateAboutAxis(axis, angle);
      EXPECT_TRUE(VectorNear(turned, Rodrigues(v, axis, angle), 1e-4f))
          << "axis (" << axis.x << ", " << axis.y << ", " << axis.z << "), angle " << angle;
    }
}

// The result is the sum of the vector's components along the two axes, which are of unit length
// and perpendicular in both cases. For (1, 0, 2) the component along the diagonal is sqrt 0.5, and
// times the axis it gives 0.5 in x and in y.
TEST(Vector3Test, ProjectOntoPlaneKeepsTheComponentsAlongBothAxes) {
  Vector3 flat{3, 4, 5};
  flat.ProjectOntoPlane({1, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(VectorNear(flat, {3, 4, 0}, 0));

  Vector3 tilted{1, 0, 2};
  tilted.ProjectOntoPlane({std::sqrt(0.5f), std::sqrt(0.5f), 0}, {0, 0, 1});
  EXPECT_TRUE(VectorNear(tilted, {0.5f, 0.5f, 2}, kTolerance));
}

// A point inside keeps its direction from the centre and is scaled out to the radius: (1, 1, 0.5)
// lies 0.5 below its centre and ends 2 below it, at z = -1. The centre itself has no direction, so
// +x is used. The test must go by length, not by component: (1.9, 1.9, 0) is within 2 on each axis
// but about 2.69 away.
TEST(Vector3Test, PushOutsideMovesPointsInsideTheSphereOntoIt) {
  struct Case {
    const char* name;
    Vector3 point, centre;
    float radius;
    Vector3 expected;
  };
  const Case cases[] = {
      {"inside moves out", {1, 0, 0}, {0, 0, 0}, 2, {2, 0, 0}},
      {"outside stays", {3, 0, 0}, {0, 0, 0}, 2, {3, 0, 0}},
      {"on the sphere stays", {2, 0, 0}, {0, 0, 0}, 2, {2, 0, 0}},
      {"the centre moves along +x", {1, 1, 1}, {1, 1, 1}, 2, {3, 1, 1}},
      {"away from an offset centre", {1, 1, 0.5f}, {1, 1, 1}, 2, {1, 1, -1}},
      {"each component inside, the length not", {1.9f, 1.9f, 0}, {0, 0, 0}, 2, {1.9f, 1.9f, 0}},
      {"along a diagonal", {1, 1, 1}, {0, 0, 0}, 3, {std::sqrt(3.0f), std::sqrt(3.0f), std::sqrt(3.0f)}},
  };
  for (const Case& c : cases) {
    Vector3 p = c.point;
    EXPECT_TRUE(VectorNear(p.PushOutside(c.centre, c.radius), c.expected, kTolerance)) << c.name;
  }
}

// The offset is added only to points that are moved. (2, 0, 0) is 1 from the centre, goes halfway
// to (1.5, 0, 0) and then gains the offset. The second point is 2.5 away, beyond the radius of 2,
// and must keep every component.
TEST(Vector3Test, PullHalfwayMovesPointsInsideTheSphere) {
  const Vector3 centre{1, 0, 0}, offset{0, 0, 5};
  Vector3 inside{2, 0, 0};
  EXPECT_TRUE(VectorNear(inside.PullHalfway(centre, 2, offset), {1.5f, 0, 5}, kTolerance));
  Vector3 outside{1, 0, 2.5f};
  EXPECT_TRUE(VectorNear(outside.PullHalfway(centre, 2, offset), {1, 0, 2.5f}, 0));
}

TEST(Vector3Test, ExpandPointsMayOverlayItsSource) {
  const Vector3 points[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  alignas(Vector3) float buffer[3 * kFloatsPerVertex] = {};
  std::memcpy(buffer, points, sizeof points);
  // The packed points sit at the start of the buffer that receives the vertices, so the work must
  // run from the last point to the first. Going forwards, vertex 1 would fill floats 8 to 10 and
  // overwrite float 8, the z of point 2, before it was read.
  ExpandPoints(3, reinterpret_cast<const Vector3*>(buffer), buffer);
  for (int i = 0; i < 3; ++i) {
    const float* vertex = buffer + i * kFloatsPerVertex;
    EXPECT_TRUE(VectorNear({vertex[0], vertex[1], vertex[2]}, points[i], 0)) << "vertex " << i;
  }
}

TEST(Vector3Test, ExpandPointsLeavesTheRestOfEachVertex) {
  const Vector3 points[] = {{1, 2, 3}, {4, 5, 6}};
  float vertices[2 * kFloatsPerVertex];
  std::fill(std::begin(vertices), std::end(vertices), -7.0f);
  ExpandPoints(2, points, vertices);
  // A vertex is 8 floats and only its first three are written. Unlike ProjectToVertices,
  // ExpandPoints leaves the fourth alone as well.
  const float expected[] = {1, 2, 3, -7, -7, -7, -7, -7, 4, 5, 6, -7, -7, -7, -7, -7};
  for (int i = 0; i < 2 * kFloatsPerVertex; ++i) EXPECT_EQ(vertices[i], expected[i]) << "float " << i;
}

}  // namespace

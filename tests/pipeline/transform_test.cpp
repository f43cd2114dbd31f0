// The engine's matrices and the Direct3D transforms made of them: the matrix
// product and angle wrapping, SetMatrix and its lazy world transform, the
// camera, projection and view, the viewport, the vertex-blend matrices, the
// frustum planes and the object-to-camera and screen matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "pipeline/matrix_math.h"
#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

constexpr float kPi = std::numbers::pi_v<float>;

// Serves for world points, camera-space points and screen results alike; in the last case x and y
// are pixels and z is the depth value.
struct Point {
  float x, y, z;
};

// p . m with p a row vector (x, y, z, 1).
Point Transform(Point p, const Matrix43& m) {
  // The twelve floats are rows of three: e[0..2], e[3..5] and e[6..8] are where the x, y and z
  // axes go, and e[9..11] is the translation. The origin therefore lands on e[9..11].
  const float* e = m.m;
  return {p.x * e[0] + p.y * e[3] + p.z * e[6] + e[9], p.x * e[1] + p.y * e[4] + p.z * e[7] + e[10],
          p.x * e[2] + p.y * e[5] + p.z * e[8] + e[11]};
}

// Screen pixels of a world point under a view . projection . viewport matrix.
Point ToScreen(Point p, const D3DMATRIX& m) {
  const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
  const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
  const float z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
  const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
  // The division by w is the perspective step. Points passed in must lie in front of the camera,
  // since w is 0 for a point in the camera's own plane.
  return {x / w, y / w, z / w};
}

::testing::AssertionResult PointNear(Point actual, Point expected, float tolerance) {
  // Each test is written as "<=" so that a NaN coordinate compares false and fails the assertion.
  // A tolerance of 0 asks for equal values.
  if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                       << tolerance << " of (" << expected.x << ", " << expected.y << ", "
                                       << expected.z << ")";
}

::testing::AssertionResult ElementsNear(const float* actual, const float* expected, int count, float tolerance) {
  // Stops at the first element that is off, so the message names one index. The negated "<="
  // matters: a NaN difference counts as a mismatch, whereas a plain ">" would let it pass.
  for (int i = 0; i < count; ++i)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected " << expected[i]
                                           << " within " << tolerance;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatrixNear(const D3DMATRIX& actual, const std::array<float, 16>& expected, float tolerance) {
  // Reads the sixteen floats in memory order from _11 on, so the expected array is written row by
  // row with the translation in elements 12 to 14.
  return ElementsNear(&actual._11, expected.data(), 16, tolerance);
}

::testing::AssertionResult SameMatrix(const Matrix43& actual, const Matrix43& expected) {
  // Zero tolerance compares values, not bytes: 0 and -0 pass as the same here, although SetMatrix
  // tells them apart.
  return ElementsNear(actual.m, expected.m, 12, 0.0f);
}

constexpr Matrix43 kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
constexpr std::array<float, 16> kIdentity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Neither a rotation nor a pure scale: a wrong index shows.
constexpr Matrix43 kSkewed{{1, 2, 0, -1, 1, 3, 0.5f, 0, 2, 4, -2, 1}};
// A second uneven matrix, so that swapping the factors of a product gives a different result.
constexpr Matrix43 kOther{{0, 1, 2, 3, -1, 0, 1, 1, 1, -3, 5, 2}};

// ---- Matrix product and angles ------------------------------------------------

TEST(MatrixMathTest, ProductAppliesTheLeftFactorFirst) {
  const Matrix43 product = Multiply(kSkewed, kOther);
  // An affine map is fixed by where it sends the origin and the three unit points; the fifth point
  // mixes all the terms. For example (1, 0, 0) goes through kSkewed to (5, 0, 1) and through
  // kOther to (-2, 11, 13).
  for (Point p : {Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0}, Point{0, 0, 1}, Point{2, -3, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ", " << p.z << ")");
    EXPECT_TRUE(PointNear(Transform(p, product), Transform(Transform(p, kSkewed), kOther), 1e-4f));
  }
}

TEST(MatrixMathTest, TranslationThenRotationIsNotRotationThenTranslation) {
  // Moving first means the offset is turned as well: a quarter turn takes (x, y) to (-y, x), so
  // (1, 2, 3) becomes (-2, 1, 3). Turning first leaves the offset as it was given.
  const Matrix43 translateFirst = Multiply(Translation(1, 2, 3), RotationZ(kPi / 2));
  const Matrix43 rotateFirst = Multiply(RotationZ(kPi / 2), Translation(1, 2, 3));
  EXPECT_TRUE(ElementsNear(&translateFirst.m[9], std::array<float, 3>{-2, 1, 3}.data(), 3, 1e-6f));
  EXPECT_TRUE(ElementsNear(&rotateFirst.m[9], std::array<float, 3>{1, 2, 3}.data(), 3, 1e-6f));
}

struct AngleCase {
  const char* name;
  float angle;
  float wrapped;
  float tolerance;   // 0: the very same float
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the structure. It has to stay in the namespace of its type.
void PrintTo(const AngleCase& c, std::ostream* out) { *out << c.name; }

// The expected values take off whole turns: 100 is 16 turns less 0.531, so it wraps to about
// -0.531, and -1000 plus 159 turns is about -0.974. The tolerance grows with the angle because
// float spacing does.
const AngleCase kAngles[] = {
    {"three_half_turns_positive", 3 * kPi / 2, -kPi / 2, 1e-6f},
    {"three_half_turns_negative", -3 * kPi / 2, kPi / 2, 1e-6f},
    {"pi_unchanged", 3.1415927f, 3.1415927f, 0},
    {"minus_pi_unchanged", -3.1415927f, -3.1415927f, 0},
    {"inside_unchanged", 1.25f, 1.25f, 0},
    {"five_half_turns", 5 * kPi / 2, kPi / 2, 1e-5f},
    {"seven_half_turns_negative", -7 * kPi / 2, kPi / 2, 1e-5f},
    {"one_hundred", 100.0f, 100.0f - 16 * 2 * std::numbers::pi_v<float>, 1e-4f},
    {"minus_one_thousand", -1000.0f, -1000.0f + 159 * 2 * std::numbers::pi_v<float>, 1e-3f},
};

class WrapAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(WrapAngleTest, BringsTheAngleIntoMinusPiToPi) {
  const float wrapped = WrapAngle(GetParam().angle);
  // A zero tolerance marks angles already in range. They must come back as the same float, so a
  // round trip that adds and takes off a turn, losing low bits, would fail here.
  if (GetParam().tolerance == 0) {
    EXPECT_EQ(wrapped, GetParam().wrapped);
  } else {
    EXPECT_NEAR(wrapped, GetParam().wrapped, GetParam().tolerance);
  }
  // The range is closed at both ends: pi and -pi are both legal results, and neither is folded
  // onto the other.
  EXPECT_LE(std::fabs(wrapped), 3.1415927f);
}

// The case name becomes part of the test name, so it must be unique within the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Angles, WrapAngleTest, ::testing::ValuesIn(kAngles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Before start-up ----------------------------------------------------------------

// What the engine has not set yet reads as identities, zoom 1 and stale
// derived data, never as leftover memory.
TEST_F(DeviceTest, TransformsBeforeAnyCameraAreIdentities) {
  // Starts as all zeros, which is not an identity, so the comparison below passes just when
  // GetMatrix has really written the matrix.
  Matrix43 out{};
  EXPECT_TRUE(d_->GetMatrix(&out, MatrixTarget::View));
  EXPECT_TRUE(SameMatrix(out, kIdentity));
  for (int32_t index : {0, 1}) {
    EXPECT_TRUE(d_->GetBlendMatrix(index, &out));
    EXPECT_TRUE(SameMatrix(out, kIdentity)) << "blend matrix " << index;
  }
  EXPECT_TRUE(MatrixNear(*d_->GetViewTransform(), kIdentity4, 0));
  EXPECT_TRUE(MatrixNear(*d_->GetProjectionTransform(), kIdentity4, 0));
  EXPECT_EQ(d_->transforms.m_zoom, 1.0f);
  EXPECT_TRUE(d_->transforms.m_screenTransformStale);
  EXPECT_TRUE(d_->transforms.m_frustumAnglesStale);
  EXPECT_TRUE(d_->transforms.m_objectToCameraStale);
  // Comes after the check of the stale flag, because on a started device this call rebuilds the
  // matrix and clears that flag. The result is the plain identity here, without the screen scale
  // that a started device puts in.
  EXPECT_TRUE(SameMatrix(*d_->GetObjectToCameraMatrix(), kIdentity));
}

// ---- On a started device --------------------------------------------------------------

// A device started in a 640 x 480 window; the render rectangle and the
// viewport are the whole client area.
class TransformTest : public DeviceTest {
 protected:
  // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests below can
  // take a started device for granted.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  }

  // What the 3D device holds, asked through the platform; all NaN, which
  // compares near nothing, when it cannot be read.
  D3DMATRIX DeviceTransform(D3DTRANSFORMSTATETYPE state) {
    D3DMATRIX m{};
    if (FAILED(d_->display.m_d3dDevice->GetTransform(state, &m)))
      std::fill_n(&m._11, 16, std::numeric_limits<float>::quiet_NaN());
    return m;
  }

  // The bottom row is where the origin lands. That is enough to tell the order of two factors when
  // one is a translation and the other a rotation.
  Point DeviceTranslation(D3DTRANSFORMSTATETYPE state) {
    const D3DMATRIX m = DeviceTransform(state);
    return {m._41, m._42, m._43};
  }

  // An ASSERT in a helper leaves just the helper: the test is marked as failed but its body goes
  // on with the old camera.
  void CameraAt(Point position, float yaw, float pitch, float roll, float zoom) {
    const float at[3] = {position.x, position.y, position.z};
    ASSERT_TRUE(d_->SetCamera(at, yaw, pitch, roll, zoom));
  }

  // The world is sent and the object-to-camera matrix is up to date, so
  // that what a call changes shows.
  void SettleWorld() {
    // The order counts. Both pending updates are done first and the trace is cleared last, so
    // their own SetTransform calls do not show up in the counts a test takes afterwards.
    ASSERT_TRUE(d_->ApplyWorldTransforms());
    d_->GetObjectToCameraMatrix();
    soft::ClearTrace();
  }

  // Counts by method name, so world, blend, view and projection matrices all add to it. Clear the
  // trace before the call under test.
  int SetTransformCalls() { return soft::CallCount("IDirect3DDevice7::SetTransform"); }
};

struct TargetCase {
  const char* name;
  MatrixTarget target;
  MatrixTarget readBack;   // where the matrix shows
};

void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

// The third case passes a number that is none of the named targets used here and expects it to
// behave as World, both when written and when read back.
const TargetCase kTargets[] = {
    {"local", MatrixTarget::Local, MatrixTarget::Local},
    {"world", MatrixTarget::World, MatrixTarget::World},
    {"value_5_acts_on_world", static_cast<MatrixTarget>(5), MatrixTarget::World},
};

class SetMatrixTest : public TransformTest, public ::testing::WithParamInterface<TargetCase> {
 protected:
  Matrix43 Read(MatrixTarget target) {
    Matrix43 out{};
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. If the read fails,
    // the zero matrix returned matches neither kSkewed nor the identity.
    EXPECT_TRUE(d_->GetMatrix(&out, target));
    return out;
  }
};

TEST_P(SetMatrixTest, NullOnTheIdentityChangesNothing) {
  // The local and world matrices are still identities here. A null pointer stands for the
  // identity, so there is no change: both flags stay as they were and the next apply has nothing
  // to send.
  SettleWorld();
  EXPECT_TRUE(d_->SetMatrix(nullptr, GetParam().target));
  EXPECT_TRUE(d_->transforms.m_worldSent);
  EXPECT_FALSE(d_->transforms.m_objectToCameraStale);
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  EXPECT_EQ(SetTransformCalls(), 0);
}

// The counterpart of the case above: now null replaces a different matrix, so it must clear
// m_worldSent and mark the object-to-camera matrix stale, or the device would go on drawing with
// kSkewed.
TEST_P(SetMatrixTest, NullOnAnotherMatrixLoadsTheIdentity) {
  ASSERT_TRUE(d_->SetMatrix(&kSkewed, GetParam().target));
  EXPECT_TRUE(SameMatrix(Read(GetParam().readBack), kSkewed));
  EXPECT_TRUE(SameMatrix(Read(GetParam().target), kSkewed));
  SettleWorld();
  EXPECT_TRUE(d_->SetMatrix(nullptr, GetParam().target));
  EXPECT_FALSE(d_->transforms.m_worldSent);
  EXPECT_TRUE(d_->transforms.m_objectToCameraStale);
  EXPECT_TRUE(SameMatrix(Read(GetParam().readBack), kIdentity));
}

TEST_P(SetMatrixTest, TheSameBytesSendNothingButMinusZeroDiffers) {
  ASSERT_TRUE(d_->SetMatrix(&kSkewed, GetParam().target));
  SettleWorld();
  EXPECT_TRUE(d_->SetMatrix(&kSkewed, GetParam().target));
  EXPECT_TRUE(d_->transforms.m_worldSent);
  Matrix43 minusZero = kSkewed;
  // Element 2 of kSkewed is 0. As numbers 0 and -0 are equal, but their sign bits differ, so this
  // counts as a change just when the matrices are compared byte by byte.
  minusZero.m[2] = -0.0f;
  EXPECT_TRUE(d_->SetMatrix(&minusZero, GetParam().target));
  EXPECT_FALSE(d_->transforms.m_worldSent);
}

INSTANTIATE_TEST_SUITE_P(Targets, SetMatrixTest, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, WorldMatrixIsSentOnceWhenNeeded) {
  ASSERT_TRUE(d_->SetMatrix(&kSkewed, MatrixTarget::World));
  soft::ClearTrace();
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  // The second call finds m_worldSent already set and sends nothing, which is why the count stays
  // at 1.
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  EXPECT_EQ(SetTransformCalls(), 1);
  // The 4 x 3 matrix grows a fourth column of 0, 0, 0, 1, with no change of axes; that change
  // belongs to the view matrix.
  EXPECT_TRUE(MatrixNear(DeviceTransform(D3DTRANSFORMSTATE_WORLD),
                         {1, 2, 0, 0, -1, 1, 3, 0, 0.5f, 0, 2, 0, 4, -2, 1, 1}, 0));
}

TEST_F(TransformTest, LocalMatrixEnabledSendsLocalTimesWorld) {
  const Matrix43 local = Translation(1, 0, 0);
  const Matrix43 world = RotationZ(kPi / 2);
  ASSERT_TRUE(d_->SetMatrix(&local, MatrixTarget::Local));
  ASSERT_TRUE(d_->SetMatrix(&world, MatrixTarget::World));
  SettleWorld();
  // The local matrix is off at the start, so switching it off again must leave the sent flag
  // alone. Switching it on changes the product the device needs and clears the flag.
  EXPECT_TRUE(d_->SetLocalMatrixEnabled(false));
  EXPECT_TRUE(d_->transforms.m_worldSent) << "no change, nothing to send";
  EXPECT_TRUE(d_->SetLocalMatrixEnabled(true));
  EXPECT_TRUE(d_->IsLocalMatrixEnabled());
  EXPECT_FALSE(d_->transforms.m_worldSent);
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  // The origin goes by the local matrix to (1, 0, 0) and by the world's quarter turn to (0, 1, 0).
  // In the other order it would end at (1, 0, 0).
  EXPECT_TRUE(PointNear(DeviceTranslation(D3DTRANSFORMSTATE_WORLD), {0, 1, 0}, 1e-6f));
}

TEST_F(TransformTest, FailedWorldTransformIsTriedAgain) {
  ASSERT_TRUE(d_->SetMatrix(&kSkewed, MatrixTarget::World));
  // With the send refused, m_worldSent must stay false. If it were set before the result is known,
  // the next apply would skip the matrix and the device would keep the old one.
  soft::FailCall("IDirect3DDevice7::SetTransform", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->ApplyWorldTransforms());
  EXPECT_FALSE(d_->transforms.m_worldSent);
  soft::ClearFaults();
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  EXPECT_TRUE(d_->transforms.m_worldSent);
}

TEST_F(TransformTest, ViewMatrixIsSentAtOnceAndTheCameraMatrixStays) {
  // A camera far from the identity, so that the comparison at the end can tell the camera matrix
  // from both the default and the view set below.
  CameraAt({5, 6, 7}, 0.5f, 0.25f, 0.125f, 1);
  Matrix43 camera{};
  ASSERT_TRUE(d_->GetMatrix(&camera, MatrixTarget::View));
  SettleWorld();
  const Matrix43 view{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  EXPECT_TRUE(d_->SetMatrix(&view, MatrixTarget::View));
  // Each engine row (x, y, z) becomes (-y, z, x), because engine left is minus the Direct3D x,
  // engine up is its y and engine forward its z. The first row (1, 2, 3) turns into (-2, 3, 1),
  // and the translation row goes the same way.
  const std::array<float, 16> converted{-2, 3, 1, 0, -5, 6, 4, 0, -8, 9, 7, 0, -11, 12, 10, 1};
  EXPECT_TRUE(test::TraceHasLine({".SetTransform(state=D3DTRANSFORMSTATE_VIEW"}));
  EXPECT_TRUE(MatrixNear(DeviceTransform(D3DTRANSFORMSTATE_VIEW), converted, 0));
  EXPECT_TRUE(MatrixNear(*d_->GetViewTransform(), converted, 0));
  EXPECT_TRUE(d_->transforms.m_screenTransformStale);
  // The view does not enter the world transform, so replacing it must not cause the world matrix
  // to be sent again.
  EXPECT_TRUE(d_->transforms.m_worldSent);
  Matrix43 after{};
  ASSERT_TRUE(d_->GetMatrix(&after, MatrixTarget::View));
  EXPECT_TRUE(SameMatrix(after, camera)) << "View reads the camera of the last SetCamera";
}

// ---- Camera, projection and view ---------------------------------------------------------

TEST_F(TransformTest, CameraAtTheOriginMapsEngineAxesToDirect3DAxes) {
  soft::ClearTrace();
  CameraAt({0, 0, 0}, 0, 0, 0, 1);
  // Forward is z, left is -x, up is y.
  const std::array<float, 16> view{0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  EXPECT_TRUE(MatrixNear(*d_->GetViewTransform(), view, 0));
  EXPECT_TRUE(MatrixNear(DeviceTransform(D3DTRANSFORMSTATE_VIEW), view, 0));
  // SetCamera sends both matrices itself, projection before view; unlike the world matrix they do
  // not wait for ApplyWorldTransforms.
  EXPECT_TRUE(test::TraceHasInOrder({".SetTransform(state=D3DTRANSFORMSTATE_PROJECTION",
                                     ".SetTransform(state=D3DTRANSFORMSTATE_VIEW"}));
}

TEST_F(TransformTest, ProjectionOfZoomHalfOnTheWholeWindow) {
  CameraAt({0, 0, 0}, 0, 0, 0, 0.5f);
  // The first scale is 2 x zoom = 1, and the second is that times 640 / 480, which keeps pixels
  // square. With near 1 and far 400 the depth terms are far / (far - near) = 400 / 399 and its
  // negative times near.
  const std::array<float, 16> projection{1, 0, 0, 0, 0, 1.3333334f, 0, 0, 0, 0, 400.0f / 399.0f, 1,
                                         0, 0, -400.0f / 399.0f, 0};
  EXPECT_TRUE(MatrixNear(*d_->GetProjectionTransform(), projection, 1e-6f));
  EXPECT_TRUE(MatrixNear(DeviceTransform(D3DTRANSFORMSTATE_PROJECTION), projection, 1e-6f));
  EXPECT_EQ(d_->GetProjectionTransform()->_11, 1.0f);
}

// Far comes from the viewport the engine last set; near is always 1.
TEST_F(TransformTest, ProjectionTakesFarFromTheViewport) {
  ViewportDesc viewport{};
  ASSERT_TRUE(d_->GetViewport(&viewport));
  // The near plane of 5 is there to be ignored: with it _33 would be 100 / 95, while near 1 gives
  // 100 / 99.
  viewport.nearPlane = 5.0f;
  viewport.farPlane = 100.0f;
  ASSERT_TRUE(d_->SetViewport(&viewport));
  CameraAt({0, 0, 0}, 0, 0, 0, 1);
  EXPECT_NEAR(d_->GetProjectionTransform()->_33, 100.0f / 99.0f, 1e-6f);
  EXPECT_NEAR(d_->GetProjectionTransform()->_43, -100.0f / 99.0f, 1e-6f);
  // SetViewport alone keeps the near plane it is given, so the 1 read back here was written into
  // the stored viewport by SetCamera.
  ASSERT_TRUE(d_->GetViewport(&viewport));
  EXPECT_EQ(viewport.nearPlane, 1.0f);
}

struct CameraCase {
  const char* name;
  Point position;
  float yaw, pitch, roll;
  Point world;
  Point camera;   // engine axes: x forward, y left, z up
};

void PrintTo(const CameraCase& c, std::ostream* out) { *out << c.name; }

const float kC3 = std::cos(0.3f), kS3 = std::sin(0.3f);

// In yaw_turns_left the point is (0, 10, 0) from the camera, and a quarter turn faces +y, so it is
// 10 ahead. In yaw_before_pitch the yaw is undone first, giving (10 cos, 0, 10 sin), then the
// pitch, giving (10, 0, 0); the other order would leave a sideways part.
const CameraCase kCameras[] = {
    {"translated", {5, 5, 1}, 0, 0, 0, {15, 6, 1}, {10, 1, 0}},
    {"yaw_turns_left", {5, 5, 1}, kPi / 2, 0, 0, {5, 15, 1}, {10, 0, 0}},
    {"pitch_looks_up", {0, 0, 0}, 0, 0.3f, 0, {10 * kC3, 0, 10 * kS3}, {10, 0, 0}},
    {"roll", {0, 0, 0}, 0, 0, 0.3f, {0, 1, 0}, {0, kC3, -kS3}},
    {"yaw_before_pitch", {0, 0, 0}, kPi / 2, 0.3f, 0, {0, 10 * kC3, 10 * kS3}, {10, 0, 0}},
    {"yaw_wrapped", {0, 0, 0}, 5 * kPi / 2, 0, 0, {0, 10, 0}, {10, 0, 0}},
};

class CameraTest : public TransformTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraTest, CameraMatrixTakesWorldPointsToCameraSpace) {
  const CameraCase& c = GetParam();
  CameraAt(c.position, c.yaw, c.pitch, c.roll, 1);
  Matrix43 camera{};
  ASSERT_TRUE(d_->GetMatrix(&camera, MatrixTarget::View));
  // The matrix read back with View is in engine axes, without the Direct3D axis change and without
  // zoom, so the expected distances are plain world units.
  EXPECT_TRUE(PointNear(Transform(c.world, camera), c.camera, 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraTest, ::testing::ValuesIn(kCameras),
                         [](const auto& info) { return std::string(info.param.name); });

// Object space to camera space, with the two screen axes scaled by
// width / 256 x zoom (2.5 at zoom 1 on 640 pixels).
TEST_F(TransformTest, ObjectToCameraMatrixFollowsWorldAndCamera) {
  const Matrix43 world = Translation(10, 0, 0);
  ASSERT_TRUE(d_->SetMatrix(&world, MatrixTarget::World));
  CameraAt({0, 0, 0}, 0, 0, 0, 1);
  soft::ClearTrace();
  // The world matrix set above has not been sent yet. Asking for this matrix applies the world
  // first, which is why a SetTransform for it shows in the trace.
  const Matrix43* objectToCamera = d_->GetObjectToCameraMatrix();
  // The object point (0, 1, 1) is at (10, 1, 1) in the world and in the camera; y and z are then
  // multiplied by 2.5, and the forward distance is left alone.
  EXPECT_TRUE(PointNear(Transform({0, 1, 1}, *objectToCamera), {10, 2.5f, 2.5f}, 1e-5f));
  EXPECT_TRUE(test::TraceHasLine({".SetTransform(state=D3DTRANSFORMSTATE_WORLD,"}));
  EXPECT_FALSE(d_->transforms.m_objectToCameraStale);

  soft::ClearTrace();
  // With nothing changed since, the same pointer comes back and the device is not touched.
  EXPECT_EQ(d_->GetObjectToCameraMatrix(), objectToCamera);
  EXPECT_TRUE(soft::TraceLines().empty());

  const Matrix43 moved = Translation(20, 0, 0);
  ASSERT_TRUE(d_->SetMatrix(&moved, MatrixTarget::World));
  EXPECT_TRUE(PointNear(Transform({0, 1, 1}, *d_->GetObjectToCameraMatrix()), {20, 2.5f, 2.5f}, 1e-5f));
  // A change of camera alone must also make the matrix stale: zoom 2 doubles the scale to 5 while
  // the world stays where it was.
  CameraAt({0, 0, 0}, 0, 0, 0, 2);
  EXPECT_TRUE(PointNear(Transform({0, 1, 1}, *d_->GetObjectToCameraMatrix()), {20, 5, 5}, 1e-5f));
}

// Turning the local matrix on or off changes the world the device gets, so
// the object-to-camera matrix follows in both directions.
TEST_F(TransformTest, ObjectToCameraMatrixFollowsTheLocalMatrixSwitch) {
  const Matrix43 local = Translation(5, 0, 0);
  ASSERT_TRUE(d_->SetMatrix(&local, MatrixTarget::Local));
  CameraAt({0, 0, 0}, 0, 0, 0, 1);
  SettleWorld();
  const struct {
    bool enable;
    float cameraX;
  } steps[] = {{true, 5}, {false, 0}, {true, 5}};
  for (const auto& step : steps) {
    ASSERT_TRUE(d_->SetLocalMatrixEnabled(step.enable));
    const Point origin = Transform({0, 0, 0}, *d_->GetObjectToCameraMatrix());
    EXPECT_TRUE(PointNear(origin, {step.cameraX, 0, 0}, 1e-6f)) << "local matrix " << step.enable;
    EXPECT_TRUE(PointNear(DeviceTranslation(D3DTRANSFORMSTATE_WORLD), {step.cameraX, 0, 0}, 1e-6f))
        << "local matrix " << step.enable;
  }
}

TEST_F(TransformTest, ScreenTransformMapsWorldPointsToPixels) {
  // Depth 100 in front of near 1 and far 400: (100 - 1) / 100 x 400 / 399.
  const float kDepthAt100 = 99.0f * 400.0f / 399.0f / 100.0f;
  CameraAt({0, 0, 0}, 0, 0, 0, 0.5f);
  const D3DMATRIX* screen = d_->GetScreenTransform();
  EXPECT_FALSE(d_->transforms.m_screenTransformStale);
  EXPECT_TRUE(PointNear(ToScreen({100, 0, 0}, *screen), {320, 240, kDepthAt100}, 1e-3f)) << "straight ahead: the centre";
  // With zoom 0.5 the horizontal scale is 1, so 50 left at distance 100 is half of the half width:
  // 320 - 160 = 160. The point above works the same way: 37.5 x 4 / 3 / 100 is 0.5, and 240 - 120
  // = 120.
  EXPECT_TRUE(PointNear(ToScreen({100, 50, 0}, *screen), {160, 240, kDepthAt100}, 1e-3f)) << "to the left";
  EXPECT_TRUE(PointNear(ToScreen({100, 0, 37.5f}, *screen), {320, 120, kDepthAt100}, 1e-3f)) << "above";

  // The first two fields are y and then x, so this is a 200 x 100 rectangle at x 100, y 50. Its
  // centre is (100 + 100, 50 + 50), the pixel expected below.
  const ViewportDesc corner{50, 100, 200, 100, {-1, 1, -1, 1}, 0, 1, 1, 400};
  ASSERT_TRUE(d_->SetViewport(&corner));
  EXPECT_TRUE(d_->transforms.m_screenTransformStale);
  EXPECT_TRUE(PointNear(ToScreen({100, 0, 0}, *d_->GetScreenTransform()), {200, 100, kDepthAt100}, 1e-3f));
}

// ---- Viewport -------------------------------------------------------------------------

struct ViewportCase {
  const char* name;
  // Held in the field order of ViewportDesc, with y before x, while the trace and the platform
  // call give x first.
  uint32_t y, x, width, height;   // asked
  uint32_t clampedY, clampedX, clampedWidth, clampedHeight;
};

void PrintTo(const ViewportCase& c, std::ostream* out) { *out << c.name; }

// The corner is clamped first, to at most the render size less 2, so x 1000 becomes 638 and y 1000
// becomes 478. The size is then cut to what remains: 640 - 638 = 2 pixels wide, or 480 - 100 = 380
// high.
const ViewportCase kViewports[] = {
    {"inside", 20, 10, 100, 50, 20, 10, 100, 50},
    {"x_past_the_right_edge", 0, 1000, 100, 480, 0, 638, 2, 480},
    {"width_past_the_right_edge", 0, 0, 800, 480, 0, 0, 640, 480},
    {"y_past_the_bottom", 1000, 0, 640, 10, 478, 0, 640, 2},
    {"height_past_the_bottom", 100, 0, 640, 480, 100, 0, 640, 380},
};

class ViewportTest : public TransformTest, public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(ViewportTest, ClampedToTheRenderRectangleSentAndStored) {
  const ViewportCase& c = GetParam();
  // The depth range, the planes and the reserved values are all unlike the defaults, so a field
  // that is dropped or swapped on the way to storage shows up.
  const ViewportDesc asked{c.y, c.x, c.width, c.height, {-1, 1, -1, 2}, 0.25f, 0.75f, 3, 250};
  soft::ClearTrace();
  ASSERT_TRUE(d_->SetViewport(&asked));
  EXPECT_TRUE(test::TraceHasLine({".SetViewport(x=" + std::to_string(c.clampedX) + ", y=" + std::to_string(c.clampedY) +
                                  ", width=" + std::to_string(c.clampedWidth) +
                                  ", height=" + std::to_string(c.clampedHeight) + ", minZ=0.25, maxZ=0.75) -> D3D_OK"}));
  ViewportDesc stored{};
  ASSERT_TRUE(d_->GetViewport(&stored));
  EXPECT_EQ(stored.x, c.clampedX);
  EXPECT_EQ(stored.y, c.clampedY);
  EXPECT_EQ(stored.width, c.clampedWidth);
  EXPECT_EQ(stored.height, c.clampedHeight);
  EXPECT_EQ(std::memcmp(stored.reserved, asked.reserved, sizeof asked.reserved), 0);
  EXPECT_EQ(stored.minZ, 0.25f);
  EXPECT_EQ(stored.maxZ, 0.75f);
  EXPECT_EQ(stored.nearPlane, 3.0f);
  EXPECT_EQ(stored.farPlane, 250.0f);
}

INSTANTIATE_TEST_SUITE_P(Viewports, ViewportTest, ::testing::ValuesIn(kViewports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, FailedSetViewportKeepsTheOldViewport) {
  ViewportDesc before{};
  ASSERT_TRUE(d_->GetViewport(&before));
  // Builds the matrix beforehand, so its stale flag is clear when the failing call starts.
  d_->GetScreenTransform();
  const ViewportDesc asked{10, 10, 100, 100, {0, 0, 0, 0}, 0, 1, 1, 50};
  soft::FailCall("IDirect3DDevice7::SetViewport", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->SetViewport(&asked));
  ViewportDesc after{};
  ASSERT_TRUE(d_->GetViewport(&after));
  EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
  // The refused call still marks the screen matrix stale. As the stored viewport is unchanged, the
  // next request just rebuilds the same matrix.
  EXPECT_TRUE(d_->transforms.m_screenTransformStale);
}

// ---- Vertex blending -------------------------------------------------------------------

class BlendTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    ASSERT_TRUE(d_->SetBlendMatrix(0, &first_));
    ASSERT_TRUE(d_->SetBlendMatrix(1, &second_));
  }

  // The two matrices move along different axes, so a translation read from the device tells which
  // of them was sent to which state.
  const Matrix43 first_ = Translation(2, 0, 0);
  const Matrix43 second_ = Translation(0, 3, 0);
};

TEST_F(BlendTest, TwoMatricesGoAfterTheWorldSecondFirst) {
  soft::ClearTrace();
  ASSERT_TRUE(d_->SetBlendMatrixCount(2));
  EXPECT_TRUE(test::TraceHasLine({".SetRenderState(state=D3DRENDERSTATE_VERTEXBLEND, value=0x2) -> D3D_OK"}));
  EXPECT_EQ(d_->GetBlendMatrixCount(), 2);
  // Setting a new world matrix clears the sent flag, so the first apply below has to send all
  // three matrices.
  ASSERT_TRUE(d_->SetMatrix(&kSkewed, MatrixTarget::World));
  soft::ClearTrace();
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  EXPECT_TRUE(test::TraceHasInOrder({".SetTransform(state=D3DTRANSFORMSTATE_WORLD,",
                                     ".SetTransform(state=D3DTRANSFORMSTATE_WORLD2,",
                                     ".SetTransform(state=D3DTRANSFORMSTATE_WORLD1,"}));
  EXPECT_EQ(SetTransformCalls(), 3);
  EXPECT_TRUE(PointNear(DeviceTranslation(D3DTRANSFORMSTATE_WORLD1), {2, 0, 0}, 0));
  EXPECT_TRUE(PointNear(DeviceTranslation(D3DTRANSFORMSTATE_WORLD2), {0, 3, 0}, 0));

  soft::ClearTrace();
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  EXPECT_TRUE(test::TraceHasInOrder({".SetTransform(state=D3DTRANSFORMSTATE_WORLD2,",
                                     ".SetTransform(state=D3DTRANSFORMSTATE_WORLD1,"}));
  EXPECT_EQ(SetTransformCalls(), 2) << "the world was sent; the blend matrices go every time";
}

TEST_F(BlendTest, OneMatrixSendsOnlyTheFirst) {
  ASSERT_TRUE(d_->SetBlendMatrixCount(1));
  EXPECT_TRUE(test::TraceHasLine({"D3DRENDERSTATE_VERTEXBLEND, value=0x1) -> D3D_OK"}));
  // The world goes out here, before the trace is cleared, so the single call counted below is the
  // first blend matrix.
  SettleWorld();
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  EXPECT_TRUE(test::TraceHasLine({".SetTransform(state=D3DTRANSFORMSTATE_WORLD1,"}));
  EXPECT_EQ(SetTransformCalls(), 1);
}

// With the local matrix on, the world matrix is the parent of each blend
// matrix too.
TEST_F(BlendTest, LocalMatrixEnabledMakesTheWorldTheParentOfTheBlendMatrices) {
  const Matrix43 world = RotationZ(kPi / 2);
  ASSERT_TRUE(d_->SetMatrix(&world, MatrixTarget::World));
  ASSERT_TRUE(d_->SetLocalMatrixEnabled(true));
  ASSERT_TRUE(d_->SetBlendMatrixCount(2));
  EXPECT_TRUE(d_->ApplyWorldTransforms());
  // The blend offset (2, 0, 0) is applied first and then given the world's quarter turn, ending at
  // (0, 2, 0). For the second matrix (0, 3, 0) ends at (-3, 0, 0).
  EXPECT_TRUE(PointNear(DeviceTranslation(D3DTRANSFORMSTATE_WORLD1), {0, 2, 0}, 1e-6f));
  EXPECT_TRUE(PointNear(DeviceTranslation(D3DTRANSFORMSTATE_WORLD2), {-3, 0, 0}, 1e-6f));
}

TEST_F(BlendTest, CountOutsideZeroToTwoChangesNothing) {
  // Starts from 2 and not from the initial count, so that both a reset and a clamp to the nearer
  // limit of -1 would be noticed.
  ASSERT_TRUE(d_->SetBlendMatrixCount(2));
  soft::ClearTrace();
  for (int32_t count : {3, -1}) {
    SCOPED_TRACE(count);
    EXPECT_FALSE(d_->SetBlendMatrixCount(count));
    EXPECT_EQ(d_->GetBlendMatrixCount(), 2);
  }
  EXPECT_TRUE(soft::TraceLines().empty());
}

TEST_F(BlendTest, IndexOtherThanZeroOrOneIsRefused) {
  for (int32_t index : {2, -1}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(d_->SetBlendMatrix(index, &kSkewed));
    // Filled with a known matrix beforehand, so that a write by the refused call can be seen.
    Matrix43 out = kOther;
    EXPECT_FALSE(d_->GetBlendMatrix(index, &out));
    EXPECT_TRUE(SameMatrix(out, kOther)) << "nothing written";
  }
  Matrix43 out{};
  ASSERT_TRUE(d_->GetBlendMatrix(0, &out));
  EXPECT_TRUE(SameMatrix(out, first_));
  ASSERT_TRUE(d_->GetBlendMatrix(1, &out));
  EXPECT_TRUE(SameMatrix(out, second_));
}

// ---- Frustum planes ------------------------------------------------------------------

enum Plane { kLeft, kRight, kBottom, kTop };

// N . q - d for each of the four planes: not negative on the inner side.
std::array<float, 4> SidesOf(const float* planes, Point q) {
  std::array<float, 4> sides{};
  for (int i = 0; i < 4; ++i) {
    // Each plane takes four floats, the normal and then the distance d, in the order of the Plane
    // enumerators. With the normals pointing inwards, a negative result means outside.
    const float* p = planes + 4 * i;
    sides[i] = p[0] * q.x + p[1] * q.y + p[2] * q.z - p[3];
  }
  return sides;
}

struct FrustumCase {
  const char* name;
  Point position;
  float yaw;
  float zoom;
  Point point;
  std::array<bool, 4> inside;   // left, right, bottom, top
};

void PrintTo(const FrustumCase& c, std::ostream* out) { *out << c.name; }

// At zoom z on 640 x 480 the left edge of the screen lies along
// (640 z, 320, 0) and the top edge along (640 z, 0, 240), as the projection
// draws them.
const FrustumCase kFrustumPoints[] = {
    {"ahead", {0, 0, 0}, 0, 1, {100, 0, 0}, {true, true, true, true}},
    {"behind", {0, 0, 0}, 0, 1, {-100, 0, 0}, {false, false, false, false}},
    {"far_left", {0, 0, 0}, 0, 1, {10, 1000, 0}, {false, true, true, true}},
    {"far_right", {0, 0, 0}, 0, 1, {10, -1000, 0}, {true, false, true, true}},
    {"far_down", {0, 0, 0}, 0, 1, {10, 0, -1000}, {true, true, false, true}},
    {"far_up", {0, 0, 0}, 0, 1, {10, 0, 1000}, {true, true, true, false}},
    {"just_inside_the_left_edge", {0, 0, 0}, 0, 1, {640, 319, 0}, {true, true, true, true}},
    {"just_outside_the_left_edge", {0, 0, 0}, 0, 1, {640, 321, 0}, {false, true, true, true}},
    {"just_inside_the_top_edge", {0, 0, 0}, 0, 1, {640, 0, 239}, {true, true, true, true}},
    {"just_outside_the_top_edge", {0, 0, 0}, 0, 1, {640, 0, 241}, {true, true, true, false}},
    {"zoom_2_narrows_the_left_edge", {0, 0, 0}, 0, 2, {640, 319, 0}, {false, true, true, true}},
    {"zoom_2_inside_the_left_edge", {0, 0, 0}, 0, 2, {1280, 319, 0}, {true, true, true, true}},
    {"moved_and_turned_ahead", {50, 20, 5}, kPi / 2, 1, {50, 120, 5}, {true, true, true, true}},
    {"moved_and_turned_far_left", {50, 20, 5}, kPi / 2, 1, {-950, 120, 5}, {false, true, true, true}},
};

class FrustumTest : public TransformTest, public ::testing::WithParamInterface<FrustumCase> {};

TEST_P(FrustumTest, PointsAreOnTheInnerSideOfThePlanesTheyAreInside) {
  const FrustumCase& c = GetParam();
  // Must come before the camera is set: SetCamera is what works out the planes, and it leaves them
  // alone while they are disabled.
  EXPECT_TRUE(d_->SetFrustumPlanesEnabled(1));
  CameraAt(c.position, c.yaw, 0, 0, c.zoom);
  const float* planes = d_->GetFrustumPlanes(0);
  const std::array<float, 4> sides = SidesOf(planes, c.point);
  const char* names[] = {"left", "right", "bottom", "top"};
  // A point exactly on a plane counts as inside. At zoom 1 the left edge at distance 640 is y =
  // 320, so 319 passes and 321 does not; at zoom 2 the edge there is y = 160 and 319 is out.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sides[i] >= 0, c.inside[i]) << names[i] << " side " << sides[i];
  // All four planes pass through the camera's position, so each distance d has to follow the
  // camera when it moves, not just the normals.
  const std::array<float, 4> atTheCamera = SidesOf(planes, c.position);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(atTheCamera[i], 0, 1e-4f) << names[i] << ": the planes meet at the camera";
}

INSTANTIATE_TEST_SUITE_P(Points, FrustumTest, ::testing::ValuesIn(kFrustumPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// The camera-space normals are made for the zoom the planes are used with:
// a zoom changed while the planes were off still counts as a change.
TEST_F(TransformTest, FrustumNormalsFollowAZoomChangedWhileThePlanesWereOff) {
  ASSERT_TRUE(d_->SetFrustumPlanesEnabled(1));
  CameraAt({0, 0, 0}, 0, 0, 0, 1);
  EXPECT_GE(SidesOf(d_->GetFrustumPlanes(0), {640, 319, 0})[kLeft], 0);
  // Enabling returns true and disabling returns false, so the false here is the expected answer
  // and not a failure.
  EXPECT_FALSE(d_->SetFrustumPlanesEnabled(0));
  CameraAt({0, 0, 0}, 0, 0, 0, 2);
  // Two cameras at zoom 2 while the planes are off make 2 the previous zoom as well. Code that
  // compared the new zoom just with the last camera's would see no change below and keep the
  // normals made for zoom 1.
  CameraAt({0, 0, 0}, 0, 0, 0, 2);
  EXPECT_TRUE(d_->SetFrustumPlanesEnabled(1));
  CameraAt({0, 0, 0}, 0, 0, 0, 2);
  EXPECT_LT(SidesOf(d_->GetFrustumPlanes(0), {640, 319, 0})[kLeft], 0) << "zoom 2 narrows the view";
  EXPECT_GE(SidesOf(d_->GetFrustumPlanes(0), {1280, 319, 0})[kLeft], 0);
}

TEST_F(TransformTest, FrustumPlanesStayAsTheyWereWhileDisabled) {
  // Any value other than 0 is meant to enable the planes, so 7 stands in for 1.
  ASSERT_TRUE(d_->SetFrustumPlanesEnabled(7));
  CameraAt({0, 0, 0}, 0, 0, 0, 1);
  // A copy and not the pointer: if the planes were rewritten in place, comparing the array with
  // itself would hide it.
  float before[16];
  std::memcpy(before, d_->GetFrustumPlanes(0), sizeof before);
  // Shows that the copied planes were really worked out, so the comparison at the end is not
  // between two untouched arrays.
  EXPECT_LT(SidesOf(before, {10, 1000, 0})[kLeft], 0);

  EXPECT_FALSE(d_->SetFrustumPlanesEnabled(0));
  // Position, yaw, pitch and zoom all differ from the first camera, so an update of either normals
  // or distances would show.
  CameraAt({100, 100, 100}, 1, 0.5f, 0, 3);
  EXPECT_TRUE(ElementsNear(d_->GetFrustumPlanes(0), before, 16, 0));
}

}  // namespace

// Projecting points through the 3D device's own vertex processing: the two
// buffers and how they grow, the strides read and written, the lighting it
// turns off, where points land, and what a failed step leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/call_sites.h"
#include "tests/common/device_fixture.h"
#include "tests/common/vertex_buffer_bytes.h"

namespace {

using test::DeviceTest;
using test::ModeOf;
using test::PlatformBytes;

// Both texts stop just before the vertex count, so a test can append "vertices=10" or match a
// creation of any size. They spell the flags exactly as the trace prints them.
constexpr const char* kInputBuffer = "CreateVertexBuffer(caps=D3DVBCAPS_SYSTEMMEMORY|D3DVBCAPS_DONOTCLIP, fvf=D3DFVF_XYZ, ";
constexpr const char* kOutputBuffer =
    "CreateVertexBuffer(caps=D3DVBCAPS_SYSTEMMEMORY|D3DVBCAPS_DONOTCLIP, fvf=D3DFVF_XYZRHW, ";
// Marks floats nothing has written; the results expected in these tests lie between 0 and 640, far
// from it.
constexpr float kUntouched = -12345.0f;

// The object a traced CreateVertexBuffer made, e.g. "IDirect3DVertexBuffer7#2";
// empty when no line has the text.
std::string BufferMadeBy(const std::string& creation) {
  // The first matching line that names a buffer wins, so with several creations in the trace the
  // oldest is returned.
  for (const std::string& line : soft::TraceLinesContaining(creation)) {
    const std::size_t at = line.find("buffer=");
    if (at != std::string::npos) return line.substr(at + 7, line.find_first_of(",)", at) - at - 7);
  }
  return {};
}

int VertexBuffersAlive() { return soft::LiveObjectCount("IDirect3DVertexBuffer7"); }

// A started 640 x 480 device with the camera at the origin looking along
// the engine's x axis at zoom 0.5: a point 100 ahead and 50 to the left is
// half way to the left edge.
class ProjectionTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    StartWithCamera();
  }

  // Kept apart from SetUp so that a test can start the device again, whether it is still running
  // or was shut down. The trace ends up empty, so later counts cover the projection alone.
  void StartWithCamera() {
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    const float origin[3] = {0, 0, 0};
    ASSERT_TRUE(d_->SetCamera(origin, 0, 0, 0, 0.5f));
    soft::ClearTrace();
  }

  // count points, each three floats, srcStride bytes apart; the output
  // starts as kUntouched everywhere.
  void Project(int32_t count, int32_t srcStride = 12, int32_t dstStride = 16) {
    // At least one record is allocated even for a count of 0 or -1, so the pointers passed on are
    // not null and the count alone is what gets refused. Strides are in bytes: 3 points at 20 make
    // 3 * 20 / 4 = 15 floats.
    source_.assign(std::max(count, 1) * srcStride / sizeof(float), kUntouched);
    for (int32_t i = 0; i < count; ++i) {
      // With a stride of 20, point 2 begins at float 2 * 20 / 4 = 10. The floats between points
      // keep kUntouched, so a copy that ignored the stride would carry that value along.
      float* point = &source_[i * srcStride / sizeof(float)];
      point[0] = 100;
      point[1] = static_cast<float>(i);
      point[2] = 0;
    }
    result_.assign(std::max(count, 1) * dstStride / sizeof(float), kUntouched);
    d_->ProjectPoints(source_.data(), srcStride, result_.data(), dstStride, count);
  }

  bool OutputUntouched() const {
    // Exact comparison is right here, since an untouched float still holds the very value assigned
    // to it.
    for (float value : result_)
      if (value != kUntouched) return false;
    return true;
  }

  uint32_t Capacity() const { return d_->projection.m_projectCapacity; }

  std::vector<float> source_;
  std::vector<float> result_;
};

TEST_F(ProjectionTest, BuffersAreMadeOnceAndOnlyGrow) {
  Project(10);
  EXPECT_TRUE(test::TraceHasInOrder({std::string(kInputBuffer) + "vertices=10, flags=0x0",
                                     std::string(kOutputBuffer) + "vertices=10, flags=0x0"}));
  EXPECT_EQ(Capacity(), 10u);
  // The pointer is kept to show that a smaller projection uses the same buffer.
  IDirect3DVertexBuffer7* input = d_->projection.m_projectSourceBuffer;
  ASSERT_TRUE(input && d_->projection.m_projectResultBuffer);
  // The names are read now because they come from the trace, which is cleared next; the releases
  // further down are matched by them.
  const std::string inputName = BufferMadeBy(kInputBuffer);
  const std::string outputName = BufferMadeBy(kOutputBuffer);
  ASSERT_FALSE(inputName.empty() || outputName.empty());

  soft::ClearTrace();
  // 5 points fit the capacity of 10, so nothing is released or made, and the capacity does not
  // shrink.
  Project(5);
  EXPECT_EQ(soft::CallCount("IDirect3D7::CreateVertexBuffer"), 0);
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Release"), 0);
  EXPECT_EQ(d_->projection.m_projectSourceBuffer, input);
  EXPECT_EQ(Capacity(), 10u);

  soft::ClearTrace();
  // 20 points do not fit, so both old buffers are released before either new one is made.
  Project(20);
  EXPECT_TRUE(test::TraceHasInOrder({inputName + ".Release() -> 0", outputName + ".Release() -> 0",
                                     std::string(kInputBuffer) + "vertices=20",
                                     std::string(kOutputBuffer) + "vertices=20"}));
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Release"), 2);
  EXPECT_EQ(VertexBuffersAlive(), 2) << soft::LiveObjectReport();
  EXPECT_EQ(Capacity(), 20u);
}

TEST_F(ProjectionTest, InputBufferHoldsThePointsPackedWhateverTheStride) {
  Project(3, 20);
  // Three points of three floats are 3 * 12 = 36 bytes, although the source spans 3 * 20 = 60.
  EXPECT_TRUE(test::TraceHasLine({".Lock(flags=DDLOCK_WRITEONLY|DDLOCK_DISCARDCONTENTS, size=36) -> D3D_OK"}));
  const std::vector<uint8_t> bytes = PlatformBytes(d_->projection.m_projectSourceBuffer);
  ASSERT_EQ(bytes.size(), 36u);
  std::vector<float> packed(9);
  std::memcpy(packed.data(), bytes.data(), bytes.size());
  EXPECT_EQ(packed, (std::vector<float>{100, 0, 0, 100, 1, 0, 100, 2, 0}));
}

TEST_F(ProjectionTest, LightingIsTurnedOffOnceAndADrawWithNormalsTurnsItBackOn) {
  ASSERT_TRUE(d_->renderStates.m_lightingEnabled);
  Project(1);
  // The lighting state goes out before the first buffer is made; the refusal test below depends on
  // this order.
  EXPECT_TRUE(test::TraceHasInOrder({"state=D3DRENDERSTATE_LIGHTING, value=0x0) -> D3D_OK", kInputBuffer}));
  EXPECT_FALSE(d_->renderStates.m_lightingEnabled);

  soft::ClearTrace();
  // The flag is already off, so a second projection sends no lighting state.
  Project(1);
  EXPECT_TRUE(soft::TraceLinesContaining("D3DRENDERSTATE_LIGHTING").empty());

  const uint16_t triangle[] = {0, 1, 2};
  // Format 0x00D has position, normal and diffuse: 12 + 12 + 4 = 28 bytes a vertex.
  const std::vector<uint8_t> vertices(3 * 28, 0);
  ASSERT_TRUE(d_->BeginFrame());
  // Projection and draws share one lighting flag. Had the projection turned lighting off without
  // recording it, this draw would not turn it back on.
  d_->DrawIndexedVertices(0, 0x00D, vertices.data(), 3, triangle, 3, 0);
  d_->EndFrame();
  EXPECT_TRUE(test::TraceHasLine({"state=D3DRENDERSTATE_LIGHTING, value=0x1"}));
}

// A refused lighting state stops the chain before any buffer is made, but
// the world still goes to the device.
TEST_F(ProjectionTest, RefusedLightingStateMakesNoBuffers) {
  // Nine numbers of an identity and then a move of 3 along x, which leaves a world transform
  // waiting to be sent.
  const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0};
  ASSERT_TRUE(d_->SetMatrix(reinterpret_cast<const Matrix43*>(world), MatrixTarget::World));
  soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_GENERIC);
  Project(4);
  soft::ClearFaults();
  EXPECT_EQ(soft::CallCount("IDirect3D7::CreateVertexBuffer"), 0);
  EXPECT_TRUE(test::TraceHasLine({".SetTransform(state=D3DTRANSFORMSTATE_WORLD,"}));
  // The flag holds what was asked and not what the device accepted.
  EXPECT_FALSE(d_->renderStates.m_lightingEnabled);
  EXPECT_EQ(Capacity(), 0u);
  EXPECT_TRUE(OutputUntouched());

  // This call finds the flag already off, so it gets past the lighting step and makes both
  // buffers.
  Project(4);
  EXPECT_EQ(Capacity(), 4u);
  EXPECT_EQ(VertexBuffersAlive(), 2);
}

struct CreationFailureCase {
  const char* name;
  int failingCreation;   // 1: the input buffer, 2: the output buffer
  int buffersLeft;       // alive until the next call or a release
};

void PrintTo(const CreationFailureCase& c, std::ostream* out) { *out << c.name; }

// The input buffer is made first. If its creation fails, nothing is left; if the second one fails,
// the input buffer remains.
const CreationFailureCase kCreationFailures[] = {
    {"input_buffer", 1, 0},
    {"output_buffer", 2, 1},
};

class ProjectionCreationTest : public ProjectionTest, public ::testing::WithParamInterface<CreationFailureCase> {};

TEST_P(ProjectionCreationTest, FailedCreationRecordsNoCapacityAndIsTriedAgain) {
  soft::FailCall("IDirect3D7::CreateVertexBuffer", GetParam().failingCreation, DDERR_OUTOFMEMORY);
  Project(10);
  soft::ClearFaults();
  // A capacity of 0 is what makes the next call create the buffers again, even when one of them
  // exists.
  EXPECT_EQ(Capacity(), 0u);
  EXPECT_EQ(VertexBuffersAlive(), GetParam().buffersLeft);
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Lock"), 0);
  EXPECT_TRUE(OutputUntouched());

  soft::ClearTrace();
  Project(10);
  // Both buffers are made anew. In the output case the input buffer left over has to be released
  // first, or three would be alive below.
  EXPECT_EQ(soft::CallCount("IDirect3D7::CreateVertexBuffer"), 2);
  EXPECT_EQ(Capacity(), 10u);
  EXPECT_EQ(VertexBuffersAlive(), 2) << soft::LiveObjectReport();
}

TEST_P(ProjectionCreationTest, ShutdownReleasesWhateverBufferExists) {
  soft::FailCall("IDirect3D7::CreateVertexBuffer", GetParam().failingCreation, DDERR_OUTOFMEMORY);
  Project(10);
  soft::ClearFaults();
  // One or both buffers may be missing at this point, so each pointer has to be checked by itself.
  d_->Shutdown();
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  EXPECT_EQ(d_->projection.m_projectSourceBuffer, nullptr);
  EXPECT_EQ(d_->projection.m_projectResultBuffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Creations, ProjectionCreationTest, ::testing::ValuesIn(kCreationFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectionTest, ReleaseDisplayResourcesReleasesTheBuffers) {
  Project(10);
  ASSERT_EQ(VertexBuffersAlive(), 2);
  d_->ReleaseDisplayResources();
  EXPECT_EQ(VertexBuffersAlive(), 0);
  // The capacity must go back to 0 with the buffers; a 10 left here would let the next projection
  // use buffers that are gone.
  EXPECT_EQ(Capacity(), 0u);
  EXPECT_EQ(d_->projection.m_projectSourceBuffer, nullptr);
  EXPECT_EQ(d_->projection.m_projectResultBuffer, nullptr);
}

TEST_F(ProjectionTest, NoPointsOrNoMemoryProjectsNothing) {
  for (int32_t count : {0, -1}) {
    SCOPED_TRACE(count);
    soft::ClearTrace();
    Project(count);
    EXPECT_EQ(soft::CallCount("IDirect3D7::CreateVertexBuffer"), 0);
    EXPECT_EQ(Capacity(), 0u);
    EXPECT_TRUE(OutputUntouched());
  }
  // Buffers for 10 points exist before the refusals are tried, so a missing lock cannot be put
  // down to missing buffers.
  Project(10);
  ASSERT_EQ(Capacity(), 10u);
  // Ten records of 16 bytes are 40 floats, and ten points of 12 bytes are 30.
  std::vector<float> output(40, kUntouched);
  const std::vector<float> points(30, 1.0f);
  soft::ClearTrace();
  EXPECT_FALSE(d_->ProjectPoints(points.data(), 12, output.data(), 16, 0));
  EXPECT_FALSE(d_->ProjectPoints(nullptr, 12, output.data(), 16, 10));
  EXPECT_FALSE(d_->ProjectPoints(points.data(), 12, nullptr, 16, 10));
  // ProjectPoints answers false for points that do land as well, so the missing calls and the
  // unchanged output are what show the refusal.
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Lock"), 0);
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::ProcessVertices"), 0);
  EXPECT_EQ(output, std::vector<float>(40, kUntouched));
}

// ---- Where the points land ------------------------------------------------------

TEST_F(ProjectionTest, PointsLandWhereTheCameraSeesThem) {
  // Straight ahead, 50 to the left and 37.5 up. At zoom 0.5 and distance 100 the view reaches 100
  // to the side and, at 4:3, 75 upwards, so the last two points are half way to an edge.
  const std::vector<float> points = {100, 0, 0, 100, 50, 0, 100, 0, 37.5f};
  std::vector<float> screen(12, kUntouched);
  EXPECT_FALSE(d_->ProjectPoints(points.data(), 12, screen.data(), 16, 3));
  // The device transforms first and the results are read afterwards: 3 records of 16 bytes are the
  // 48 locked.
  EXPECT_TRUE(test::TraceHasInOrder({".ProcessVertices(operations=D3DVOP_TRANSFORM, destIndex=0, count=3, source=",
                                     ".Lock(flags=DDLOCK_READONLY|DDLOCK_NOOVERWRITE, size=48) -> D3D_OK"}));
  EXPECT_TRUE(test::TraceHasLine({".ProcessVertices(", "flags=D3DPV_DONOTCOPYDATA) -> D3D_OK"}));
  // Depth 100 between near 1 and far 400, and rhw 1 / 100.
  const float depth = 99.0f * 400.0f / 399.0f / 100.0f;
  // Half way left is 320 - 160 = 160 and half way up is 240 - 120 = 120. The depth comes to about
  // 0.9925.
  const float expected[12] = {320, 240, depth, 0.01f, 160, 240, depth, 0.01f, 320, 120, depth, 0.01f};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(screen[i], expected[i], 1e-3f) << "float " << i;
}

TEST_F(ProjectionTest, PointsFollowTheWorldMatrixAndTheViewport) {
  // The move of 100 along x puts the origin 100 ahead of the camera; without it the point would
  // lie in the camera itself.
  const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 0, 0};
  ASSERT_TRUE(d_->SetMatrix(reinterpret_cast<const Matrix43*>(world), MatrixTarget::World));
  // The point lands in the middle of the viewport: 100 + 200 / 2 = 200 across and 50 + 100 / 2 =
  // 100 down. The first field, 50, is thus the vertical start.
  const ViewportDesc corner{50, 100, 200, 100, {-1, 1, -1, 1}, 0, 1, 1, 400};
  ASSERT_TRUE(d_->SetViewport(&corner));
  const float origin[3] = {0, 0, 0};
  std::vector<float> screen(4, kUntouched);
  d_->ProjectPoints(origin, 12, screen.data(), 16, 1);
  EXPECT_NEAR(screen[0], 200, 1e-3f);
  EXPECT_NEAR(screen[1], 100, 1e-3f);
}

struct StrideCase {
  const char* name;
  int32_t srcStride;
  int32_t dstStride;
};

void PrintTo(const StrideCase& c, std::ostream* out) { *out << c.name; }

// The spaced case reads points 5 floats apart and writes records 7 floats apart, which leaves 3
// floats after each record of 4.
const StrideCase kStrides[] = {{"packed", 12, 16}, {"spaced", 20, 28}};

class ProjectionStrideTest : public ProjectionTest, public ::testing::WithParamInterface<StrideCase> {};

TEST_P(ProjectionStrideTest, RecordsAreWrittenAtTheStrideAndTheBytesBetweenStay) {
  Project(4, GetParam().srcStride, GetParam().dstStride);
  const std::size_t step = GetParam().dstStride / sizeof(float);
  for (std::size_t point = 0; point < 4; ++point) {
    SCOPED_TRACE(point);
    // At a step of 7, point 3 begins at float 21, and its x is 320 - 3 * 3.2 = 310.4.
    const float* record = &result_[point * step];
    // Point i lies i to the left of straight ahead at 100: 3.2 pixels each.
    EXPECT_NEAR(record[0], 320 - 3.2f * point, 1e-3f);
    EXPECT_NEAR(record[1], 240, 1e-3f);
    EXPECT_NEAR(record[3], 0.01f, 1e-6f);
    // Packed records have a step of 4, so this loop does not run for them; spaced ones have floats
    // 4, 5 and 6 checked.
    for (std::size_t pad = 4; pad < step; ++pad) EXPECT_EQ(record[pad], kUntouched) << "float " << pad;
  }
}

INSTANTIATE_TEST_SUITE_P(Strides, ProjectionStrideTest, ::testing::ValuesIn(kStrides),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Each platform call and each heap allocation failing ------------------------

using test::CallSite;
using test::CallSites;

// Whatever fails, the capacity is recorded only with both buffers, the next
// call leaves exactly two buffers, and shutdown leaves nothing.
TEST_F(ProjectionTest, EachFailingPlatformCallLeavesAConsistentStateAndNothingBehind) {
  // A run without faults comes first, to collect the platform calls that a projection makes; each
  // is then made to fail in turn.
  Project(10);
  const std::vector<CallSite> sites = CallSites();
  // Without a lower bound, an empty list would let the loop pass without testing anything.
  ASSERT_GE(sites.size(), 5u);
  for (const CallSite& site : sites) {
    SCOPED_TRACE(site.method + " #" + std::to_string(site.nth));
    // The device is started before the fault is set, so that the start's own calls cannot use it
    // up.
    StartWithCamera();
    soft::FailCall(site.method, site.nth, DDERR_GENERIC);
    Project(10);
    soft::ClearFaults();
    const bool bothBuffers = d_->projection.m_projectSourceBuffer && d_->projection.m_projectResultBuffer;
    // The capacity is 10 exactly when both pointers are set. A failed lock keeps both buffers and
    // the capacity, while a failed creation has neither the pair nor the capacity.
    EXPECT_EQ(Capacity() == 10u, bothBuffers);
    // With the faults cleared, one more call has to recover from whatever the failed one left.
    Project(10);
    EXPECT_EQ(Capacity(), 10u);
    EXPECT_EQ(VertexBuffersAlive(), 2) << soft::LiveObjectReport();
    // Each pass ends with a shutdown, so an object left by one failing call is reported under that
    // call's name.
    d_->Shutdown();
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  }
}

// The buffers are the platform's: no heap block of the library is needed.
TEST_F(ProjectionTest, NeedsNoHeapAllocation) {
  const std::size_t blocksBefore = soft::LiveHeapBlocks();
  // With heap allocation set to fail, the projection still has to reach its full capacity.
  soft::FailAllocation(0);
  Project(10);
  soft::ClearFaults();
  EXPECT_EQ(Capacity(), 10u);
  // An equal block count shows that the projection left no heap block behind either.
  EXPECT_EQ(soft::LiveHeapBlocks(), blocksBefore);
}

}  // namespace

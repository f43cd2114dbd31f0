// Shutdown and ReleaseDisplayResources as the engine and the platform see
// them: which calls they make, in which order the objects go, what stays
// alive and what the engine's queries answer afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

// One way of presenting, given to every ShutdownTest body. The back buffer needs its own search
// text because start-up obtains it by a different call in each presentation.
struct PresentationCase {
  const char* name;
  bool fullScreen;
  DisplayMode mode;             // a window needs the desktop's depth to stay a window
  const char* backBufferMadeBy;  // the start-up call that hands out the back buffer
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PresentationCase& c, std::ostream* out) { *out << c.name; }

// In full screen the back buffer is fetched from the primary surface's flip chain, while a window
// gets a separately created off-screen surface. The searched texts follow that difference.
const PresentationCase kPresentations[] = {
    {"full_screen", true, ModeOf(640, 480, 16), ".GetAttachedSurface("},
    {"window", false, ModeOf(640, 480, 32), "DDSCAPS_OFFSCREENPLAIN"},
};

// Starts with 3D in the case's presentation and names the objects start-up
// made, so that the trace of a later shutdown can be read against them.
class ShutdownTest : public DeviceTest, public ::testing::WithParamInterface<PresentationCase> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    desktop_ = soft::CurrentDisplay();
    ASSERT_TRUE(Start(GetParam().mode, GetParam().fullScreen));
    ASSERT_EQ(soft::CurrentDisplay().exclusive, GetParam().fullScreen);
    ASSERT_TRUE(test::ObjectNamedOn(".SetCooperativeLevel(", "window", &window_));
    ASSERT_TRUE(test::ObjectNamedOn("DirectDrawCreateEx(", "object", &directDraw_));
    ASSERT_TRUE(test::ObjectNamedOn("iid=IID_IDirect3D7", "object", &direct3D_));
    ASSERT_TRUE(test::ObjectNamedOn("DDSCAPS_PRIMARYSURFACE", "surface", &primary_));
    ASSERT_TRUE(test::ObjectNamedOn(GetParam().backBufferMadeBy, "surface", &backBuffer_));
    ASSERT_TRUE(test::ObjectNamedOn("DDSCAPS_ZBUFFER", "surface", &depthBuffer_));
    ASSERT_TRUE(test::ObjectNamedOn(".CreateDevice(", "device", &device3D_));
    if (GetParam().fullScreen) {
      ASSERT_TRUE(test::ObjectNamedOn("iid=IID_IDirectDrawGammaControl", "object", &gamma_));
    }
    soft::ClearTrace();
  }

  // The calls both operations make before they release anything.
  std::vector<std::string> CallsBeforeTheReleases() const {
    std::vector<std::string> calls = {direct3D_ + ".EvictManagedTextures(",
                                      backBuffer_ + ".DeleteAttachedSurface(flags=0, surface=" + depthBuffer_ + ")"};
    // Only full screen took exclusive access and changed the mode, so only there are the
    // cooperative level and the display mode put back, in that order.
    if (GetParam().fullScreen) {
      calls.push_back(directDraw_ + ".SetCooperativeLevel(window=" + window_ + ", flags=DDSCL_NORMAL)");
      calls.push_back(directDraw_ + ".RestoreDisplayMode(");
    }
    return calls;
  }

  // Gamma control (full screen only), 3D device, depth buffer, back buffer, primary.
  std::vector<std::string> DisplayReleases() const {
    std::vector<std::string> releases;
    // With the empty gamma_ of a window this entry would be a bare ".Release(", which fits the
    // release of any object.
    if (GetParam().fullScreen) releases.push_back(gamma_ + ".Release(");
    for (const std::string* object : {&device3D_, &depthBuffer_, &backBuffer_, &primary_})
      releases.push_back(*object + ".Release(");
    return releases;
  }

  ::testing::AssertionResult DisplayIsTheDesktop() const {
    const soft::DisplayState display = soft::CurrentDisplay();
    if (display.exclusive) return ::testing::AssertionFailure() << "full screen still held";
    if (display.width != desktop_.width || display.height != desktop_.height ||
        display.bitsPerPixel != desktop_.bitsPerPixel)
      return ::testing::AssertionFailure() << "display is " << display.width << "x" << display.height << "x"
                                           << display.bitsPerPixel << ", desktop was " << desktop_.width << "x"
                                           << desktop_.height << "x" << desktop_.bitsPerPixel;
    return ::testing::AssertionSuccess();
  }

  // Hands out the device as the interface type, so the tests reach the operations through the
  // virtual table as the engine does.
  CGFXDevice* Engine() { return d_; }

  soft::DisplayState desktop_;
  std::string window_, directDraw_, direct3D_, primary_, backBuffer_, depthBuffer_, device3D_, gamma_;
};

TEST_P(ShutdownTest, ShutdownTakesEverythingDownInOrder) {
  Engine()->Shutdown();

  std::vector<std::string> expected = CallsBeforeTheReleases();
  for (const std::string& release : DisplayReleases()) expected.push_back(release);
  expected.push_back(direct3D_ + ".Release(");
  // The returned count of 0 shows that this was the last reference. Direct3D has to go first,
  // because it holds a reference on the same object.
  expected.push_back(directDraw_ + ".Release() -> 0");
  EXPECT_TRUE(test::TraceHasInOrder(expected));
  // The ordered list above can only show calls that were made. That a window makes neither of
  // these calls needs a count of 0.
  if (!GetParam().fullScreen) {
    EXPECT_EQ(soft::CallCount("IDirectDraw7::SetCooperativeLevel"), 0) << "a window keeps its cooperative level";
    EXPECT_EQ(soft::CallCount("IDirectDraw7::RestoreDisplayMode"), 0);
  }
  EXPECT_TRUE(DisplayIsTheDesktop());
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  EXPECT_FALSE(Engine()->IsStarted());
  // The query clears the flag it reports, so the first call answers true and the second false.
  // Swapping or merging the two lines would lose that check.
  EXPECT_TRUE(Engine()->CheckSurfacesLost()) << "the engine learns once that its surfaces are gone";
  EXPECT_FALSE(Engine()->CheckSurfacesLost());
}

TEST_P(ShutdownTest, ReleaseDisplayResourcesKeepsDirectDrawAndDirect3D) {
  // Besides checking the fresh state, this call would use up a pending loss report, so the false
  // expected at the end speaks for ReleaseDisplayResources alone.
  EXPECT_FALSE(Engine()->CheckSurfacesLost()) << "a fresh start has lost nothing";
  Engine()->ReleaseDisplayResources();

  std::vector<std::string> expected = CallsBeforeTheReleases();
  for (const std::string& release : DisplayReleases()) expected.push_back(release);
  EXPECT_TRUE(test::TraceHasInOrder(expected));
  EXPECT_TRUE(soft::TraceLinesContaining(direct3D_ + ".Release(").empty());
  EXPECT_TRUE(soft::TraceLinesContaining(directDraw_ + ".Release(").empty());
  EXPECT_EQ(soft::LiveObjectCount("IDirectDraw7"), 1);
  EXPECT_EQ(soft::LiveObjectCount(), 1) << "only DirectDraw, which also answers as Direct3D:\n"
                                        << soft::LiveObjectReport();
  EXPECT_TRUE(DisplayIsTheDesktop());
  EXPECT_TRUE(Engine()->IsStarted()) << "whether the device counts as started is not this operation's to change";
  EXPECT_FALSE(Engine()->CheckSurfacesLost());
}

TEST_P(ShutdownTest, ReleaseDisplayResourcesTwiceThenShutdown) {
  Engine()->ReleaseDisplayResources();
  // Without this the releases of the first call would still be in the trace and the check for none
  // would fail.
  soft::ClearTrace();
  Engine()->ReleaseDisplayResources();
  EXPECT_TRUE(soft::TraceLinesContaining(".Release(").empty()) << "nothing is left to release twice";
  EXPECT_EQ(soft::LiveObjectCount(), 1) << soft::LiveObjectReport();

  soft::ClearTrace();
  Engine()->Shutdown();
  // Both interfaces count on one object: two references are left, Direct3D's release answers 1 and
  // DirectDraw's answers 0.
  EXPECT_TRUE(test::TraceHasInOrder({direct3D_ + ".Release() -> 1", directDraw_ + ".Release() -> 0"}))
      << "Direct3D and DirectDraw were kept until now";
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  EXPECT_TRUE(DisplayIsTheDesktop());
  EXPECT_FALSE(Engine()->IsStarted());
}

// The case name becomes the end of the test name, which is why kPresentations uses only letters
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Presentations, ShutdownTest, ::testing::ValuesIn(kPresentations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, NeverStartedDeviceShutsDownWithoutPlatformCalls) {
  CGFXDevice* engine = d_;
  engine->CheckSurfacesLost();  // whatever construction left, so that the answer below is Shutdown's
  soft::ClearTrace();
  engine->ReleaseDisplayResources();
  engine->Shutdown();
  // The streamed text is evaluated only when the expectation fails, so front() is not reached on
  // an empty trace.
  EXPECT_TRUE(soft::TraceLines().empty()) << soft::TraceLines().front();
  EXPECT_FALSE(engine->IsStarted());
  EXPECT_TRUE(engine->CheckSurfacesLost());
}

}  // namespace

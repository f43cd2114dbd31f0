// Rebuilding for a resized window, switching modes, and reading the
// desktop's mode: what the platform is left with and what the engine sees.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>

#include "tests/common/call_sites.h"
#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;
using test::SurfaceDescOf;

LightDesc PointLight() {
  LightDesc desc{};
  desc.type = LightType::Point;
  desc.diffuse[0] = desc.diffuse[1] = desc.diffuse[2] = 1.0f;
  desc.constantAttenuation = 1.0f;
  return desc;
}

TEST_F(DeviceTest, RecreatingInFullScreenChangesNothing) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  // A copy, because the call under test could change the device's own rectangle in place.
  const RECT before = d_->display.m_renderRect;
  soft::ClearTrace();
  d_->RecreateWindowSurfaces(window_);
  EXPECT_TRUE(soft::TraceLines().empty());
  EXPECT_EQ(std::memcmp(&before, &d_->display.m_renderRect, sizeof before), 0);
}

TEST_F(DeviceTest, RecreatingAMinimisedWindowKeepsTheSurfacesAndPresentsNothing) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  soft::ResizeTestWindow(window_, 0, 0);
  d_->RecreateWindowSurfaces(window_);
  const RECT empty{0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&empty, &d_->display.m_renderRect, sizeof empty), 0);
  // Cleared after the rebuild, so the missing Blt is about Present alone: with an empty target
  // rectangle it answers success and copies nothing.
  soft::ClearTrace();
  EXPECT_TRUE(d_->Present());
  EXPECT_TRUE(soft::TraceLinesContaining(".Blt(").empty());
}

// The wider window gets surfaces of its new size, and the engine's states
// and lights are in force on the new 3D device.
TEST_F(DeviceTest, RecreatingAWiderWindowRebuildsAtTheNewSize) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  ASSERT_TRUE(d_->SetCullMode(static_cast<int32_t>(CullMode::None)));
  const LightDesc light = PointLight();
  LightRecord* record = d_->CreateLight(&light, 1);
  ASSERT_NE(record, nullptr);
  const uint32_t stencilBits = d_->renderStates.m_stencilBitDepth;

  soft::ResizeTestWindow(window_, 800, 500);
  soft::ClearTrace();
  d_->RecreateWindowSurfaces(window_);
  EXPECT_EQ(SurfaceDescOf(d_->display.m_backBuffer).dwWidth, 800u);
  EXPECT_EQ(SurfaceDescOf(d_->display.m_zBuffer).dwHeight, 500u);
  EXPECT_EQ(SurfaceDescOf(d_->display.m_zBuffer).ddpfPixelFormat.dwStencilBitDepth, stencilBits)
      << "the stencil the device reports is the stencil the buffer has";
  EXPECT_EQ(d_->transforms.m_viewport.width, 800u);
  EXPECT_TRUE(test::TraceHasInOrder({".SetViewport(", "state=D3DRENDERSTATE_CULLMODE, value=0x1",
                                     ".SetLight(index=0", ".LightEnable(index=0, enable=TRUE)"}));
  EXPECT_TRUE(soft::TraceLinesContaining(".EvictManagedTextures(").empty());
  EXPECT_TRUE(d_->BeginFrame());
  EXPECT_TRUE(d_->ClearFrame());
  EXPECT_TRUE(d_->EndFrame());
  EXPECT_TRUE(d_->Present());
  EXPECT_TRUE(d_->DestroyLight(record));
}

TEST_F(DeviceTest, SwitchingModesFollowsTheColourDepth) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  const DisplayMode fullScreen16 = ModeOf(800, 600, 16);
  EXPECT_TRUE(d_->SwitchMode(window_, true, &fullScreen16));
  EXPECT_EQ(soft::CurrentDisplay().width, 800u);
  EXPECT_EQ(soft::CurrentDisplay().bitsPerPixel, 16u);
  EXPECT_TRUE(soft::CurrentDisplay().exclusive);

  // The caller asks for a window and the switch succeeds in full screen. The return value does not
  // tell which of the two was set up; m_fullScreen does.
  const DisplayMode window16 = ModeOf(640, 480, 16);
  EXPECT_TRUE(d_->SwitchMode(window_, false, &window16));
  EXPECT_TRUE(d_->display.m_fullScreen) << "a 16-bit mode on a 32-bit desktop needs full screen";
  EXPECT_EQ(soft::CurrentDisplay().bitsPerPixel, 16u);

  // At 32 bits the mode has the desktop's depth again, so the same request for a window is now
  // honoured.
  const DisplayMode window32 = ModeOf(640, 480, 32);
  EXPECT_TRUE(d_->SwitchMode(window_, false, &window32));
  EXPECT_FALSE(d_->display.m_fullScreen);
  EXPECT_FALSE(soft::CurrentDisplay().exclusive);
  EXPECT_TRUE(d_->Present());
}

// A mode switch keeps the lights and the alpha test, where a start-up drops
// both; both leave no surface lost.
TEST_F(DeviceTest, SwitchingModesKeepsWhatStartUpResets) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  const LightDesc light = PointLight();
  LightRecord* record = d_->CreateLight(&light, 1);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(d_->SetAlphaTestEnabled(1));
  // The surfaces are lost, and a present runs over the loss, before the switch. The false answer
  // of CheckSurfacesLost afterwards then speaks of what the switch leaves, not of surfaces that
  // were never lost.
  soft::LoseAllSurfaces();
  d_->Present();

  const DisplayMode mode = ModeOf(800, 600, 32);
  soft::ClearTrace();
  EXPECT_TRUE(d_->SwitchMode(window_, true, &mode));
  EXPECT_FALSE(d_->CheckSurfacesLost());
  EXPECT_EQ(d_->lights.m_lightList, record);
  EXPECT_TRUE(d_->IsAlphaTestEnabled());
  EXPECT_TRUE(test::TraceHasInOrder({".EvictManagedTextures(", ".RestoreDisplayMode(", ".SetDisplayMode(width=800",
                                     ".SetLight(index=0", ".LightEnable(index=0, enable=TRUE)"}));

  // The start-up empties the light list without freeing the record. The caller still holds it, and
  // DestroyLight has to accept a record that is no longer listed.
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  EXPECT_EQ(d_->lights.m_lightList, nullptr);
  EXPECT_FALSE(d_->IsAlphaTestEnabled());
  EXPECT_TRUE(d_->DestroyLight(record));
}

TEST_F(DeviceTest, CurrentDisplayModeBeforeStartUpUsesATemporaryObject) {
  DisplayMode mode{};
  soft::ClearTrace();
  EXPECT_TRUE(d_->GetCurrentDisplayMode(&mode));
  EXPECT_EQ(mode.width, soft::CurrentDisplay().width);
  EXPECT_EQ(mode.bitsPerPixel, soft::CurrentDisplay().bitsPerPixel);
  EXPECT_TRUE(test::TraceHasInOrder({"DirectDrawCreate(", ".QueryInterface(iid=IID_IDirectDraw4", ".GetDisplayMode(",
                                     ".Release()", ".Release() -> 0"}));
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();

  soft::FailCall("IDirectDraw4::GetDisplayMode", 1, DDERR_GENERIC);
  // A width that is not zero beforehand shows that the failing call writes the zeros itself.
  mode.width = 1;
  EXPECT_FALSE(d_->GetCurrentDisplayMode(&mode));
  EXPECT_EQ(mode.width, 0u) << "a failure answers zeros";
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
}

using test::CallSite;
using test::CallSites;

// Each platform call of a mode switch and of a window rebuild failed alone:
// nothing crashes, and shutdown still leaves nothing alive.
TEST_F(DeviceTest, EachFailingCallOfARebuildLeavesNothingBehind) {
  struct Case {
    const char* name;
    bool fromFullScreen;
    bool switchMode;
    bool toFullScreen;
  };
  const Case cases[] = {
      {"switch window to full screen", false, true, true},
      {"switch full screen to window", true, true, false},
      {"switch full screen to another mode", true, true, true},
      {"window rebuild", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the switch between two full-screen modes changes depth, from 32 to 16 bits. A window
    // has to ask for 32, since a 16-bit request on this desktop would end in full screen.
    const DisplayMode target = ModeOf(800, 600, c.toFullScreen && c.fromFullScreen ? 16 : 32);
    const auto rebuild = [&] {
      if (c.switchMode) return d_->SwitchMode(window_, c.toFullScreen, &target);
      soft::ResizeTestWindow(window_, 700, 500);
      d_->RecreateWindowSurfaces(window_);
      return true;
    };
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), c.fromFullScreen));
    soft::ClearTrace();
    rebuild();
    // Read before Shutdown, whose own platform calls would otherwise be listed as calls of the
    // rebuild.
    const std::vector<CallSite> sites = CallSites();
    d_->Shutdown();
    soft::ResizeTestWindow(window_, kWindowWidth, kWindowHeight);
    ASSERT_GT(sites.size(), 20u);
    for (const CallSite& site : sites) {
      SCOPED_TRACE(site.method + " #" + std::to_string(site.nth));
      ASSERT_TRUE(Start(ModeOf(640, 480, 32), c.fromFullScreen));
      // Armed only after the start, just as the trace was cleared after the start in the run
      // without a fault, so that nth counts the same calls in both.
      soft::FailCall(site.method, site.nth, DDERR_GENERIC);
      const bool rebuilt = rebuild();
      soft::ClearFaults();
      // A switch that fails leaves the device stopped. A window rebuild returns nothing, and the
      // device counts as started whichever of its calls failed.
      EXPECT_EQ(d_->IsStarted(), c.switchMode ? rebuilt : true);
      if (c.switchMode && !rebuilt) {
        EXPECT_TRUE(rebuild()) << "a second switch after a failed one starts again";
      }
      d_->Shutdown();
      soft::ResizeTestWindow(window_, kWindowWidth, kWindowHeight);
      EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
      EXPECT_FALSE(soft::CurrentDisplay().exclusive);
    }
  }
}

}  // namespace

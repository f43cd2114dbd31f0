// Presenting frames, the lost-surfaces flag, the window-clipper requests,
// gamma and the frame operations.
#include <gtest/gtest.h>

#include "support/fpu_control.h"
#include <climits>

#include "tests/common/device_fixture.h"
#include "tests/common/pixel_compare.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

// Fills a rectangle of a surface with a colour in its own pixel format.
void Fill(IDirectDrawSurface7* surface, RECT rect, DWORD colour) {
  // DirectDraw checks dwSize, so it must be set before the call. The braces zero the fields the
  // fill does not use.
  DDBLTFX effects{};
  effects.dwSize = sizeof effects;
  effects.dwFillColor = colour;
  // A failed ASSERT here leaves Fill only. The calling test runs on, although it is already marked
  // as failed.
  ASSERT_EQ(surface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects), DD_OK);
}

TEST_F(DeviceTest, WindowPresentCopiesTheBackBufferIntoTheWindow) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  // Two colours make a misplaced or partial copy visible: the small rectangle must land exactly
  // where it was drawn, and the areas around it must keep the background.
  Fill(d_->display.m_backBuffer, RECT{0, 0, kWindowWidth, kWindowHeight}, 0x00203040);
  Fill(d_->display.m_backBuffer, RECT{10, 20, 30, 40}, 0x00FF8000);
  EXPECT_TRUE(d_->Present());
  const soft::Frame frame = soft::ReadWindowFrame(window_);
  ASSERT_EQ(frame.width, kWindowWidth);
  ASSERT_EQ(frame.height, kWindowHeight);
  // Same pixel format on both sides: the copy is exact (tolerance 0).
  EXPECT_TRUE(test::PixelsNear(frame, RECT{10, 20, 30, 40}, 0xFF8000, 0));
  EXPECT_TRUE(test::PixelsNear(frame, RECT{0, 0, kWindowWidth, 20}, 0x203040, 0));
  EXPECT_TRUE(test::PixelsNear(frame, RECT{30, 40, kWindowWidth, kWindowHeight}, 0x203040, 0));
  // The source is the whole back buffer. The destination is that rectangle moved by the window's
  // place on the screen, here (100,50), so 0+100 to 640+100 across and 0+50 to 480+50 down.
  EXPECT_TRUE(test::TraceHasLine({".Blt(dst={100,50,740,530}", "src={0,0,640,480}", "flags=0"}));
}

TEST_F(DeviceTest, WindowPresentOfAZeroWideAreaCopiesNothing) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  // An empty render rectangle counts as success with nothing to do: Present answers true without
  // issuing a Blt.
  d_->display.m_renderRect = RECT{0, 0, 0, 0};
  soft::ClearTrace();
  EXPECT_TRUE(d_->Present());
  EXPECT_TRUE(soft::TraceLinesContaining(".Blt(").empty());
}

TEST_F(DeviceTest, FullScreenPresentFlipsWithOrWithoutVerticalSync) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  IDirectDrawSurface7* firstBack = d_->display.m_backBuffer;
  Fill(firstBack, RECT{0, 0, 640, 480}, 0x00112233);
  soft::ClearTrace();
  EXPECT_TRUE(d_->Present());
  EXPECT_TRUE(test::TraceHasLine({".Flip(target=null, flags=DDFLIP_WAIT) -> DD_OK"}));
  EXPECT_EQ(soft::ReadWindowFrame(window_).At(5, 5), 0x112233u) << "the back buffer is now shown";

  // Changed on the running device without a restart, so Present has to look at the setting for
  // each flip. Zero adds DDFLIP_NOVSYNC and keeps DDFLIP_WAIT.
  d_->renderStates.m_vsyncEnabled = 0;
  soft::ClearTrace();
  EXPECT_TRUE(d_->Present());
  EXPECT_TRUE(test::TraceHasLine({".Flip(target=null, flags=DDFLIP_WAIT|DDFLIP_NOVSYNC) -> DD_OK"}));
}

TEST_F(DeviceTest, LostPrimaryIsRestoredAndReportedOnce) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  EXPECT_FALSE(d_->CheckSurfacesLost());
  soft::LoseAllSurfaces();
  soft::ClearTrace();
  EXPECT_TRUE(d_->Present());
  // Present recovers within one call: the flip reports the loss, the surfaces are checked and
  // restored, and the flip is tried again. That is why it still answers true.
  EXPECT_TRUE(test::TraceHasInOrder({".Flip(target=null, flags=DDFLIP_WAIT) -> DDERR_SURFACELOST", ".IsLost(", ".Restore(",
                                     ".Flip(target=null, flags=DDFLIP_WAIT) -> DD_OK"}));
  // Reading the flag also clears it. The first call after a loss answers true and the second
  // false, so a caller must act on the first answer.
  EXPECT_TRUE(d_->CheckSurfacesLost());
  EXPECT_FALSE(d_->CheckSurfacesLost());

  // Only a lost surface leads to a restore. Another error makes Present answer false and must not
  // raise the lost flag.
  soft::FailCall("IDirectDrawSurface7::Flip", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->Present()) << "a flip that fails for another reason";
  EXPECT_FALSE(d_->CheckSurfacesLost());
  soft::ClearFaults();
  soft::LoseAllSurfaces();
  // The flag reports surfaces that were lost and brought back. When the restore itself fails,
  // Present answers false and the flag stays down.
  soft::FailCall("IDirectDrawSurface7::Restore", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->Present());
  EXPECT_FALSE(d_->CheckSurfacesLost());
}

TEST_F(DeviceTest, PresentRectInBothModes) {
  const RECT rect{10, 20, 110, 220};
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  EXPECT_TRUE(d_->PresentRect(&rect));
  // In a window the rectangle is moved by the window's origin: 10+100=110 and 20+50=70 for the top
  // left corner, 110+100=210 and 220+50=270 for the bottom right.
  EXPECT_TRUE(test::TraceHasLine({".Blt(dst={110,70,210,270}", "src={10,20,110,220}", "flags=DDBLT_WAIT"}));
  d_->Shutdown();

  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  EXPECT_TRUE(d_->PresentRect(&rect));
  // Full screen needs no offset, so the corner goes to BltFast unchanged.
  EXPECT_TRUE(test::TraceHasLine({".BltFast(x=10, y=20", "src={10,20,110,220}, flags=DDBLTFAST_WAIT"}));
  // BltFast cannot draw to a surface that has a clipper, so a positive count must switch
  // PresentRect to Blt. Setting the count directly tests that choice without attaching a clipper.
  d_->presentation.m_clipperCount = 1;
  soft::ClearTrace();
  EXPECT_TRUE(d_->PresentRect(&rect));
  EXPECT_TRUE(test::TraceHasLine({".Blt(dst={10,20,110,220}", "src={10,20,110,220}", "flags=DDBLT_WAIT"}));
  d_->presentation.m_clipperCount = 0;
}

// Corners from the engine are clipped to the back buffer before any reaches
// the platform, so none can overflow the window-to-screen arithmetic.
TEST_F(DeviceTest, PresentRectClipsTheEnginesRectangleToTheBackBuffer) {
  struct Case {
    const char* name;
    RECT rect;
    bool fullScreen;
    bool presented;
    const char* expectedCall;     // the copy as the platform saw it
    const char* expectedSource;
  };
  // The fields are left, top, right and bottom. From INT_MIN, the corner is clipped to 0 and then
  // moved to (100,50). To INT_MAX, the far corner is clipped to (640,480) and lands at (740,530).
  // An inverted or outside rectangle has no area left after clipping, so PresentRect answers
  // false.
  const Case cases[] = {
      {"inverted, reaching INT_MAX", {0, INT_MAX, 10, 10}, false, false, nullptr, nullptr},
      {"from INT_MIN", {INT_MIN, INT_MIN, 10, 10}, false, true, ".Blt(dst={100,50,110,60}", "src={0,0,10,10}"},
      {"to INT_MAX", {630, 470, INT_MAX, INT_MAX}, false, true, ".Blt(dst={730,520,740,530}", "src={630,470,640,480}"},
      {"outside", {700, 0, 800, 10}, false, false, nullptr, nullptr},
      {"full screen from below 0", {-5, -5, 20, 20}, true, true, ".BltFast(x=0, y=0", "src={0,0,20,20}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), c.fullScreen));
    // Starting up makes platform calls of its own. They must be gone from the trace before the
    // check that nothing was called.
    soft::ClearTrace();
    EXPECT_EQ(d_->PresentRect(&c.rect), c.presented);
    if (c.expectedCall != nullptr)
      EXPECT_TRUE(test::TraceHasLine({c.expectedCall, c.expectedSource}));
    else
      EXPECT_TRUE(soft::TraceLines().empty()) << "nothing reaches the platform";
    d_->Shutdown();
  }
}

TEST_F(DeviceTest, PresentGivesUpWhenTheSurfacesStayLost) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  soft::FailCall("IDirectDrawSurface7::Flip", 0, DDERR_SURFACELOST);
  // Both faults stay in force for the whole call, so no restore can ever succeed. Without a limit
  // on the attempts, Present would loop for good.
  soft::FailCall("IDirectDrawSurface7::IsLost", 0, DDERR_SURFACELOST);
  soft::ClearTrace();
  EXPECT_FALSE(d_->Present());
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Flip"), 4) << "a bounded number of restores and flips";
}

// In full screen the depth buffer comes back with the flip chain, so the
// next frame can be cleared.
TEST_F(DeviceTest, RestoredFlipChainCanBeClearedAgain) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  soft::LoseAllSurfaces();
  EXPECT_TRUE(d_->Present());
  EXPECT_TRUE(d_->CheckSurfacesLost());
  EXPECT_TRUE(d_->BeginFrame());
  EXPECT_TRUE(d_->ClearFrame());
  EXPECT_TRUE(d_->EndFrame());
}

// A window's Present still answers true, but the engine hears of the loss
// once, and the next frame reaches the window again.
TEST_F(DeviceTest, WindowLossIsFoundRestoredAndReportedOnce) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  EXPECT_FALSE(d_->CheckSurfacesLost());
  soft::LoseAllSurfaces();
  soft::ClearTrace();
  EXPECT_TRUE(d_->Present());
  // The failed copy is followed by at least three restores. Without a flip chain to bring the
  // attached surfaces back together, they are restored one by one.
  EXPECT_TRUE(test::TraceHasInOrder({".Blt(", "-> DDERR_SURFACELOST", ".Restore(", ".Restore(", ".Restore("}));
  EXPECT_TRUE(d_->CheckSurfacesLost());
  EXPECT_FALSE(d_->CheckSurfacesLost());

  EXPECT_TRUE(d_->BeginFrame());
  EXPECT_TRUE(d_->ClearFrame());
  EXPECT_TRUE(d_->EndFrame());
  // Restoring a surface gives back its memory but not its picture, so fresh pixels are drawn to
  // show that this frame arrives.
  Fill(d_->display.m_backBuffer, RECT{0, 0, 64, 64}, 0x00405060);
  EXPECT_TRUE(d_->Present());
  EXPECT_FALSE(d_->CheckSurfacesLost());
  EXPECT_TRUE(test::PixelsNear(soft::ReadWindowFrame(window_), RECT{0, 0, 64, 64}, 0x405060, 0));
}

TEST_F(DeviceTest, ClipperRequestsAreCounted) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  auto clipperAttached = [&] {
    IDirectDrawClipper* clipper = nullptr;
    const bool attached = d_->display.m_primarySurface->GetClipper(&clipper) == DD_OK;
    // GetClipper adds a reference. Unless it is released here, the clipper would outlive its
    // removal and upset the live object count below.
    if (clipper != nullptr) clipper->Release();
    return attached;
  };
  EXPECT_FALSE(clipperAttached());
  EXPECT_TRUE(d_->SetWindowClipper(true));
  EXPECT_TRUE(d_->SetWindowClipper(true));
  EXPECT_TRUE(d_->SetWindowClipper(false));
  // Two requests and one withdrawal leave 1+1-1=1, so the clipper must still be attached. It goes
  // when the count reaches 0.
  EXPECT_EQ(d_->presentation.m_clipperCount, 1);
  EXPECT_TRUE(clipperAttached());
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawClipper"), 1) << "each request replaced the clipper before";
  EXPECT_TRUE(d_->SetWindowClipper(false));
  EXPECT_EQ(d_->presentation.m_clipperCount, 0);
  EXPECT_FALSE(clipperAttached());
  EXPECT_TRUE(d_->SetWindowClipper(false));
  // The count is not held at zero: a surplus withdrawal takes it to -1, which still means no
  // clipper.
  EXPECT_EQ(d_->presentation.m_clipperCount, -1);
  EXPECT_FALSE(clipperAttached());
}

TEST_F(DeviceTest, ClipperRequestMadeBeforeStartUpIsHonoured) {
  // Set before Start, so start-up must keep the count and attach the clipper to the primary
  // surface it has just created.
  d_->presentation.m_clipperCount = 1;
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  IDirectDrawClipper* clipper = nullptr;
  EXPECT_EQ(d_->display.m_primarySurface->GetClipper(&clipper), DD_OK);
  if (clipper != nullptr) clipper->Release();
}

TEST_F(DeviceTest, GammaOnlyInFullScreen) {
  DDGAMMARAMP ramp{};
  // Multiplying by 257 spreads 0 to 255 over the 16-bit range, and the halving gives a darker
  // ramp: entry 255 is 65535/2=32767 and entry 128 is 16448. A default full-range ramp read back
  // would not match.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 257 / 2);
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  EXPECT_FALSE(d_->IsGammaSupported());
  EXPECT_FALSE(d_->IsGammaCalibrationSupported());
  EXPECT_FALSE(d_->SetGammaRamp(&ramp, false));
  DDGAMMARAMP read{};
  EXPECT_FALSE(d_->GetGammaRamp(&read));
  d_->Shutdown();

  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  EXPECT_TRUE(d_->IsGammaSupported());
  EXPECT_TRUE(d_->SetGammaRamp(&ramp, true));
  EXPECT_TRUE(test::TraceHasInOrder({".SetGammaRamp(flags=DDSGR_CALIBRATE"}));
  ASSERT_TRUE(d_->GetGammaRamp(&read));
  EXPECT_EQ(read.red[255], ramp.red[255]);
  EXPECT_EQ(read.blue[128], ramp.blue[128]);
}

TEST_F(DeviceTest, GammaCalibrationNeedsTheDriversCapability) {
  soft::Machine machine = soft::DefaultMachine();
  // The capability is removed from the simulated adapter before Start, so the device sees a driver
  // without it.
  machine.adapters[0].caps2 &= ~DWORD{DDCAPS2_CANCALIBRATEGAMMA};
  UseMachine(machine);
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  DDGAMMARAMP ramp{};
  // Calibration is asked for but is only a wish: the ramp is still set, with flags 0 in place of
  // DDSGR_CALIBRATE.
  EXPECT_TRUE(d_->SetGammaRamp(&ramp, true));
  EXPECT_TRUE(test::TraceHasInOrder({".SetGammaRamp(flags=0"}));
}

TEST_F(DeviceTest, DeviceContextOfASurface) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  TextureRecord record{};
  record.surface = d_->display.m_backBuffer;
  HDC dc = d_->GetSurfaceDC(&record);
  ASSERT_NE(dc, nullptr);
  // The context is given back before the next request, because it keeps the surface locked while
  // it is held.
  EXPECT_EQ(d_->ReleaseSurfaceDC(&record, dc), DD_OK);
  soft::FailCall("IDirectDrawSurface7::GetDC", 1, DDERR_GENERIC);
  EXPECT_EQ(d_->GetSurfaceDC(&record), nullptr);
}

// BeginFrame changes the x87 control word of the running thread and leaves it changed. This
// fixture saves the word and puts it back, so that later tests do not inherit single precision.
class FrameTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    savedControlWord_ = ReadX87ControlWord();
  }
  void TearDown() override {
    LoadX87ControlWord(savedControlWord_);
    DeviceTest::TearDown();
  }
  uint16_t savedControlWord_ = 0;
};

TEST_F(FrameTest, BeginFrameSetsSinglePrecisionRoundToNearestAllMasked) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  struct Case {
    uint16_t before;
    uint16_t after;
  };
  const Case cases[] = {
      {0x027F, 0x007F},  // the common default: double precision
      {0x037F, 0x007F},  // extended precision
      {0x0C7F, 0x007F},  // round toward zero
      {0x0060, 0x007F},  // exceptions unmasked
      {0x107F, 0x107F},  // already right, another bit set: untouched
      {0x007F, 0x007F},
  };
  for (const Case& c : cases) {
    LoadX87ControlWord(c.before);
    EXPECT_TRUE(d_->BeginFrame());
    EXPECT_EQ(ReadX87ControlWord(), c.after) << std::hex << c.before;
    EXPECT_TRUE(d_->EndFrame());
    // EndFrame does not bring back the word from before the frame, so the engine's own code runs
    // with the new setting after the first BeginFrame.
    EXPECT_EQ(ReadX87ControlWord(), c.after) << "EndFrame keeps the word";
  }
  EXPECT_TRUE(test::TraceHasInOrder({".BeginScene(", ".EndScene("}));
}

TEST_F(FrameTest, FailingSceneStillSetsTheControlWord) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  // Starting from double precision makes the change visible even though the scene fails to open.
  LoadX87ControlWord(0x027F);
  soft::FailCall("IDirect3DDevice7::BeginScene", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->BeginFrame());
  EXPECT_EQ(ReadX87ControlWord(), 0x007F);
  // This still answers true after the failed BeginScene, so it cannot be used to tell whether a
  // scene is open.
  EXPECT_TRUE(d_->IsFrameReady());
}

TEST_F(FrameTest, ClearFrameClearsStencilOnlyWhenThereIsStencil) {
  struct Case {
    uint32_t modeBits;
    const char* flags;
  };
  // The comma ending each string matters: without it the 16-bit text would also match a call that
  // has D3DCLEAR_STENCIL added.
  for (const Case& c : {Case{16, "flags=D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER,"},
                        Case{32, "flags=D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER|D3DCLEAR_STENCIL,"}}) {
    SCOPED_TRACE(c.modeBits);
    ASSERT_TRUE(Start(ModeOf(640, 480, c.modeBits), false));
    // Filled with a colour other than black first, so the black pixel read at the end must come
    // from the clear.
    Fill(d_->display.m_backBuffer, RECT{0, 0, 640, 480}, 0x00FFFFFF);
    soft::ClearTrace();
    EXPECT_TRUE(d_->ClearFrame());
    EXPECT_TRUE(test::TraceHasLine({".Clear(count=0, rects=null, ", c.flags}));
    d_->Present();
    EXPECT_EQ(soft::ReadWindowFrame(window_).At(320, 240), 0u) << "cleared to black";
    d_->Shutdown();
  }
}

}  // namespace

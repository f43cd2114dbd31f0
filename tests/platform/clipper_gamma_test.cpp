// Window clippers on surfaces, and the gamma ramp of the primary surface.
#include "tests/platform/display_fixture.h"

namespace {

class ClipperTest : public DisplayTest {
 protected:
  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value.
  IDirectDrawClipper* ClipperFor(HWND window) {
    IDirectDrawClipper* clipper = nullptr;
    EXPECT_EQ(directDraw_->CreateClipper(0, &clipper, nullptr), DD_OK);
    EXPECT_EQ(clipper->SetHWnd(0, window), DD_OK);
    return Keep(clipper);
  }
};

TEST_F(ClipperTest, BltToAClippedPrimaryDrawsOnlyInsideTheWindow) {
  Windowed();
  IDirectDrawSurface7* primary = Primary();
  IDirectDrawClipper* clipper = ClipperFor(window_);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDrawSurface7#1.SetClipper(clipper=IDirectDrawClipper#1) -> DD_OK");
  EXPECT_EQ(soft::TraceLinesContaining(".SetHWnd(").front(),
            "IDirectDrawClipper#1.SetHWnd(flags=0, window=HWND#1) -> DD_OK");

  // A rectangle reaching 20 pixels beyond each side of the window.
  IDirectDrawSurface7* source = Plain(kWindowWidth + 40, kWindowHeight + 40);
  RECT all{0, 0, kWindowWidth + 40, kWindowHeight + 40};
  ASSERT_EQ(Fill(source, &all, 0x00FF00), DD_OK);
  // In screen coordinates, and exactly as large as the source, so the copy is not stretched and
  // only the clipper decides what is drawn.
  RECT beyond{kWindowX - 20, kWindowY - 20, kWindowX + kWindowWidth + 20, kWindowY + kWindowHeight + 20};
  ASSERT_EQ(primary->Blt(&beyond, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);

  // A second window, 20 pixels larger on each side, lets the test read the screen around the first
  // one. Its pixel (20, 20) is the first window's (0, 0), so column 19 and row 20 + kWindowHeight
  // lie just outside.
  HWND around = soft::CreateTestWindow(kWindowWidth + 40, kWindowHeight + 40, kWindowX - 20, kWindowY - 20);
  const soft::Frame frame = soft::ReadWindowFrame(around);
  soft::DestroyTestWindow(around);
  EXPECT_EQ(frame.At(20, 20), 0x00FF00u) << "the window's first pixel";
  EXPECT_EQ(frame.At(20 + kWindowWidth - 1, 20 + kWindowHeight - 1), 0x00FF00u) << "its last pixel";
  EXPECT_EQ(frame.At(19, 100), 0u) << "left of the window";
  EXPECT_EQ(frame.At(100, 20 + kWindowHeight), 0u) << "below the window";

  // Without a clipper the same rectangle is simply refused.
  ASSERT_EQ(primary->SetClipper(nullptr), DD_OK);
  // With the clipper detached, a rectangle that does not fit is no longer cut to its visible part
  // but fails the whole call.
  RECT offScreen{1000, 0, 1100, 10};
  EXPECT_EQ(primary->Blt(&offScreen, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(ClipperTest, ExclusiveWindowClipsToTheWholeScreen) {
  FullScreen(640, 480, 32);
  IDirectDrawSurface7* primary = Primary();
  ASSERT_EQ(primary->SetClipper(ClipperFor(window_)), DD_OK);
  RECT rect{600, 400, 640, 480};
  ASSERT_EQ(Fill(primary, &rect, 0x123456), DD_OK);
  EXPECT_EQ(soft::ReadWindowFrame(window_).At(639, 479), 0x123456u);
  // BltFast is refused because a clipper is attached at all; the 40 x 80 copy to (0, 0) would lie
  // fully on the screen.
  EXPECT_EQ(primary->BltFast(0, 0, primary, &rect, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
}

TEST_F(ClipperTest, SurfaceHoldsItsClipperAndGetClipperAddsAReference) {
  Windowed();
  IDirectDrawSurface7* surface = Plain(8, 8);
  IDirectDrawClipper* found = nullptr;
  EXPECT_EQ(surface->GetClipper(&found), DDERR_NOCLIPPERATTACHED);
  IDirectDrawClipper* clipper = nullptr;
  // The flags must be 0. The refused call uses up no object number, as the clipper made next is
  // still traced as #1.
  EXPECT_EQ(directDraw_->CreateClipper(1, &clipper, nullptr), DDERR_INVALIDPARAMS);
  ASSERT_EQ(directDraw_->CreateClipper(0, &clipper, nullptr), DD_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDraw7#1.CreateClipper(flags=0, clipper=IDirectDrawClipper#1) -> DD_OK");
  // One reference is the fixture's and one the surface's; the new clipper adds none.
  EXPECT_EQ(soft::ReferenceCount(directDraw_), 2u) << "only the surface holds the DirectDraw object";
  ASSERT_EQ(surface->SetClipper(clipper), DD_OK);
  // Gives up the creator's reference. The pointer stays valid for the comparison below only
  // because the surface still holds the clipper.
  EXPECT_EQ(clipper->Release(), 1u) << "the surface keeps its own reference";
  ASSERT_EQ(surface->GetClipper(&found), DD_OK);
  EXPECT_EQ(found, clipper);
  // One reference from the surface and one added by GetClipper, which the caller has to release.
  EXPECT_EQ(soft::ReferenceCount(clipper), 2u);
  // Starts as a real window so that the null read back proves GetHWnd wrote to it.
  HWND window = window_;
  EXPECT_EQ(found->GetHWnd(&window), DD_OK);
  EXPECT_EQ(window, nullptr);
  RECT rect{0, 0, 2, 2};
  // The clipper has neither a window nor a clip list, so the fill fails rather than drawing
  // unclipped.
  EXPECT_EQ(Fill(surface, &rect, 1), DDERR_NOCLIPLIST) << "a clipper with nothing to clip to";
  EXPECT_EQ(found->Release(), 1u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawClipper"), 1);
  // The surface leaves the list before its release here, so no stale pointer stays in it. That
  // release drops the last reference to the clipper.
  std::erase(made_, surface);
  surface->Release();
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawClipper"), 0) << "released with its surface";
}

using GammaTest = DisplayTest;

TEST_F(GammaTest, RampStartsAsTheIdentityAndPassesThroughUnchanged) {
  FullScreen();
  IDirectDrawSurface7* primary = Primary();
  void* object = nullptr;
  ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawGammaControl, &object), S_OK);
  auto* gamma = Keep(static_cast<IDirectDrawGammaControl*>(object));
  DDGAMMARAMP ramp{};
  ASSERT_EQ(gamma->GetGammaRamp(0, &ramp), DD_OK);
  EXPECT_EQ(ramp.red[0], 0);
  // The identity ramp spreads 0..255 over 0..65535 in steps of 257, so entry 128 is 32896 and
  // entry 255 is exactly 0xFFFF.
  EXPECT_EQ(ramp.green[128], 128 * 257);
  EXPECT_EQ(ramp.blue[255], 0xFFFF);

  // Each channel gets a different curve, so swapped channels or lost low bits would show in the
  // values read back. The largest red, 25500, still fits a WORD.
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<WORD>(i * 100);
    ramp.green[i] = static_cast<WORD>(65535 - i);
    ramp.blue[i] = static_cast<WORD>(i);
  }
  ASSERT_EQ(gamma->SetGammaRamp(DDSGR_CALIBRATE, &ramp), DD_OK);
  ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
  const std::vector<std::string> lines = soft::TraceLinesContaining(".SetGammaRamp(");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "IDirectDrawGammaControl#1.SetGammaRamp(flags=DDSGR_CALIBRATE) -> DD_OK");
  EXPECT_EQ(lines[1], "IDirectDrawGammaControl#1.SetGammaRamp(flags=0) -> DD_OK");
  DDGAMMARAMP read{};
  ASSERT_EQ(gamma->GetGammaRamp(0, &read), DD_OK);
  EXPECT_EQ(soft::TraceLines().back(), "IDirectDrawGammaControl#1.GetGammaRamp(flags=0) -> DD_OK");
  EXPECT_EQ(read.red[200], 20000);
  EXPECT_EQ(read.green[3], 65532);
  EXPECT_EQ(read.blue[77], 77);

  // Only 0 and DDSGR_CALIBRATE, which is 1, are accepted above; another bit is refused even with a
  // valid ramp.
  EXPECT_EQ(gamma->SetGammaRamp(2, &ramp), DDERR_INVALIDPARAMS);
  EXPECT_EQ(gamma->SetGammaRamp(0, nullptr), DDERR_INVALIDPARAMS);
}

}  // namespace

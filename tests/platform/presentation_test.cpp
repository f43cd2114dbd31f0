// What the screen shows: the primary surface is the screen memory, a
// window sees its client area of it, and exclusive full screen shows the
// whole screen.
#include "tests/platform/display_fixture.h"

namespace {

using PresentationTest = DisplayTest;

// Follows pixels from an off-screen surface through a Blt to the primary and back out through the
// window frame, so both the screen position and the window's view of it are checked.
TEST_F(PresentationTest, BltToThePrimaryAtTheWindowsScreenRectangleShowsInTheWindow) {
  Windowed();
  IDirectDrawSurface7* primary = Primary();
  EXPECT_EQ(DescOf(primary).dwWidth, 1024u) << "a window shares the desktop's screen";
  IDirectDrawSurface7* back = Plain(kWindowWidth, kWindowHeight);
  RECT all{0, 0, kWindowWidth, kWindowHeight};
  // Right and bottom are exclusive: the corner covers x 10 to 29 and y 20 to 39. So (29, 39) is
  // the last orange pixel and (30, 40) shows the background again.
  RECT corner{10, 20, 30, 40};
  ASSERT_EQ(Fill(back, &all, 0x203040), DD_OK);
  ASSERT_EQ(Fill(back, &corner, 0xFF8000), DD_OK);
  RECT onScreen{kWindowX, kWindowY, kWindowX + kWindowWidth, kWindowY + kWindowHeight};
  ASSERT_EQ(primary->Blt(&onScreen, back, &all, 0, nullptr), DD_OK);

  const soft::Frame frame = soft::ReadWindowFrame(window_);
  ASSERT_EQ(frame.width, kWindowWidth);
  ASSERT_EQ(frame.height, kWindowHeight);
  EXPECT_EQ(frame.At(0, 0), 0x203040u);
  EXPECT_EQ(frame.At(10, 20), 0xFF8000u);
  EXPECT_EQ(frame.At(29, 39), 0xFF8000u);
  EXPECT_EQ(frame.At(30, 40), 0x203040u);
  EXPECT_EQ(PixelAt(primary, kWindowX + 10, kWindowY + 20), 0xFF8000u)
      << "the primary's pixels are the screen";

  // A window elsewhere on the screen sees none of it.
  HWND other = soft::CreateTestWindow(50, 50, 600, 400);
  const soft::Frame beside = soft::ReadWindowFrame(other);
  EXPECT_EQ(beside.At(0, 0), 0u);
  EXPECT_EQ(beside.At(49, 49), 0u);
  soft::DestroyTestWindow(other);
}

TEST_F(PresentationTest, WindowFrameIsCutToTheScreenWithZeroOutside) {
  Windowed();
  IDirectDrawSurface7* primary = Primary();
  RECT screen{0, 0, 1024, 768};
  ASSERT_EQ(Fill(primary, &screen, 0x00FFFFFF), DD_OK);
  // A 40 by 30 window at (1000, -10) overhangs the screen at the right and the top. Frame pixel
  // (x, y) is screen pixel (1000 + x, y - 10), so column 23 is the last on a 1024-wide screen and
  // row 10 the first.
  HWND overhanging = soft::CreateTestWindow(40, 30, 1000, -10);
  const soft::Frame frame = soft::ReadWindowFrame(overhanging);
  ASSERT_EQ(frame.width, 40);
  ASSERT_EQ(frame.height, 30);
  EXPECT_EQ(frame.At(23, 10), 0xFFFFFFu) << "screen (1023, 0)";
  EXPECT_EQ(frame.At(24, 10), 0u) << "right of the screen";
  EXPECT_EQ(frame.At(0, 9), 0u) << "above the screen";

  // A minimised window shows nothing, so its frame is empty instead of zero-filled at the old
  // size.
  soft::MinimizeTestWindow(overhanging);
  EXPECT_EQ(soft::ReadWindowFrame(overhanging).width, 0);
  soft::DestroyTestWindow(overhanging);
}

TEST_F(PresentationTest, ExclusiveFullScreenShowsTheWholeScreenInItsMode) {
  FullScreen(640, 480, 16);
  IDirectDrawSurface7* front = FlipChain(1);
  DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  IDirectDrawSurface7* back = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  Keep(back);
  RECT whole{0, 0, 640, 480};
  // Raw 5-6-5 values: 0x001F is full blue and 0xF800 full red. The frame is 8 bits per channel, so
  // they are expected as 0x0000FF and 0xFF0000.
  ASSERT_EQ(Fill(back, &whole, 0x001F), DD_OK);
  SetPixel(back, 639, 479, 0xF800);
  // Read before the flip to show that drawing to the back buffer alone leaves the screen
  // unchanged.
  EXPECT_EQ(soft::ReadWindowFrame(window_).At(5, 5), 0u) << "the back buffer is not shown yet";
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

  const soft::Frame frame = soft::ReadWindowFrame(window_);
  ASSERT_EQ(frame.width, 640) << "the whole screen, not the window's client area";
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.At(5, 5), 0x0000FFu);
  EXPECT_EQ(frame.At(639, 479), 0xFF0000u);
  const soft::DisplayState display = soft::CurrentDisplay();
  EXPECT_EQ(display.bitsPerPixel, 16u);
  EXPECT_TRUE(display.exclusive);
  EXPECT_EQ(display.cooperativeWindow, window_);
}

TEST_F(PresentationTest, PaletteIndexedScreenIsReadThroughThePrimarysPalette) {
  FullScreen(640, 480, 8);
  IDirectDrawSurface7* primary = Primary();
  PALETTEENTRY entries[256] = {};
  entries[200] = PALETTEENTRY{0xAA, 0xBB, 0xCC, 0};
  IDirectDrawPalette* palette = nullptr;
  ASSERT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
  ASSERT_EQ(primary->SetPalette(palette), DD_OK);
  // The primary holds its own reference, so the palette stays usable for the frame read below
  // after the creator lets go.
  palette->Release();
  // On an 8-bit screen the pixel value is an index: 200 selects the one entry that is not black.
  SetPixel(primary, 7, 3, 200);
  EXPECT_EQ(soft::ReadWindowFrame(window_).At(7, 3), 0xAABBCCu);
}

TEST_F(PresentationTest, ExclusiveModeOfAnotherProgramLosesVideoMemoryButNotManagedTextures) {
  Windowed();
  IDirectDrawSurface7* primary = Primary();
  DDSURFACEDESC2 desc = EmptyDesc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = desc.dwHeight = 8;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  // This flag makes the texture managed by Direct3D, which sets it apart from the primary when the
  // display is taken.
  desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
  desc.ddpfPixelFormat = Rgb565();
  IDirectDrawSurface7* managed = Create(desc);

  // Another program takes the display.
  HWND elsewhere = soft::CreateTestWindow(10, 10);
  IDirectDraw7* other = CreateDirectDraw7();
  ASSERT_EQ(other->SetCooperativeLevel(elsewhere, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(managed->IsLost(), DD_OK);
  // A result of 0 means the other DirectDraw object is gone and its exclusive mode with it. That
  // has to happen before Restore, as a lost surface cannot be restored while another program holds
  // the display.
  EXPECT_EQ(other->Release(), 0u);
  soft::DestroyTestWindow(elsewhere);
  EXPECT_FALSE(soft::CurrentDisplay().exclusive);
  ASSERT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(primary->IsLost(), DD_OK);
}

}  // namespace

// Start-up: the objects it makes, in which presentation, and the depth
// format it chooses.
#include <gtest/gtest.h>

#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;
using test::SurfaceDescOf;

// RECT is a plain C structure without an equality operator, so the four edges are compared one by
// one.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(DeviceTest, WindowStartUpRendersIntoAnOffscreenBackBuffer) {
  const soft::DisplayState desktop = soft::CurrentDisplay();
  ASSERT_TRUE(Start(ModeOf(800, 600, 32), false));
  EXPECT_TRUE(d_->IsStarted());
  EXPECT_FALSE(d_->display.m_fullScreen);
  EXPECT_TRUE(SameRect(d_->display.m_renderRect, RECT{0, 0, kWindowWidth, kWindowHeight}));
  EXPECT_TRUE(SameRect(d_->presentation.m_windowRect, RECT{kWindowX, kWindowY, kWindowX + kWindowWidth, kWindowY + kWindowHeight}));
  EXPECT_TRUE(d_->vertexBuffers.m_hardwareTransform) << "the T&L HAL device was chosen";
  EXPECT_EQ(d_->gamma.m_gammaControl, nullptr);
  EXPECT_FALSE(d_->presentation.m_surfacesLost);

  const DDSURFACEDESC2 back = SurfaceDescOf(d_->display.m_backBuffer);
  EXPECT_EQ(back.dwWidth, DWORD{kWindowWidth});
  EXPECT_EQ(back.dwHeight, DWORD{kWindowHeight});
  EXPECT_TRUE(back.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN);
  EXPECT_TRUE(back.ddsCaps.dwCaps & DDSCAPS_3DDEVICE);
  EXPECT_NE(d_->display.m_backBuffer, d_->display.m_primarySurface);

  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(d_->display.m_primarySurface->GetClipper(&clipper), DD_OK) << "the window clipper is on the primary surface";
  HWND clipped = nullptr;
  clipper->GetHWnd(&clipped);
  EXPECT_EQ(clipped, window_);
  EXPECT_EQ(soft::ReferenceCount(clipper), 2u) << "only the surface and this test hold the clipper";
  clipper->Release();

  const soft::DisplayState display = soft::CurrentDisplay();
  EXPECT_FALSE(display.exclusive);
  EXPECT_EQ(display.width, desktop.width) << "a window leaves the display mode alone";
  EXPECT_TRUE(test::TraceHasLine({".SetCooperativeLevel(window=HWND#", "flags=DDSCL_NORMAL|DDSCL_ALLOWREBOOT)"}));
  EXPECT_TRUE(test::TraceHasInOrder({"DirectDrawCreateEx(", ".GetCaps(", ".GetDisplayMode(",
                                     ".SetCooperativeLevel(",
                                     ".CreateSurface(", ".CreateClipper(", ".SetHWnd(",
                                     ".SetClipper(", ".CreateSurface(", "IID_IDirect3D7", ".EnumZBufferFormats(",
                                     ".CreateSurface(", ".AddAttachedSurface(",
                                     ".CreateDevice(guid=IID_IDirect3DTnLHalDevice", ".SetViewport(", ".Clear(", ".SetRenderState("}));
}

TEST_F(DeviceTest, FullScreenStartUpSetsTheModeAndFlipsAChain) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 16), true));
  const soft::DisplayState display = soft::CurrentDisplay();
  EXPECT_TRUE(display.exclusive);
  EXPECT_EQ(display.cooperativeWindow, window_);
  EXPECT_EQ(display.width, 640u);
  EXPECT_EQ(display.height, 480u);
  EXPECT_EQ(display.bitsPerPixel, 16u);
  EXPECT_TRUE(SameRect(d_->display.m_renderRect, RECT{0, 0, 640, 480}));
  EXPECT_TRUE(SameRect(d_->presentation.m_windowRect, RECT{0, 0, 640, 480}));
  EXPECT_NE(d_->gamma.m_gammaControl, nullptr);

  const DDSURFACEDESC2 primary = SurfaceDescOf(d_->display.m_primarySurface);
  EXPECT_TRUE(primary.ddsCaps.dwCaps & DDSCAPS_FLIP);
  EXPECT_EQ(primary.dwBackBufferCount, 1u);
  EXPECT_TRUE(SurfaceDescOf(d_->display.m_backBuffer).ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
  EXPECT_EQ(d_->display.m_primaryDesc.ddsCaps.dwCaps,
            DWORD{DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE});
  EXPECT_TRUE(test::TraceHasLine(
      {".SetCooperativeLevel(window=HWND#", "flags=DDSCL_FULLSCREEN|DDSCL_EXCLUSIVE|DDSCL_ALLOWREBOOT|DDSCL_ALLOWMODEX)"}));
  EXPECT_TRUE(test::TraceHasInOrder({".SetCooperativeLevel(",
                                     ".SetDisplayMode(width=640, height=480, bpp=16, refresh=0, flags=0)",
                                     ".CreateSurface(", ".GetAttachedSurface(", ".CreateDevice("}));
}

// Asks for a window each time, under conditions in which a window cannot be used. Start-up still
// succeeds, but in full screen and with the depth that was asked for.
TEST_F(DeviceTest, WindowIsForcedToFullScreen) {
  struct Case {
    const char* name;
    bool canRenderWindowed;
    uint32_t modeBits;  // the default desktop is 32 bits
  };
  const Case cases[] = {
      {"desktop depth differs", true, 16},
      {"driver cannot render into a window", false, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soft::Machine machine = soft::DefaultMachine();
    // Each case begins from a new default machine, so the capability removed here does not reach
    // the other case.
    if (!c.canRenderWindowed) machine.adapters[0].caps2 &= ~DWORD{DDCAPS2_CANRENDERWINDOWED};
    UseMachine(machine);
    ASSERT_TRUE(Start(ModeOf(640, 480, c.modeBits), false));
    EXPECT_TRUE(d_->display.m_fullScreen);
    EXPECT_TRUE(soft::CurrentDisplay().exclusive);
    EXPECT_EQ(soft::CurrentDisplay().bitsPerPixel, c.modeBits);
    // Gives the display back before the next case installs its machine and starts again.
    d_->Shutdown();
  }
}

// With a buffer count of 1 there is no separate back buffer, so drawing goes straight to the
// screen and the present calls have nothing to copy or flip.
TEST_F(DeviceTest, OneBufferRendersIntoThePrimarySurface) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true, 1));
  EXPECT_EQ(d_->display.m_backBuffer, d_->display.m_primarySurface);
  EXPECT_TRUE(d_->display.m_primaryDesc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) << "asked for as a render target";
  EXPECT_EQ(soft::ReferenceCount(d_->display.m_primarySurface), 4u)
      << "as primary surface, as back buffer, through its gamma control and by the 3D device";
  // The screen is painted white first. The black pixel read after ClearFrame can then only come
  // from the clear and not from a surface that was black already.
  DDBLTFX fill{};
  fill.dwSize = sizeof fill;
  fill.dwFillColor = 0x00FFFFFF;
  ASSERT_EQ(d_->display.m_primarySurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), DD_OK);
  EXPECT_TRUE(d_->ClearFrame());
  EXPECT_EQ(soft::ReadWindowFrame(window_).At(320, 240), 0u) << "the clear reached the screen directly";
  EXPECT_FALSE(d_->Present());
  RECT rect{0, 0, 10, 10};
  EXPECT_FALSE(d_->PresentRect(&rect));
  d_->Shutdown();

  // The last argument turns 3D off. The surface is then requested without the render target
  // capability, and back buffer and primary surface are still the same object.
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true, 1, false));
  EXPECT_EQ(d_->display.m_primaryDesc.ddsCaps.dwCaps, DWORD{DDSCAPS_PRIMARYSURFACE}) << "without 3D a plain primary";
  EXPECT_EQ(d_->display.m_backBuffer, d_->display.m_primarySurface);
}

TEST_F(DeviceTest, BufferCountShapesTheChain) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true, 3));
  EXPECT_EQ(d_->display.m_primaryDesc.dwBackBufferCount, 2u);
  EXPECT_EQ(SurfaceDescOf(d_->display.m_primarySurface).dwBackBufferCount, 2u);
  d_->Shutdown();

  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false, 3));
  EXPECT_EQ(d_->display.m_primaryDesc.dwBackBufferCount, 0u);
  EXPECT_EQ(SurfaceDescOf(d_->display.m_backBuffer).dwWidth, DWORD{kWindowWidth}) << "one off-screen buffer";
}

// The same decision has to appear in three places: the stored flag, the capability requested for
// the primary surface and the answer given to the engine. The 640 by 480 mode gets the hint and
// 800 by 600 does not.
TEST_F(DeviceTest, AntialiasingHintOnlyForSmallModes) {
  struct Case {
    uint32_t width, height;
    bool hinted;
  };
  for (const Case& c : {Case{640, 480, true}, Case{800, 600, false}}) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(Start(ModeOf(c.width, c.height, 32), true));
    EXPECT_EQ(d_->display.m_antialiasHint, c.hinted);
    // Comparing with 0 turns the masked bit into a bool. Compared directly, the bit's value would
    // differ from true even when it is set.
    EXPECT_EQ((d_->display.m_primaryDesc.ddsCaps.dwCaps2 & DDSCAPS2_HINTANTIALIASING) != 0, c.hinted);
    EXPECT_EQ(d_->IsAntialiasSupported(), c.hinted);
    d_->Shutdown();
  }
}

TEST_F(DeviceTest, StartUpWithout3DMakesOnlySurfaces) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false, 2, false));
  EXPECT_EQ(d_->display.m_direct3D, nullptr);
  EXPECT_EQ(d_->display.m_zBuffer, nullptr);
  EXPECT_EQ(d_->display.m_d3dDevice, nullptr);
  EXPECT_FALSE(SurfaceDescOf(d_->display.m_backBuffer).ddsCaps.dwCaps & DDSCAPS_3DDEVICE);
  EXPECT_TRUE(soft::TraceLinesContaining("IID_IDirect3D7").empty());
}

// One set of offered depth formats and the outcome expected from it. When started is false,
// chosenDepthBits is not looked at, because there is no depth buffer to describe.
struct DepthCase {
  const char* name;
  std::vector<DDPIXELFORMAT> formats;
  uint32_t modeBits;
  bool deviceHasStencil;
  bool started;
  DWORD chosenDepthBits;  // dwZBufferBitDepth of the depth buffer
  DWORD stencilBits;      // renderStates.m_stencilBitDepth afterwards
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class DepthFormatTest : public DeviceTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthFormatTest, StencilIsPreferredWhenItsDepthMatchesTheMode) {
  const DepthCase& c = GetParam();
  soft::Machine machine = soft::DefaultMachine();
  for (soft::DeviceSpec3D& device : machine.adapters[0].devices) {
    device.zBufferFormats = c.formats;
    if (!c.deviceHasStencil) device.desc.dwStencilCaps = 0;
  }
  UseMachine(machine);
  ASSERT_EQ(Start(ModeOf(640, 480, c.modeBits), false), c.started);
  EXPECT_EQ(d_->renderStates.m_stencilBitDepth, c.stencilBits);
  if (!c.started) {
    EXPECT_EQ(d_->display.m_zBuffer, nullptr);
    EXPECT_EQ(d_->display.m_d3dDevice, nullptr);
    return;
  }
  const DDSURFACEDESC2 depth = SurfaceDescOf(d_->display.m_zBuffer);
  EXPECT_EQ(depth.ddpfPixelFormat.dwZBufferBitDepth, c.chosenDepthBits);
  EXPECT_EQ(depth.ddpfPixelFormat.dwStencilBitDepth, c.stencilBits);
}

// A format with 24 depth and 8 stencil bits counts as 32 in dwZBufferBitDepth, so it fits a 32-bit
// mode but not a 16-bit one. In 16 bits a plain format is taken instead, passing over 8 bits and
// accepting even 32. Without stencil capabilities the stencil format is passed over. The last case
// differs from the second only in offering no stencil format at all, and that makes the start
// fail.
const DepthCase kDepthCases[] = {
    {"32_bit_mode_keeps_24_8", {soft::MakeDepthFormat(16, 0), soft::MakeDepthFormat(24, 8), soft::MakeDepthFormat(32, 0)}, 32, true, true, 32, 8},
    {"16_bit_mode_takes_second_pass", {soft::MakeDepthFormat(24, 8), soft::MakeDepthFormat(16, 0)}, 16, true, true, 16, 0},
    {"second_pass_skips_8_bit", {soft::MakeDepthFormat(24, 8), soft::MakeDepthFormat(8, 0), soft::MakeDepthFormat(32, 0)}, 16, true, true, 32, 0},
    {"no_stencil_caps_takes_plain", {soft::MakeDepthFormat(24, 8), soft::MakeDepthFormat(16, 0)}, 32, false, true, 16, 0},
    {"only_8_bit_fails", {soft::MakeDepthFormat(8, 0)}, 16, true, false, 0, 0},
    {"stencil_asked_none_offered_fails", {soft::MakeDepthFormat(16, 0)}, 16, true, false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Formats, DepthFormatTest, ::testing::ValuesIn(kDepthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, ConfigureStoresItsValuesAndAnswersWhetherAdaptersExist) {
  EXPECT_TRUE(d_->Configure(false, 3, true, window_));
  EXPECT_FALSE(d_->display.m_enable3D);
  EXPECT_EQ(d_->display.m_bufferCount, 3);
  EXPECT_TRUE(d_->display.m_fullScreen);
  EXPECT_EQ(d_->display.m_window, window_);
  EXPECT_TRUE(d_->SetFullScreen(false));
  EXPECT_FALSE(d_->display.m_fullScreen);

  // An adapter table without entries makes Configure answer false, yet the new buffer count is
  // stored all the same. The answer tells about the adapters, not about whether the values were
  // taken.
  AdapterTableArray empty;
  d_->display.m_adapterTable = &empty;
  EXPECT_FALSE(d_->Configure(true, 2, false, nullptr));
  EXPECT_EQ(d_->display.m_bufferCount, 2);
  // The empty table is a local variable, so the device must be pointed back to the shared one
  // before this test ends and the fixture goes on to use the device.
  d_->display.m_adapterTable = &AdapterTable;
}

TEST_F(DeviceTest, StartWithModeIndexTakesTheListOfTheConfiguration) {
  d_->Configure(true, 2, false, window_);
  d_->SetWindow(window_);
  // The list is fetched after Configure and SetWindow, and the index passed to StartDeviceWithMode
  // counts within this list.
  const DisplayModeList* modes = d_->GetDeviceDisplayModes();
  // Valid indexes run from 0 to count - 1, so count is the first one past the end. Together with
  // -1 this tests both borders, and neither may leave an object behind.
  EXPECT_FALSE(d_->StartDeviceWithMode(modes->count)) << "an index past the list starts nothing";
  EXPECT_FALSE(d_->StartDeviceWithMode(-1));
  EXPECT_EQ(soft::LiveObjectCount(), 0);
  // Stays at -1 if no mode has 32 bits, which the assertion after the loop catches before the
  // index is used. If several have 32 bits, the last one is taken.
  int32_t index32 = -1;
  for (int32_t i = 0; i < modes->count; ++i)
    if (modes->entries[i].bitsPerPixel == 32) index32 = i;
  ASSERT_GE(index32, 0);
  EXPECT_TRUE(d_->StartDeviceWithMode(index32));
}

TEST_F(DeviceTest, ShutdownReleasesEverythingAndStartWorksAgain) {
  for (bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen);
    const soft::DisplayState desktop = soft::CurrentDisplay();
    // A 16-bit mode on the 32-bit desktop forces full screen even in the round that asks for a
    // window. The display mode therefore really changes in both rounds, and the check that it came
    // back has something to prove.
    ASSERT_TRUE(Start(ModeOf(640, 480, 16), fullScreen));
    d_->Shutdown();
    EXPECT_FALSE(d_->IsStarted());
    // Shutdown reports the lost surfaces once, and the second query finds the report already used
    // up.
    EXPECT_TRUE(d_->CheckSurfacesLost());
    EXPECT_FALSE(d_->CheckSurfacesLost());
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    const soft::DisplayState display = soft::CurrentDisplay();
    EXPECT_FALSE(display.exclusive);
    EXPECT_EQ(display.bitsPerPixel, desktop.bitsPerPixel) << "the desktop mode is back";
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), fullScreen)) << "a second start after shutdown";
    d_->Shutdown();
  }
}

TEST_F(DeviceTest, SecondStartWithoutShutdownReleasesTheFirst) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 16), true));
  // Both starts use full screen with the default buffer count, so they need the same number of
  // objects. A higher count after the second start would mean that something of the first was left
  // over.
  const int objectsOfOneStart = soft::LiveObjectCount();
  ASSERT_TRUE(Start(ModeOf(800, 600, 32), true));
  EXPECT_EQ(soft::LiveObjectCount(), objectsOfOneStart) << soft::LiveObjectReport();
  EXPECT_EQ(soft::CurrentDisplay().width, 800u);
  d_->Shutdown();
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
}

// A second start keeps what the engine asked for: the clipper request is
// still in force, no managed texture was evicted, and the count stays true.
TEST_F(DeviceTest, SecondStartKeepsTheEnginesRequests) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), true));
  ASSERT_TRUE(d_->SetWindowClipper(true));
  ASSERT_TRUE(Start(ModeOf(800, 600, 32), true));
  // The trace has not been cleared since the first start, so this covers both starts and the
  // release between them.
  EXPECT_TRUE(soft::TraceLinesContaining(".EvictManagedTextures(").empty());
  EXPECT_TRUE(test::TraceHasInOrder({".SetDisplayMode(width=800", ".CreateClipper(", ".SetClipper(clipper=IDirectDrawClipper"}))
      << "the request made before the second start is honoured by it";
  // One request made before the second start and one withdrawal after it must bring the count back
  // to 0. If the restart had counted the request again, the count would stay at 1 and the clipper
  // would remain on the surface.
  EXPECT_TRUE(d_->SetWindowClipper(false));
  EXPECT_EQ(d_->presentation.m_clipperCount, 0);
  EXPECT_TRUE(test::TraceHasLine({".SetClipper(clipper=null) -> DD_OK"}));
}

// Sizes come from the platform and a window: a conversion that fails or a
// client area of no size makes no surface, and start-up answers false.
TEST_F(DeviceTest, StartUpRefusesAClientAreaItCannotRead) {
  struct Case {
    const char* name;
    int width;
    int height;
    int failingConversion;   // 0: none
  };
  // The conversion number tells which corner fails: 1 is the first corner turned into screen
  // coordinates and 2 the second. The last two cases let both conversions succeed and offer an
  // area with a negative or zero side instead.
  const Case cases[] = {
      {"narrow window, second corner fails", 40, 480, 2},
      {"wide window, first corner fails", 800, 600, 1},
      {"negative width", -40, 480, 0},
      {"zero height", 640, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soft::ResizeTestWindow(window_, c.width, c.height);
    // Configures the device by hand so that the trace can be cleared and the failure planted
    // directly before StartDevice.
    d_->Configure(true, 2, false, window_);
    d_->SetWindow(window_);
    soft::ClearTrace();
    if (c.failingConversion != 0) soft::FailCall("ClientToScreen", c.failingConversion, E_FAIL);
    const DisplayMode mode = ModeOf(640, 480, 32);
    EXPECT_FALSE(d_->StartDevice(&mode));
    EXPECT_FALSE(d_->IsStarted());
    EXPECT_TRUE(soft::TraceLinesContaining("DDSCAPS_OFFSCREENPLAIN").empty()) << "no back buffer was asked for";
    EXPECT_TRUE(soft::TraceLinesContaining("DDSCAPS_ZBUFFER").empty()) << "no depth buffer was asked for";
    // Removes the planted failure before the next case, which may expect its conversions to
    // succeed.
    soft::ClearFaults();
    // The start may have made objects before it reached the client area, and Shutdown has to
    // release those too.
    d_->Shutdown();
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  }
}

TEST_F(DeviceTest, ShutdownOfANeverStartedDevice) {
  soft::ClearTrace();
  d_->Shutdown();
  EXPECT_FALSE(d_->IsStarted());
  // Reads the field itself, because asking through CheckSurfacesLost would also reset it.
  EXPECT_TRUE(d_->presentation.m_surfacesLost);
  EXPECT_TRUE(soft::TraceLines().empty());
}

TEST_F(DeviceTest, QueriesAfterStartUp) {
  EXPECT_FALSE(d_->IsStarted());
  // The very first platform call fails, so nothing has been created. The device must not count as
  // started, and a Shutdown followed by a normal start has to work.
  soft::FailCall("DirectDrawCreateEx", 1, DDERR_GENERIC);
  EXPECT_FALSE(Start(ModeOf(640, 480, 32), false));
  EXPECT_FALSE(d_->IsStarted());
  soft::ClearFaults();
  d_->Shutdown();
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  EXPECT_TRUE(d_->IsStarted());
  const soft::VideoMemory memory = soft::DefaultMachine().adapters[0].memory;
  EXPECT_EQ(d_->GetTextureMemory(true), memory.textureTotal);
  EXPECT_EQ(d_->GetTextureMemory(false), memory.textureFree);
  // When the platform cannot tell the amount, both the total and the free query answer 0 and not
  // an earlier figure.
  soft::FailCall("IDirectDraw7::GetAvailableVidMem", 0, DDERR_GENERIC);
  EXPECT_EQ(d_->GetTextureMemory(true), 0u);
  EXPECT_EQ(d_->GetTextureMemory(false), 0u);
}

}  // namespace

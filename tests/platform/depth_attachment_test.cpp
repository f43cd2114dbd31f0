// Depth buffers attached to 3D render targets whatever the two sizes, as
// measured on the real platform, and the 3D device working where both
// surfaces have pixels; the one-buffer start-up in a window made of them.
#include <algorithm>
#include <string>

#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/ddraw/surface.h"
#include "tests/platform/platform_fixture.h"

namespace {

// Sets up a window on a larger desktop, with DirectDraw and Direct3D objects, for tests that make
// their own surfaces. No list of made objects is kept here: each test releases what it creates,
// which lets it check that the counts reach 0 in the order it chose.
class DepthAttachmentTest : public PlatformTest {
 protected:
  static constexpr DWORD kClientWidth = 640;
  static constexpr DWORD kClientHeight = 480;

  // A failed assertion leaves SetUp early, so the pointers start as null and TearDown tests them
  // before use.
  void SetUp() override {
    PlatformTest::SetUp();
    // The default desktop, 1024 x 768, is larger than the window.
    window_ = soft::CreateTestWindow(kClientWidth, kClientHeight, 100, 50);
    directDraw_ = CreateDirectDraw7();
    ASSERT_NE(directDraw_, nullptr);
    ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_NORMAL | DDSCL_ALLOWREBOOT), DD_OK);
    void* direct3d = nullptr;
    ASSERT_EQ(directDraw_->QueryInterface(IID_IDirect3D7, &direct3d), S_OK);
    direct3d_ = static_cast<IDirect3D7*>(direct3d);
  }

  // The interfaces go before the window they were set up with, and the base class comes last so
  // that it finds everything already released.
  void TearDown() override {
    if (direct3d_ != nullptr) direct3d_->Release();
    if (directDraw_ != nullptr) directDraw_->Release();
    soft::DestroyTestWindow(window_);
    PlatformTest::TearDown();
  }

  // Takes the description by value, so dwSize can be filled in without touching the caller's copy.
  // The result is returned unchecked so that the caller states what it expects.
  HRESULT CreateSurface(DDSURFACEDESC2 desc, IDirectDrawSurface7** surface) {
    desc.dwSize = sizeof desc;
    return directDraw_->CreateSurface(&desc, surface, nullptr);
  }

  // Gives no width or height, since a primary surface takes the size of the display mode. Its size
  // is therefore the desktop's, not the window's.
  HRESULT Primary3D(IDirectDrawSurface7** surface) {
    DDSURFACEDESC2 desc{};
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
    return CreateSurface(desc, surface);
  }

  // A null format leaves DDSD_PIXELFORMAT out of the flags, and the surface then gets the format
  // of the display mode.
  HRESULT Sized(DWORD caps, DWORD width, DWORD height, const DDPIXELFORMAT* format, IDirectDrawSurface7** surface) {
    DDSURFACEDESC2 desc{};
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format != nullptr ? DDSD_PIXELFORMAT : 0);
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = width;
    desc.dwHeight = height;
    if (format != nullptr) desc.ddpfPixelFormat = *format;
    return CreateSurface(desc, surface);
  }

  // Every pixel of a surface's memory: `inside` within width x height from
  // the corner, `outside` beyond. Reports the first that differs.
  static ::testing::AssertionResult Pixels(IDirectDrawSurface7* surface, DWORD width, DWORD height,
                                           uint32_t inside, uint32_t outside) {
    // Reads the memory behind the interface directly, without a lock and without regard to any
    // clipper. Coordinates count from the surface's own corner, also for the primary surface.
    soft::Surface* behind = soft::Surface::From(surface);
    for (DWORD y = 0; y < behind->height(); ++y)
      for (DWORD x = 0; x < behind->width(); ++x) {
        const uint32_t pixel = soft::ReadPixel(behind->PixelAddress(x, y), behind->bytesPerPixel());
        // Width and height may exceed the surface; the loops end at its real size, and then every
        // pixel in that direction has to be `inside`.
        const uint32_t expected = x < width && y < height ? inside : outside;
        if (pixel != expected)
          return ::testing::AssertionFailure()
                 << "pixel " << x << "," << y << " is " << std::hex << pixel << ", not " << expected;
      }
    return ::testing::AssertionSuccess();
  }

  HWND window_ = nullptr;
  IDirectDraw7* directDraw_ = nullptr;
  IDirect3D7* direct3d_ = nullptr;
};

enum class Target { Primary, WindowSizedOffscreen };
enum class Kind { DepthBuffer, PlainOffscreen };
// Chosen separately for width and height, so a depth buffer can be narrower than its target and
// taller at once.
enum class Side { Smaller, Same, Larger };

// For a target length of 640 this gives 512, 640 or 768. The target must be at least 128 long,
// since the unsigned subtraction would wrap below that.
DWORD Length(DWORD target, Side side) {
  constexpr DWORD kStep = 128;
  return side == Side::Smaller ? target - kStep : side == Side::Larger ? target + kStep : target;
}

// The cases measured on the real platform: any depth buffer is taken, a
// plain surface never; the device then clears what both surfaces cover.
TEST_F(DepthAttachmentTest, DepthBufferOfAnySizeGoesOnA3DTarget) {
  struct Case {
    const char* what;
    Target target;
    Kind kind;
    Side width, height;
    HRESULT attach;
  };
  const Case cases[] = {
      {"primary, smaller depth buffer", Target::Primary, Kind::DepthBuffer, Side::Smaller, Side::Smaller, DD_OK},
      {"primary, same size", Target::Primary, Kind::DepthBuffer, Side::Same, Side::Same, DD_OK},
      {"primary, larger depth buffer", Target::Primary, Kind::DepthBuffer, Side::Larger, Side::Larger, DD_OK},
      {"primary, narrower and taller", Target::Primary, Kind::DepthBuffer, Side::Smaller, Side::Larger, DD_OK},
      {"primary, wider and lower", Target::Primary, Kind::DepthBuffer, Side::Larger, Side::Smaller, DD_OK},
      {"primary, smaller plain surface", Target::Primary, Kind::PlainOffscreen, Side::Smaller, Side::Smaller,
       DDERR_CANNOTATTACHSURFACE},
      {"primary, plain surface of its size", Target::Primary, Kind::PlainOffscreen, Side::Same, Side::Same,
       DDERR_CANNOTATTACHSURFACE},
      {"off-screen, smaller depth buffer", Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Smaller,
       Side::Smaller, DD_OK},
      {"off-screen, same size", Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Same, Side::Same, DD_OK},
      {"off-screen, larger depth buffer", Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Larger,
       Side::Larger, DD_OK},
      {"off-screen, narrower and taller", Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Smaller,
       Side::Larger, DD_OK},
      {"off-screen, wider and lower", Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Larger,
       Side::Smaller, DD_OK},
      {"off-screen, smaller plain surface", Target::WindowSizedOffscreen, Kind::PlainOffscreen, Side::Smaller,
       Side::Smaller, DDERR_CANNOTATTACHSURFACE},
      {"off-screen, plain surface of its size", Target::WindowSizedOffscreen, Kind::PlainOffscreen, Side::Same,
       Side::Same, DDERR_CANNOTATTACHSURFACE},
  };
  // 16 bits of depth and no stencil, so z = 0.5 is stored as 0x8000 and z = 1 as 0xFFFF in the
  // checks below.
  const DDPIXELFORMAT depthFormat = soft::MakeDepthFormat(16, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* target = nullptr;
    ASSERT_EQ(c.target == Target::Primary
                  ? Primary3D(&target)
                  : Sized(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, kClientWidth, kClientHeight, nullptr, &target),
              DD_OK);
    // Read back from the surface because the primary's size comes from the desktop, while the
    // off-screen target has the window's size.
    const DWORD targetWidth = soft::Surface::From(target)->width();
    const DWORD targetHeight = soft::Surface::From(target)->height();
    const DWORD width = Length(targetWidth, c.width);
    const DWORD height = Length(targetHeight, c.height);
    IDirectDrawSurface7* attached = nullptr;
    ASSERT_EQ(c.kind == Kind::DepthBuffer ? Sized(DDSCAPS_ZBUFFER, width, height, &depthFormat, &attached)
                                          : Sized(DDSCAPS_OFFSCREENPLAIN, width, height, nullptr, &attached),
              DD_OK);
    // Checked without stopping the test, so that the surfaces are still released below when the
    // result is wrong.
    EXPECT_EQ(target->AddAttachedSurface(attached), c.attach);
    if (c.attach == DD_OK) {
      IDirect3DDevice7* device = nullptr;
      ASSERT_EQ(direct3d_->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device), D3D_OK);
      // Viewport and rectangle always span the whole target, even where the depth buffer is
      // smaller. The device has to limit the depth clear to pixels that the buffer really has.
      D3DVIEWPORT7 viewport{0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
      D3DRECT whole{0, 0, LONG(targetWidth), LONG(targetHeight)};
      EXPECT_EQ(device->SetViewport(&viewport), D3D_OK);
      EXPECT_EQ(device->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
      // With a 640 x 480 target and a depth buffer 512 wide and 608 high, all 512 columns of rows
      // 0..479 become 0x8000 and rows 480..607 stay 0.
      EXPECT_TRUE(Pixels(attached, targetWidth, targetHeight, 0x8000, 0)) << "within both surfaces";
      EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00336699, 1.0f, 0), D3D_OK);
      EXPECT_TRUE(Pixels(attached, targetWidth, targetHeight, 0xFFFF, 0));
      // A smaller depth buffer must not shrink the colour clear: the target is filled to its edges
      // even though both were cleared in one call.
      EXPECT_TRUE(Pixels(target, targetWidth, targetHeight, 0x00336699, 0)) << "the whole viewport";
      // The device goes first, and its count of 0 shows that nothing else holds it. Detaching then
      // drops the target's reference to the depth buffer, without which the release below could
      // not return 0.
      EXPECT_EQ(device->Release(), 0u);
      EXPECT_EQ(target->DeleteAttachedSurface(0, attached), DD_OK);
    }
    // Holds for refused surfaces too: a failed attachment must not leave a reference behind.
    EXPECT_EQ(attached->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
  }
  // The first line belongs to the first case, whose target and depth buffer were the first two
  // surfaces made.
  EXPECT_EQ(soft::TraceLinesContaining(".AddAttachedSurface(").front(),
            "IDirectDrawSurface7#1.AddAttachedSurface(surface=IDirectDrawSurface7#2) -> DD_OK");
}

TEST_F(DepthAttachmentTest, DepthBufferGoesOnlyOnA3DTarget) {
  const DDPIXELFORMAT depthFormat = soft::MakeDepthFormat(16, 0);
  IDirectDrawSurface7* plain = nullptr;
  IDirectDrawSurface7* depth = nullptr;
  IDirectDrawSurface7* otherDepth = nullptr;
  ASSERT_EQ(Sized(DDSCAPS_OFFSCREENPLAIN, 64, 64, nullptr, &plain), DD_OK);
  ASSERT_EQ(Sized(DDSCAPS_ZBUFFER, 64, 64, &depthFormat, &depth), DD_OK);
  ASSERT_EQ(Sized(DDSCAPS_ZBUFFER, 32, 32, &depthFormat, &otherDepth), DD_OK);
  // The sizes match and the attached surface is a real depth buffer, so only the missing
  // DDSCAPS_3DDEVICE on the target can be the reason.
  EXPECT_EQ(plain->AddAttachedSurface(depth), DDERR_CANNOTATTACHSURFACE) << "not made for 3D rendering";
  EXPECT_EQ(depth->AddAttachedSurface(otherDepth), DDERR_CANNOTATTACHSURFACE) << "a depth buffer on a depth buffer";
  // Neither refusal may change the count: the creator's reference is the only one.
  EXPECT_EQ(soft::ReferenceCount(depth), 1u);
  otherDepth->Release();
  depth->Release();
  plain->Release();
}

// What the library asks for to start a 3D device with one buffer in a
// 640 x 480 window on a larger desktop: the 3D device renders into the
// primary surface, with a depth buffer of the window's size.
TEST_F(DepthAttachmentTest, OneBufferInAWindowStartsOnThePrimarySurface) {
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(directDraw_->GetCaps(&caps, nullptr), DD_OK);
  ASSERT_TRUE(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED);
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(directDraw_->GetDisplayMode(&mode), DD_OK);
  ASSERT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u) << "the mode asked for, so no full screen";
  // The desktop has to be wider than the window, or the later check that pixels beyond the
  // viewport stay 0 would have no columns to look at.
  ASSERT_GT(mode.dwWidth, kClientWidth);

  IDirectDrawSurface7* primary = nullptr;
  ASSERT_EQ(Primary3D(&primary), DD_OK);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(directDraw_->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, window_), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  clipper->Release();

  // The depth format the library takes: the first with stencil.
  FormatList formats;
  ASSERT_EQ(direct3d_->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, CollectFormat, &formats), D3D_OK);
  // Takes the first match in the order of enumeration. The iterator points into `formats`, which
  // has to stay unchanged until the last use of the format below.
  auto stencil = std::find_if(formats.formats.begin(), formats.formats.end(),
                              [](const DDPIXELFORMAT& format) { return format.dwStencilBitDepth > 0; });
  ASSERT_NE(stencil, formats.formats.end());
  IDirectDrawSurface7* depth = nullptr;
  ASSERT_EQ(Sized(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, kClientWidth, kClientHeight, &*stencil, &depth), DD_OK);
  ASSERT_EQ(primary->AddAttachedSurface(depth), DD_OK);
  IDirect3DDevice7* device = nullptr;
  ASSERT_EQ(direct3d_->CreateDevice(IID_IDirect3DTnLHalDevice, primary, &device), D3D_OK);
  // Starts at the corner of the primary surface, not at the window's position on the desktop.
  D3DVIEWPORT7 viewport{0, 0, kClientWidth, kClientHeight, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  D3DRECT whole{0, 0, LONG(kClientWidth), LONG(kClientHeight)};
  // Sets the depth to the far value first, so that the 0.0 expected after the frame can only come
  // from the second clear.
  ASSERT_EQ(device->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);

  // A frame: the viewport of the primary surface and all of the depth buffer.
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00204060, 0.0f, 0x5A),
            D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // The window stands at (100, 50), yet the colour is expected from (0, 0) on: the clear follows
  // the viewport and not the clipper attached to the surface. Everything beyond 640 x 480 must
  // still be 0.
  EXPECT_TRUE(Pixels(primary, kClientWidth, kClientHeight, 0x00204060, 0));
  // The expected pixel is packed for the format that was picked, so the check does not depend on
  // where that format keeps its stencil bits. With z = 0.0 only the stencil value is left in it.
  EXPECT_TRUE(Pixels(depth, kClientWidth, kClientHeight, soft::PackDepthStencil(*stencil, 0.0f, 0x5A), 0));

  // Shut down as the library does.
  EXPECT_EQ(device->Release(), 0u);
  // Detaching before the release leaves the creator's reference as the last one, so the depth
  // buffer ends here and not together with the primary surface.
  EXPECT_EQ(primary->DeleteAttachedSurface(0, depth), DD_OK);
  EXPECT_EQ(depth->Release(), 0u);
  // This also drops the last reference to the clipper, which the test gave up right after
  // attaching it.
  EXPECT_EQ(primary->Release(), 0u);
  EXPECT_EQ(soft::TraceLinesContaining("AddAttachedSurface").front(),
            "IDirectDrawSurface7#1.AddAttachedSurface(surface=IDirectDrawSurface7#2) -> DD_OK");
}

}  // namespace

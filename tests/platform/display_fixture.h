// A DirectDraw object and a window on the default machine, with helpers to
// make surfaces and to read and write their pixels through Lock. Objects
// the helpers made are released in TearDown (in reverse order), so the
// platform fixture's check that nothing is left alive covers them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/soft/ddraw/pixel_format.h"
#include "tests/platform/platform_fixture.h"

// Test fixture that owns a window, an IDirectDraw7 and a list of further interfaces, and turns
// short calls into filled-in surface descriptions. A test picks Windowed or FullScreen first,
// because DirectDraw creates no surface until a cooperative level is set. The surface helpers then
// pass through Create and TryCreate, which puts each surface made into made_. TearDown releases
// that list, then the DirectDraw object, then the window, so a test must not release a listed
// object itself.
class DisplayTest : public PlatformTest {
 protected:
  static constexpr int kWindowWidth = 320;
  static constexpr int kWindowHeight = 240;
  // The window lies away from the screen's origin, so code that confuses client and screen
  // coordinates gives a different position.
  static constexpr int kWindowX = 100;
  static constexpr int kWindowY = 50;

  void SetUp() override {
    PlatformTest::SetUp();
    window_ = soft::CreateTestWindow(kWindowWidth, kWindowHeight, kWindowX, kWindowY);
    directDraw_ = CreateDirectDraw7();
    ASSERT_NE(directDraw_, nullptr);
  }

  void TearDown() override {
    // Newest first, so that an object goes before the one it was obtained from. Each entry gives
    // back exactly one reference.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) (*it)->Release();
    // Null when the assertion in SetUp failed; GoogleTest still runs TearDown then.
    if (directDraw_ != nullptr) directDraw_->Release();
    soft::DestroyTestWindow(window_);
    PlatformTest::TearDown();
  }

  // Pixel values follow these masks: full red is 0xF800 here but 0xFF0000 in Xrgb8888. SetPixel
  // and Fill take such raw values and convert nothing.
  static DDPIXELFORMAT Rgb565() { return soft::MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F, 0); }
  static DDPIXELFORMAT Xrgb8888() { return soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0); }

  void Windowed() { ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK); }

  // The exclusive level comes first because DirectDraw lets only an exclusive owner change the
  // mode. A failed ASSERT leaves just this helper, so a caller that must stop wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  void FullScreen(DWORD width = 640, DWORD height = 480, DWORD bpp = 32) {
    ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(directDraw_->SetDisplayMode(width, height, bpp, 0, 0), DD_OK);
  }

  static DDSURFACEDESC2 EmptyDesc() {
    DDSURFACEDESC2 desc{};
    // DirectDraw checks dwSize to tell description versions apart and refuses a structure where it
    // is not set.
    desc.dwSize = sizeof desc;
    return desc;
  }

  // The result of CreateSurface; a surface made is released by TearDown.
  HRESULT TryCreate(DDSURFACEDESC2 desc, IDirectDrawSurface7** surface = nullptr) {
    IDirectDrawSurface7* made = nullptr;
    const HRESULT result = directDraw_->CreateSurface(&desc, &made, nullptr);
    if (made != nullptr) made_.push_back(made);
    // After a refused creation this hands the caller null, and made_ has gained no entry.
    if (surface != nullptr) *surface = made;
    return result;
  }

  // For surfaces that are expected to succeed: a failure is reported without ending the test, and
  // the caller gets null.
  IDirectDrawSurface7* Create(const DDSURFACEDESC2& desc) {
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(TryCreate(desc, &surface), DD_OK);
    return surface;
  }

  IDirectDrawSurface7* Primary() {
    DDSURFACEDESC2 desc = EmptyDesc();
    // Only the caps are flagged, since a primary surface takes its size and format from the
    // display mode.
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return Create(desc);
  }

  // Returns the front buffer. The count leaves it out, so 2 back buffers make a chain of three
  // surfaces. DirectDraw allows a flipping primary only at the exclusive level, so FullScreen
  // comes first.
  IDirectDrawSurface7* FlipChain(DWORD backBuffers) {
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    desc.dwBackBufferCount = backBuffers;
    return Create(desc);
  }

  // An off-screen surface; the display mode's format unless one is given.
  IDirectDrawSurface7* Plain(DWORD width, DWORD height, const DDPIXELFORMAT* format = nullptr,
                             DWORD extraCaps = 0) {
    DDSURFACEDESC2 desc = EmptyDesc();
    // The flag and the field go together: DirectDraw reads ddpfPixelFormat only when
    // DDSD_PIXELFORMAT is set.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format != nullptr ? DDSD_PIXELFORMAT : 0);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | extraCaps;
    if (format != nullptr) desc.ddpfPixelFormat = *format;
    return Create(desc);
  }

  IDirectDrawSurface7* Depth(DWORD width, DWORD height, DWORD depthBits = 16, DWORD stencilBits = 0) {
    DDSURFACEDESC2 desc = EmptyDesc();
    // The format is always given here, unlike in Plain, because the display mode describes colours
    // and has no depth format to fall back on.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    desc.ddpfPixelFormat = soft::MakeDepthFormat(depthBits, stencilBits);
    return Create(desc);
  }

  // Keeps an interface the test obtained until TearDown.
  template <class Interface>
  Interface* Keep(Interface* object) {
    // Takes over the caller's reference without adding one, so the caller must not release it as
    // well. Null passes through unrecorded.
    if (object != nullptr) made_.push_back(object);
    return object;
  }

  static DDSURFACEDESC2 DescOf(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc = EmptyDesc();
    EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    return desc;
  }

  static uint32_t PixelAt(IDirectDrawSurface7* surface, DWORD x, DWORD y) {
    DDSURFACEDESC2 desc = EmptyDesc();
    // A failed lock gives this marker in place of a pixel, so a comparison with another expected
    // value fails.
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return 0xDEADBEEF;
    const DWORD bytes = soft::BytesPerPixel(desc.ddpfPixelFormat);
    // lPitch is signed and y is not; the cast keeps the product signed and pointer-sized. With a
    // pitch of 640 and two bytes a pixel, pixel (3, 2) starts at 2 * 640 + 3 * 2 = 1286.
    const auto* row = static_cast<const BYTE*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(y) * desc.lPitch;
    const uint32_t pixel = soft::ReadPixel(row + x * bytes, bytes);
    surface->Unlock(nullptr);
    return pixel;
  }

  // Coordinates are not checked against the surface, so x and y must lie inside it. A failed lock
  // ends the helper with nothing written.
  static void SetPixel(IDirectDrawSurface7* surface, DWORD x, DWORD y, uint32_t pixel) {
    DDSURFACEDESC2 desc = EmptyDesc();
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const DWORD bytes = soft::BytesPerPixel(desc.ddpfPixelFormat);
    auto* row = static_cast<BYTE*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(y) * desc.lPitch;
    soft::WritePixel(row + x * bytes, bytes, pixel);
    surface->Unlock(nullptr);
  }

  // Fills through Blt instead of Lock; a null rect means the whole surface. The result is returned
  // unchecked, so a test can also expect a refusal.
  static HRESULT Fill(IDirectDrawSurface7* surface, RECT* rect, uint32_t pixel) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = pixel;
    return surface->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }

  HWND window_ = nullptr;
  IDirectDraw7* directDraw_ = nullptr;
  // Holds one owned reference per entry, in the order obtained, which TearDown relies on.
  std::vector<IUnknown*> made_;
};

// A DirectDraw object in a window with a 3D render target, and helpers to
// make depth buffers, textures and 3D devices on it. Everything the fixture
// made is released in TearDown (or when a test sets another machine), so
// the platform fixture's check that no object is left alive covers what
// the devices hold.
#pragma once

#include <cstdint>

#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/ddraw/surface.h"
#include "tests/platform/platform_fixture.h"

class Device3DFixture : public PlatformTest {
 protected:
  static constexpr DWORD kWidth = 16;
  static constexpr DWORD kHeight = 8;

  void SetUp() override {
    PlatformTest::SetUp();
    window_ = soft::CreateTestWindow(640, 480);
    OpenDirect3D();
  }

  void OpenDirect3D() {
    directDraw_ = CreateDirectDraw7();
    ASSERT_NE(directDraw_, nullptr);
    ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
    void* direct3d = nullptr;
    ASSERT_EQ(directDraw_->QueryInterface(IID_IDirect3D7, &direct3d), S_OK);
    direct3d_ = static_cast<IDirect3D7*>(direct3d);
  }

  void TearDown() override {
    for (IUnknown* object : made_) object->Release();
    if (direct3d_ != nullptr) direct3d_->Release();
    if (directDraw_ != nullptr) directDraw_->Release();
    soft::DestroyTestWindow(window_);
    PlatformTest::TearDown();
  }

  // Releases what the fixture made (only its own objects may be alive),
  // sets the machine and makes DirectDraw and Direct3D again on it in the
  // same window.
  void UseMachine(const soft::Machine& machine) {
    for (IUnknown* object : made_) object->Release();
    made_.clear();
    direct3d_->Release();
    directDraw_->Release();
    soft::SetMachine(machine);
    OpenDirect3D();
  }

  static DDPIXELFORMAT Rgb565() { return soft::MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F, 0); }
  static DDPIXELFORMAT Xrgb8888() { return soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0); }

  // A surface released by TearDown; null when CreateSurface refused it.
  IDirectDrawSurface7* MakeSurface(DWORD caps, const DDPIXELFORMAT& format, DWORD width = kWidth,
                                   DWORD height = kHeight) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat = format;
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(directDraw_->CreateSurface(&desc, &surface, nullptr), DD_OK);
    if (surface != nullptr) made_.push_back(surface);
    return surface;
  }

  IDirectDrawSurface7* MakeTarget(const DDPIXELFORMAT& format = Rgb565()) {
    return MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, format);
  }

  // depthBits 0 makes no depth buffer.
  IDirectDrawSurface7* AttachDepth(IDirectDrawSurface7* target, DWORD depthBits, DWORD stencilBits) {
    if (depthBits == 0) return nullptr;
    IDirectDrawSurface7* depth =
        MakeSurface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, soft::MakeDepthFormat(depthBits, stencilBits));
    if (depth != nullptr) {
      EXPECT_EQ(target->AddAttachedSurface(depth), DD_OK);
    }
    return depth;
  }

  // A device released by TearDown before its surfaces.
  IDirect3DDevice7* MakeDevice(IDirectDrawSurface7* target, REFCLSID guid = IID_IDirect3DTnLHalDevice) {
    IDirect3DDevice7* device = nullptr;
    EXPECT_EQ(direct3d_->CreateDevice(guid, target, &device), D3D_OK);
    if (device != nullptr) made_.insert(made_.begin(), device);
    return device;
  }

  // The raw pixel at (x, y) of a surface's memory.
  static uint32_t PixelAt(IDirectDrawSurface7* surface, DWORD x, DWORD y) {
    soft::Surface* behind = soft::Surface::From(surface);
    return soft::ReadPixel(behind->PixelAddress(x, y), behind->bytesPerPixel());
  }

  HWND window_ = nullptr;
  IDirectDraw7* directDraw_ = nullptr;
  IDirect3D7* direct3d_ = nullptr;
  std::vector<IUnknown*> made_;  // devices first, then surfaces in the order made
};

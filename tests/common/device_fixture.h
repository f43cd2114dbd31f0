// A device made for adapter 0 of a machine, configured for a window that the
// fixture owns; tests start it in the mode and presentation they need.
#pragma once

#include "tests/common/module_fixture.h"

namespace test {

// The surface's description, the call expected to succeed.
inline DDSURFACEDESC2 SurfaceDescOf(IDirectDrawSurface7* surface) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
  return desc;
}

inline DisplayMode ModeOf(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  return DisplayMode{bitsPerPixel, 0, 0, 0, 0, width, height, 0};
}

class DeviceTest : public ModuleTest {
 protected:
  static constexpr int kWindowWidth = 640;
  static constexpr int kWindowHeight = 480;
  static constexpr int kWindowX = 100;
  static constexpr int kWindowY = 50;

  void SetUp() override;
  void TearDown() override;

  // Reloads the module on another machine and makes the device again.
  void UseMachine(const soft::Machine& machine);
  // Configure (3D on by default), SetWindow, clear the trace, StartDevice.
  bool Start(const DisplayMode& mode, bool fullScreen, int32_t bufferCount = 2, bool enable3D = true);

  CGFXD3DDevice* d_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace test

/*
 * Keeps one window for the whole test and a device that is made again when the machine changes.
 * Start clears the trace after configuring, so the trace begins with StartDevice.
 */
#include "tests/common/device_fixture.h"

#include "support/fpu_control.h"

namespace test {

void DeviceTest::SetUp() {
  ModuleTest::SetUp();
  window_ = soft::CreateTestWindow(kWindowWidth, kWindowHeight, kWindowX, kWindowY);
  d_ = CreateDevice(0);
  ASSERT_NE(d_, nullptr);
}

void DeviceTest::UseMachine(const soft::Machine& machine) {
  DestroyDevice();
  Load(machine);
  d_ = CreateDevice(0);
  ASSERT_NE(d_, nullptr);
}

bool DeviceTest::Start(const DisplayMode& mode, bool fullScreen, int32_t bufferCount, bool enable3D) {
  d_->Configure(enable3D, bufferCount, fullScreen, window_);
  d_->SetWindow(window_);
  soft::ClearTrace();
  return d_->StartDevice(&mode);
}

void DeviceTest::TearDown() {
  // Cleared first, so that an injected fault cannot disturb the shutdown.
  soft::ClearFaults();
  if (d_ != nullptr) d_->Shutdown();
  d_ = nullptr;
  soft::DestroyTestWindow(window_);
  ModuleTest::TearDown();
}

}  // namespace test

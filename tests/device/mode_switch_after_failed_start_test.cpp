// A mode switch after a start-up that failed before it asked for Direct3D:
// the engine may switch again to try once more, and the switch then asks
// for the Direct3D object itself instead of using the one never made.
#include <gtest/gtest.h>

#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

struct FailedStartUp {
  const char* name;
  const char* failedCall;  // failed once during the start-up; null for none
  bool withoutWindow;      // configured for no window at all
};

void PrintTo(const FailedStartUp& c, std::ostream* out) { *out << c.name; }

// Both leave the DirectDraw object of the start-up and no Direct3D object.
constexpr FailedStartUp kFailedStartUps[] = {
    {"Direct3DRefused", "IDirectDraw7::QueryInterface", false},
    {"NoWindow", nullptr, true},
};

class ModeSwitchAfterFailedStartUp : public DeviceTest, public ::testing::WithParamInterface<FailedStartUp> {
 protected:
  void FailStartUp() {
    const FailedStartUp& c = GetParam();
    d_->Configure(true, 2, false, c.withoutWindow ? nullptr : window_);
    if (c.failedCall != nullptr) soft::FailCall(c.failedCall, 1, E_NOINTERFACE);
    const DisplayMode mode = ModeOf(640, 480, 32);
    ASSERT_FALSE(d_->StartDevice(&mode));
    soft::ClearFaults();
    ASSERT_NE(d_->display.m_directDraw, nullptr);
    ASSERT_EQ(d_->display.m_direct3D, nullptr);
    soft::ClearTrace();
  }

  // The device the switch started draws and presents a frame.
  void ExpectAWorkingFrame() {
    EXPECT_TRUE(d_->IsStarted());
    EXPECT_NE(d_->display.m_direct3D, nullptr);
    EXPECT_NE(d_->display.m_d3dDevice, nullptr);
    EXPECT_TRUE(
        test::TraceHasInOrder({".QueryInterface(iid=IID_IDirect3D7", ".EnumZBufferFormats(", ".CreateDevice("}));
    EXPECT_TRUE(d_->BeginFrame());
    EXPECT_TRUE(d_->ClearFrame());
    EXPECT_TRUE(d_->EndFrame());
    EXPECT_TRUE(d_->Present());
  }
};

TEST_P(ModeSwitchAfterFailedStartUp, SwitchingToFullScreenStartsTheDevice) {
  FailStartUp();
  const DisplayMode mode = ModeOf(640, 480, 16);
  EXPECT_TRUE(d_->SwitchMode(window_, true, &mode));
  EXPECT_EQ(soft::CurrentDisplay().bitsPerPixel, 16u);
  ExpectAWorkingFrame();
}

TEST_P(ModeSwitchAfterFailedStartUp, SwitchingIntoTheWindowStartsTheDevice) {
  FailStartUp();
  const DisplayMode mode = ModeOf(640, 480, 32);
  EXPECT_TRUE(d_->SwitchMode(window_, false, &mode));
  EXPECT_FALSE(soft::CurrentDisplay().exclusive);
  ExpectAWorkingFrame();
}

// Refused again, the switch fails before any depth buffer or 3D device is
// made; shutdown then leaves nothing (the fixture checks).
TEST_P(ModeSwitchAfterFailedStartUp, ASwitchRefusedDirect3DFailsBeforeTheDepthBuffer) {
  FailStartUp();
  soft::FailCall("IDirectDraw7::QueryInterface", 1, E_NOINTERFACE);
  const DisplayMode mode = ModeOf(640, 480, 32);
  EXPECT_FALSE(d_->SwitchMode(window_, false, &mode));
  soft::ClearFaults();
  EXPECT_FALSE(d_->IsStarted());
  EXPECT_EQ(d_->display.m_direct3D, nullptr);
  EXPECT_EQ(d_->display.m_zBuffer, nullptr);
  EXPECT_EQ(d_->display.m_d3dDevice, nullptr);
  EXPECT_TRUE(soft::TraceLinesContaining(".EnumZBufferFormats(").empty());
}

INSTANTIATE_TEST_SUITE_P(FailedStartUps, ModeSwitchAfterFailedStartUp, ::testing::ValuesIn(kFailedStartUps),
                         [](const ::testing::TestParamInfo<FailedStartUp>& info) { return info.param.name; });

}  // namespace

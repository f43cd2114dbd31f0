// A 3D device with one buffer in a window: it renders into the primary
// surface, which covers the whole desktop, with a depth buffer of the
// window's size attached, as the real platform takes it.
#include <gtest/gtest.h>

#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

TEST_F(DeviceTest, WindowWithOneBufferStartsAsOnTheRealPlatform) {
  ASSERT_GT(soft::CurrentDisplay().width, DWORD{kWindowWidth}) << "the screen is larger than the window";
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false, 1));
  EXPECT_FALSE(d_->display.m_fullScreen);
  EXPECT_EQ(d_->display.m_backBuffer, d_->display.m_primarySurface);
  EXPECT_TRUE(test::TraceHasInOrder({".CreateSurface(caps=DDSCAPS_PRIMARYSURFACE|DDSCAPS_3DDEVICE",
                                     ".CreateSurface(caps=DDSCAPS_VIDEOMEMORY|DDSCAPS_ZBUFFER, width=640, height=480",
                                     ".AddAttachedSurface(surface=IDirectDrawSurface7#2) -> DD_OK",
                                     ".CreateDevice(", ".SetViewport(x=0, y=0, width=640, height=480",
                                     ".Clear("}));
  EXPECT_TRUE(test::TraceHasLine({".CreateDevice(", "target=IDirectDrawSurface7#1", "-> D3D_OK"}));

  EXPECT_TRUE(d_->BeginFrame());
  EXPECT_TRUE(d_->ClearFrame());
  EXPECT_TRUE(d_->EndFrame());
  EXPECT_FALSE(d_->Present()) << "no back buffer of its own to show";
  RECT rect{0, 0, 10, 10};
  EXPECT_FALSE(d_->PresentRect(&rect));
  EXPECT_FALSE(d_->CheckSurfacesLost());

  d_->Shutdown();
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
}

}  // namespace

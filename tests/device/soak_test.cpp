// Many window rebuilds and mode switches with the engine's resources alive
// throughout: nothing accumulates, and the frame drawn at the end equals the
// one drawn at the start. GFX_SOAK_STEPS sets a longer run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/device_fixture.h"
#include "tests/common/pixel_compare.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

// Without the variable the run has 1000 steps. Text that is not a number reads as 0 and, like a
// negative value, is raised to 1, so the loops always run at least once.
int SoakSteps() {
  const char* steps = std::getenv("GFX_SOAK_STEPS");
  return steps != nullptr ? std::max(1, std::atoi(steps)) : 1000;
}

// The member order must match the format given to the vertex buffer below, a transformed position
// of four floats followed by the diffuse colour.
struct ColouredVertex {
  float x, y, z, rhw;
  DWORD diffuse;
};

class SoakTest : public DeviceTest {
 protected:
  // A texture, a vertex buffer, a light and a material the engine keeps.
  void MakeResources() {
    // The masks divide the 16 bits into 5, 6 and 5 for red, green and blue, with no alpha mask.
    const TextureDesc texture{64, 64, 16, 0xF800, 0x07E0, 0x001F, 0, 0xFFFFFFFF, -1, nullptr, nullptr};
    texture_ = d_->CreateTexture(&texture, 0, 0);
    ASSERT_NE(texture_, nullptr);
    const ColouredVertex vertices[3] = {{10, 10, 0.5f, 1, 0x00FF0000}, {100, 10, 0.5f, 1, 0x00FF0000},
                                        {10, 100, 0.5f, 1, 0x00FF0000}};
    const VertexBufferDesc buffer{0, 0, 3, nullptr, VertexFormat::kTransformedPosition | VertexFormat::kDiffuse};
    buffer_ = d_->CreateVertexBufferWithData(&buffer, vertices);
    ASSERT_NE(buffer_, nullptr);
    LightDesc light{};
    light.type = LightType::Directional;
    light.direction[0] = 1.0f;
    light_ = d_->CreateLight(&light, 1);
    ASSERT_NE(light_, nullptr);
    const MaterialDesc material{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0};
    material_ = d_->CreateMaterial(&material);
    ASSERT_NE(material_, nullptr);
  }

  // Called after the last comparison, so that the resources live through every rebuild and are
  // part of each count.
  void DestroyResources() {
    d_->DestroyTexture(texture_);
    d_->DestroyVertexBuffer(buffer_);
    d_->DestroyLight(light_);
    d_->DestroyMaterial(material_);
  }

  // Draws with the kept texture, material and vertex buffer, so a resource damaged by a rebuild
  // shows up in a failed call or in the pixels. The texture is unbound before the frame ends.
  soft::Frame DrawFrame() {
    static const uint16_t kIndices[3] = {0, 1, 2};
    EXPECT_TRUE(d_->BeginFrame());
    EXPECT_TRUE(d_->ClearFrame());
    EXPECT_TRUE(d_->BindTexture(texture_));
    EXPECT_TRUE(d_->SelectMaterial(material_));
    EXPECT_TRUE(d_->DrawIndexedVertexBuffer(0, buffer_, kIndices, 3, -1, -1, 0));
    EXPECT_TRUE(d_->BindTexture(nullptr));
    EXPECT_TRUE(d_->EndFrame());
    d_->Present();
    return soft::ReadWindowFrame(window_);
  }

  TextureRecord* texture_ = nullptr;
  VertexBufferRecord* buffer_ = nullptr;
  LightRecord* light_ = nullptr;
  MaterialRecord* material_ = nullptr;
};

TEST_F(SoakTest, WindowRebuildsAccumulateNothing) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  MakeResources();
  const soft::Frame first = DrawFrame();
  // The counts are taken after the first frame, so whatever the first drawing creates is already
  // in them.
  const int objects = soft::LiveObjectCount();
  const std::size_t blocks = soft::LiveHeapBlocks();
  const int steps = SoakSteps();
  for (int step = 0; step < steps; ++step) {
    // Even steps ask for a width of 640 and odd ones for 600, so from the second step on each
    // rebuild meets a changed size.
    soft::ResizeTestWindow(window_, 640 - (step % 2) * 40, 480);
    d_->RecreateWindowSurfaces(window_);
    soft::ClearTrace();
    ASSERT_EQ(soft::LiveObjectCount(), objects) << "step " << step << "\n" << soft::LiveObjectReport();
    ASSERT_EQ(soft::LiveHeapBlocks(), blocks) << "step " << step;
  }
  // The default run ends on step 999 with a width of 600. The frames can only be compared at the
  // starting size.
  soft::ResizeTestWindow(window_, 640, 480);
  d_->RecreateWindowSurfaces(window_);
  const soft::Frame last = DrawFrame();
  ASSERT_EQ(last.pixels.size(), first.pixels.size());
  EXPECT_TRUE(test::PixelsNear(last, RECT{0, 0, 640, 480}, first.At(0, 0), 0)) << "cleared alike";
  EXPECT_EQ(last.pixels, first.pixels);
  DestroyResources();
}

TEST_F(SoakTest, ModeSwitchesAccumulateNothing) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  MakeResources();
  const soft::Frame first = DrawFrame();
  const int objects = soft::LiveObjectCount();
  const std::size_t blocks = soft::LiveHeapBlocks();
  const DisplayMode fullScreen = ModeOf(800, 600, 32);
  const DisplayMode window = ModeOf(640, 480, 32);
  const int steps = SoakSteps();
  for (int step = 0; step < steps; ++step) {
    const bool toFullScreen = step % 2 == 0;
    ASSERT_TRUE(d_->SwitchMode(window_, toFullScreen, toFullScreen ? &fullScreen : &window)) << "step " << step;
    soft::ClearTrace();
    // The counts to compare with were taken in a window, and full screen holds other objects, such
    // as the gamma control.
    if (!toFullScreen) {
      ASSERT_EQ(soft::LiveObjectCount(), objects) << "step " << step << "\n" << soft::LiveObjectReport();
      ASSERT_EQ(soft::LiveHeapBlocks(), blocks) << "step " << step;
    }
  }
  // An odd number of steps ends in full screen: with 1 step, step 0 switches there and nothing
  // switches back.
  if (d_->display.m_fullScreen) {
    ASSERT_TRUE(d_->SwitchMode(window_, false, &window));
  }
  const soft::Frame last = DrawFrame();
  EXPECT_EQ(last.pixels, first.pixels);
  DestroyResources();
}

}  // namespace

// The same scene drawn with one thread and with every thread gives the
// same pixels; with rasterization off nothing is drawn.
#include <cmath>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

class RenderThreadsTest : public RenderTest {
 protected:
  // Hundreds of overlapping blended, depth-tested and textured triangles
  // across a 256x192 target, from a fixed sequence.
  void DrawScene(Canvas& canvas) {
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    state.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    state.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state.SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    state.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    state.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    std::vector<uint16_t> texels(16 * 16);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    soft::render::TextureView texture;
    texture.format = Rgb565();
    texture.levels[0] = {reinterpret_cast<const BYTE*>(texels.data()), 32, 16, 16};
    texture.levelCount = 1;
    uint32_t seed = 12345;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / static_cast<float>(1 << 24);
    };
    std::vector<TlVertex> triangles;
    for (int i = 0; i < 600; ++i) {
      const float cx = next() * 256, cy = next() * 192, size = 4 + next() * 60;
      const DWORD color = 0x80000000u | static_cast<DWORD>(next() * 0xFFFFFF);
      const float z = next();
      triangles.push_back(Tl(cx, cy, color, z, next(), next(), 0.5f + next()));
      triangles.push_back(Tl(cx + size, cy + next() * size, color, z, next(), next(), 0.5f + next()));
      triangles.push_back(Tl(cx + next() * size, cy + size, color, z, next(), next(), 0.5f + next()));
    }
    state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, triangles, &texture);
  }
};

TEST_F(RenderThreadsTest, OneThreadAndEveryThreadDrawTheSamePixels) {
  const DDPIXELFORMAT depth = soft::MakeDepthFormat(16, 0);
  Canvas one(256, 192, Rgb565(), &depth), all(256, 192, Rgb565(), &depth);
  one.ClearDepth(1);
  all.ClearDepth(1);
  soft::render::SetThreadCount(1);
  DrawScene(one);
  soft::render::SetThreadCount(0);
  DrawScene(all);
  EXPECT_EQ(one.color.memory, all.color.memory);
  EXPECT_EQ(one.depth.memory, all.depth.memory);
  int drawn = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) drawn += one.color.Raw(x, y) != 0;
  EXPECT_GT(drawn, 256 * 192 / 2);
}

TEST_F(RenderThreadsTest, WithRasterizationOffDrawsLeaveThePixels) {
  Canvas canvas(64, 64);
  soft::render::SetRasterizationEnabled(false);
  soft::DeviceState state = StateFor(canvas);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 64, 64));
  EXPECT_EQ(canvas.Argb(10, 10), 0xFF000000u);
  // The state was still taken in: nothing is left dirty.
  EXPECT_EQ(state.dirtyStages(), 0u);
  soft::render::SetRasterizationEnabled(true);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 64, 64));
  EXPECT_EQ(canvas.Argb(10, 10), 0xFFFFFFFFu);
}

}  // namespace

// The engine-sized scene as the demo draws it, one frame through the render
// device on the software platform: the platform must see every batch as a
// draw of its own (half from the vertex buffer, half from memory), the
// texture switches, the streamed geometry locked write-only with discard
// where the ring starts and without overwrite after, and the projected
// points; and the frame must show the scene, not a cleared screen.
#include <gtest/gtest.h>

#include <string>

#include "hosts/demo/png_reader.h"
#include "hosts/heavy_scene/heavy_scene_data.h"
#include "tests/common/module_fixture.h"
#include "tests/demo/demo_in_test_window.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

class HeavySceneTest : public test::ModuleTest {};

TEST_F(HeavySceneTest, OneFrameReachesThePlatformAsTheSceneDescribesIt) {
  struct Case {
    const char* name;
    int draws;
  };
  for (const Case& c : {Case{"a hundred draws", 100}, Case{"the default", heavy::kDefaultDraws}}) {
    SCOPED_TRACE(c.name);
    soft::ClearTrace();
    DemoOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.frames = 1;
    options.scene = DemoOptions::Scene::Heavy;
    options.draws = c.draws;
    options.output = ::testing::TempDir() + "heavy_scene.png";
    test::RunDemoInTestWindow(options);

    const int bufferBatches = (c.draws + 1) / 2, memoryBatches = c.draws / 2;
    EXPECT_EQ(soft::CallCount("IDirect3DDevice7::DrawIndexedPrimitiveVB"), bufferBatches + heavy::kDynamicChunks);
    // The sprites are one more draw from memory.
    EXPECT_EQ(soft::CallCount("IDirect3DDevice7::DrawIndexedPrimitive"), memoryBatches + 1);
    EXPECT_GE(soft::CallCount("IDirect3DDevice7::SetTexture"), heavy::TextureSwitches(heavy::Batches(c.draws)));
    // The projection's own buffer is locked with discard too.
    EXPECT_GE(soft::TraceLinesContaining("Lock(flags=DDLOCK_WRITEONLY|DDLOCK_DISCARDCONTENTS").size(), 1u);
    EXPECT_EQ(soft::TraceLinesContaining("Lock(flags=DDLOCK_WRITEONLY|DDLOCK_NOOVERWRITE").size(),
              static_cast<std::size_t>(heavy::kDynamicChunks - 1));
    EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::ProcessVertices"), 1);

    PngImage frame;
    std::string error;
    ASSERT_TRUE(ReadPng(options.output, frame, error)) << error;
    std::size_t lit = 0;
    for (uint32_t pixel : frame.pixels) lit += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(lit, frame.pixels.size() / 20) << "the frame is nearly all the clear colour";
  }
}

}  // namespace

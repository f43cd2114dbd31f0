// The demo scene's first frame on the software platform's default machine,
// drawn as the demo draws it (the shared run, its PNG writer), against a
// picture stored from a build with the complete renderer. The renderer is
// deterministic and its pixels do not depend on the thread count, so the
// tolerance is tight: at least 99.9% of pixels within 2 per channel, room
// for a rounding choice but not for any part of the scene to go missing or
// change colour. On a failure the frame and a difference image are written
// beside the test's temporary files and named.
//
// To store a new reference after an intended change of the picture:
//   build/linux/hosts/demo/gfx_demo --size 320x240 --frames 1 --output tests/demo/reference/first_frame_320x240.png
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hosts/demo/image_compare.h"
#include "hosts/demo/png_reader.h"
#include "hosts/demo/png_writer.h"
#include "tests/common/module_fixture.h"
#include "tests/demo/demo_in_test_window.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kTolerance = 2;
constexpr double kRequiredShare = 0.999;

class FirstFrameTest : public test::ModuleTest {
 protected:
  void TearDown() override {
    soft::SetRenderThreads(0);
    ModuleTest::TearDown();
  }

  // The demo's first frame at kWidth x kHeight, read back from its PNG file.
  PngImage DrawFirstFrame(const std::string& name) {
    DemoOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.frames = 1;
    options.output = ::testing::TempDir() + name + ".png";
    test::RunDemoInTestWindow(options);
    PngImage frame;
    std::string error;
    EXPECT_TRUE(ReadPng(options.output, frame, error)) << error;
    return frame;
  }
};

TEST_F(FirstFrameTest, MatchesTheStoredPicture) {
  PngImage reference;
  std::string error;
  ASSERT_TRUE(ReadPng(GFX_DEMO_REFERENCE_DIR "/first_frame_320x240.png", reference, error)) << error;
  struct Case {
    const char* name;
    unsigned threads;
  };
  const Case cases[] = {{"one_thread", 1}, {"one_thread_per_core", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soft::SetRenderThreads(c.threads);
    const PngImage frame = DrawFirstFrame(std::string("first_frame_") + c.name);
    ASSERT_EQ(frame.width, reference.width);
    ASSERT_EQ(frame.height, reference.height);
    const ImageComparison result = CompareImages(frame, reference, kTolerance);
    if (result.share >= kRequiredShare) continue;
    const std::string difference = ::testing::TempDir() + "first_frame_difference_" + c.name + ".png";
    const PngImage image = DifferenceImage(frame, reference, kTolerance);
    WritePng(difference, image.width, image.height, image.pixels);
    char shares[96];
    std::snprintf(shares, sizeof shares, "%.3f%% of pixels within %d per channel, %.1f%% required", 100.0 * result.share,
                  kTolerance, 100.0 * kRequiredShare);
    ADD_FAILURE() << shares << "; outside in x " << result.left << " to "
                  << result.right - 1 << ", y " << result.top << " to " << result.bottom - 1
                  << "; largest difference red " << result.largest[0] << ", green " << result.largest[1]
                  << ", blue " << result.largest[2] << "; difference image " << difference;
  }
}

}  // namespace

// The stored capture of the demo scene (three frames at 320x240, made with
//   GFXD3D7_CAPTURE=tests/capture/data/demo_320x240_3_frames.gfxcap
//     build/linux/hosts/demo/gfx_demo --size 320x240 --frames 3 --no-palette-texture
// ; Wine's Direct3D offers no palette format, so the quad that needs one is
// left out) still reads and replays: every answer as recorded, and each frame as the
// demo draws it today by the demo parity rule (99% of pixels within 16).
// The Wine suite replays the same file through the DLL.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "capture/capture_check.h"
#include "hosts/demo/image_compare.h"
#include "tests/capture/capture_fixture.h"

namespace {

using test::CaptureTest;

constexpr int kTolerance = 16;
constexpr double kRequiredShare = 0.99;

std::vector<uint8_t> StoredCapture() {
  std::ifstream file(GFX_CAPTURE_DATA_DIR "/demo_320x240_3_frames.gfxcap", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(CaptureTest, TheStoredDemoCaptureReplaysToTheDemosFrames) {
  const std::vector<uint8_t> bytes = StoredCapture();
  ASSERT_FALSE(bytes.empty());
  const capture::CaptureSummary summary = capture::CheckCapture(bytes);
  ASSERT_FALSE(summary.error) << summary.error->Message();
  EXPECT_TRUE(summary.reachedEnd);

  std::vector<replay::ReplayFrame> replayed;
  const replay::ReplayResult result = Replay(bytes, &replayed);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.differences.empty()) << test::Listed(result.differences);
  ASSERT_EQ(replayed.size(), 3u);

  const std::vector<CapturedFrame> drawn = RunDemo(3, 320, 240, false);
  ASSERT_EQ(drawn.size(), 3u);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const PngImage expected{drawn[i].width, drawn[i].height, drawn[i].pixels};
    const PngImage actual{replayed[i].width, replayed[i].height, replayed[i].pixels};
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_GE(CompareImages(actual, expected, kTolerance).share, kRequiredShare) << "frame " << i;
  }
}

}  // namespace

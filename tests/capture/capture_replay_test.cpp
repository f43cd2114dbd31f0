// A capture of the engine's calls replays on the software platform to the
// same frames, pixel for pixel, and the same answers: the demo scene, a
// range of its frames, and a device that lives through a window rebuild, a
// mode switch, lost surfaces and GDI drawing.
#include <gtest/gtest.h>

#include <functional>

#include <cstring>

#include "forwarding/forwarding_device.h"
#include "platform/soft/ddraw/surface.h"
#include "hosts/demo/test_quad_slot.h"
#include "tests/capture/capture_fixture.h"

namespace {

using test::CaptureTest;

void ExpectSameFrames(const std::vector<CapturedFrame>& shown, const std::vector<replay::ReplayFrame>& replayed,
                      int firstFrame = 0) {
  ASSERT_EQ(replayed.size() + firstFrame, shown.size());
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    const CapturedFrame& expected = shown[i + firstFrame];
    EXPECT_EQ(replayed[i].index, static_cast<int>(i) + firstFrame);
    ASSERT_EQ(replayed[i].width, expected.width);
    ASSERT_EQ(replayed[i].height, expected.height);
    std::size_t differing = 0;
    for (std::size_t p = 0; p < expected.pixels.size(); ++p) differing += replayed[i].pixels[p] != expected.pixels[p];
    EXPECT_EQ(differing, 0u) << "frame " << i + firstFrame << ": pixels that differ";
  }
}

TEST_F(CaptureTest, OffTheEngineGetsTheDeviceItselfAndNoFileIsMade) {
  CGFXDevice* device = CrearDevice(0);
  EXPECT_NE(dynamic_cast<CGFXD3DDevice*>(device), nullptr);
  DestruirDevice(&device);
  EXPECT_TRUE(CaptureBytes().empty());
}

TEST_F(CaptureTest, TheDemoReplaysToItsOwnFramesWithTheSameAnswers) {
  CaptureNextDevice();
  const std::vector<CapturedFrame> shown = RunDemo(4);
  std::vector<replay::ReplayFrame> replayed;
  const replay::ReplayResult result = Replay(CaptureBytes(), &replayed);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.note.empty()) << result.note;
  EXPECT_TRUE(result.differences.empty()) << test::Listed(result.differences);
  EXPECT_EQ(result.framesPresented, 4);
  ExpectSameFrames(shown, replayed);
}

TEST_F(CaptureTest, AFrameRangeEndsTheCaptureAndLeavesEarlierDrawsOut) {
  CaptureNextDevice("2-3");
  const std::vector<CapturedFrame> shown = RunDemo(6);
  const std::vector<uint8_t> bytes = CaptureBytes();
  std::vector<replay::ReplayFrame> replayed;
  replay::ReplayOptions options;
  options.firstFrame = 2;
  const replay::ReplayResult result = Replay(bytes, &replayed, options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.differences.empty()) << test::Listed(result.differences);
  EXPECT_EQ(result.framesPresented, 4) << "frames 0 to 3, the capture closed after the last asked for";
  ExpectSameFrames(std::vector<CapturedFrame>(shown.begin(), shown.begin() + 4), replayed, 2);

  // Without draws before frame 2 the file is smaller than a whole capture.
  StopCapturing();
  const std::vector<uint8_t> ranged = bytes;
  CaptureNextDevice("0-3");
  RunDemo(6);
  EXPECT_LT(ranged.size(), CaptureBytes().size());
}

// What the window showed after each presentation of a life below.
std::vector<soft::Frame> shownFrames;
HWND lifeWindow = nullptr;

void Present(CGFXDevice& device) {
  device.Present();
  shownFrames.push_back(soft::ReadWindowFrame(lifeWindow));
}

TEST_F(CaptureTest, MemoryWrittenInLocksReplaysToTheSamePixels) {
  CaptureNextDevice();
  std::vector<soft::Frame> shown;
  RunSmallSession(&shown);
  std::vector<soft::Frame> replayed;
  replay::ReplayOptions options;
  options.afterPresent = [&](replay::ReplaySession& session) {
    replayed.push_back(soft::ReadWindowFrame(session.WindowFor(1)));
  };
  const replay::ReplayResult result = Replay(CaptureBytes(), nullptr, options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.differences.empty()) << test::Listed(result.differences);
  ASSERT_EQ(replayed.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(replayed[i].pixels == shown[i].pixels) << "frame " << i;
  // The texture's second upload changed its lower half: the frame shows it.
  EXPECT_NE(shown[0].At(8, 16) & 0xFF, 0u);
}

// One frame of the test quad on a cleared back buffer.
void DrawFrame(CGFXDevice& device) {
  device.BeginFrame();
  device.ClearFrame();
  DrawTestQuad(device);
  device.EndFrame();
  Present(device);
}

struct LifeCase {
  const char* name;
  std::function<void(CGFXDevice&, HWND)> events;
};

const LifeCase kLifeCases[] = {
    {"window_rebuild",
     [](CGFXDevice& device, HWND window) {
       soft::ResizeTestWindow(window, 400, 300);
       device.RecreateWindowSurfaces(window);
     }},
    {"mode_switch",
     [](CGFXDevice& device, HWND window) {
       const DisplayMode fullScreen{16, 0, 0, 0, 0, 800, 600, 0};
       EXPECT_TRUE(device.SwitchMode(window, true, &fullScreen));
       DrawFrame(device);
       const DisplayMode windowed{32, 0, 0, 0, 0, 320, 240, 0};
       EXPECT_TRUE(device.SwitchMode(window, false, &windowed));
     }},
    {"lost_surfaces",
     [](CGFXDevice& device, HWND) {
       soft::LoseAllSurfaces();
       DrawFrame(device);
       EXPECT_TRUE(device.CheckSurfacesLost()) << "the loss reached the engine";
     }},
    {"gdi_drawing",
     [](CGFXDevice& device, HWND) {
       TextureRecord* back = device.GetBackBufferTexture();
       ASSERT_NE(back, nullptr);
       device.BeginFrame();
       device.ClearFrame();
       device.EndFrame();
       HDC dc = device.GetSurfaceDC(back);
       ASSERT_NE(dc, nullptr);
       // What GDI would draw: a box written into the surface's memory
       // behind the device's back.
       soft::PixelMemory& memory = *soft::Surface::From(back->surface)->memory();
       for (int y = 10; y < 40; ++y)
         for (int x = 10; x < 60; ++x) {
           const uint32_t orange = 0x00FF8000;
           std::memcpy(&memory.bytes[y * memory.pitch + x * 4], &orange, 4);
         }
       EXPECT_EQ(device.ReleaseSurfaceDC(back, dc), DD_OK);
       Present(device);
       EXPECT_EQ(shownFrames.back().At(20, 20), 0xFF8000u) << "the drawing shows";
     }},
};

void PrintTo(const LifeCase& life, std::ostream* out) { *out << life.name; }

class CaptureLifeTest : public CaptureTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(CaptureLifeTest, ReplaysWithTheSameAnswersAndFrames) {
  CaptureNextDevice();
  shownFrames.clear();
  lifeWindow = soft::CreateTestWindow(320, 240, 100, 100);
  CGFXDevice* device = CrearDevice(0);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(dynamic_cast<CGFXD3DDevice*>(device), nullptr) << "a recording device";
  device->Configure(true, 2, false, lifeWindow);
  device->SetWindow(lifeWindow);
  const DisplayMode mode{32, 0, 0, 0, 0, 320, 240, 0};
  ASSERT_TRUE(device->StartDevice(&mode));
  DrawFrame(*device);
  GetParam().events(*device, lifeWindow);
  DrawFrame(*device);
  device->Shutdown();
  DestruirDevice(&device);
  soft::DestroyTestWindow(lifeWindow);

  std::vector<soft::Frame> replayedFrames;
  replay::ReplayOptions options;
  options.afterPresent = [&](replay::ReplaySession& session) {
    replayedFrames.push_back(soft::ReadWindowFrame(session.WindowFor(1)));
  };
  const replay::ReplayResult result = Replay(CaptureBytes(), nullptr, options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.differences.empty()) << test::Listed(result.differences);
  ASSERT_EQ(replayedFrames.size(), shownFrames.size());
  for (std::size_t i = 0; i < shownFrames.size(); ++i) {
    EXPECT_EQ(replayedFrames[i].width, shownFrames[i].width) << "frame " << i;
    EXPECT_EQ(replayedFrames[i].height, shownFrames[i].height) << "frame " << i;
    EXPECT_TRUE(replayedFrames[i].pixels == shownFrames[i].pixels) << "frame " << i << " as the window showed it";
  }
}

INSTANTIATE_TEST_SUITE_P(Lives, CaptureLifeTest, ::testing::ValuesIn(kLifeCases),
                         [](const ::testing::TestParamInfo<LifeCase>& info) { return std::string(info.param.name); });

}  // namespace

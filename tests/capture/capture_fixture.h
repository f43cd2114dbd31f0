// Captures made in the test's process and replayed there on the software
// platform: the module is the one under test, reached through its exports
// as the engine reaches it.
#pragma once

#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "hosts/demo/demo_scene.h"
#include "hosts/replay/replay_session.h"
#include "tests/common/module_fixture.h"

namespace test {

class CaptureTest : public ModuleTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Turns capture on for the next CrearDevice, into this test's file.
  void CaptureNextDevice(const char* frames = nullptr);
  void StopCapturing();
  std::vector<uint8_t> CaptureBytes() const;

  // The demo scene for frames frames in a window of width x height, through
  // CrearDevice; every frame as read back before its presentation.
  std::vector<CapturedFrame> RunDemo(int frames, int width = 320, int height = 240, bool paletteTexture = true);

  // A short life at 32x24: an 8x8 texture uploaded twice (whole, then as
  // runs), a palette, a vertex buffer written, a textured triangle, two
  // frames. Its capture is a few kilobytes. shown, when given, collects
  // the window after each presentation.
  void RunSmallSession(std::vector<soft::Frame>* shown = nullptr);

  // Replays bytes on the software platform; frames collects every frame.
  replay::ReplayResult Replay(std::vector<uint8_t> bytes, std::vector<replay::ReplayFrame>* frames = nullptr,
                              replay::ReplayOptions options = {});

  std::string path_;
};

// Every difference of a replay, one a line, for a failure message.
std::string Listed(const std::vector<std::string>& differences);

}  // namespace test

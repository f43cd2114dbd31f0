// gfx_replay's command line and exit statuses, and the frame range of
// GFXD3D7_CAPTURE_FRAMES: bad input is refused with a reason, and a file the
// replay cannot read ends it with status 2.
#include <gtest/gtest.h>

#include <fstream>

#include "capture/capture_settings.h"
#include "hosts/replay/replay_run.h"
#include "hosts/replay/software_host.h"
#include "tests/capture/capture_fixture.h"

namespace {

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;  // empty: accepted
};

const LineCase kLines[] = {
    {"capture_only", {"a.gfxcap"}, ""},
    {"every_option", {"a.gfxcap", "--frames", "2-5", "--output", "out", "--every-frame", "--threads", "3", "--compare", "dir"}, ""},
    {"one_frame", {"a.gfxcap", "--frames", "4"}, ""},
    {"unknown_option", {"a.gfxcap", "--fast"}, "unknown option --fast"},
    {"no_capture", {"--every-frame"}, "no capture given"},
    {"two_captures", {"a.gfxcap", "b.gfxcap"}, "one capture only"},
    {"frames_reversed", {"a.gfxcap", "--frames", "5-2"}, "--frames takes A-B"},
    {"frames_not_a_number", {"a.gfxcap", "--frames", "x-2"}, "--frames takes A-B"},
    {"threads_without_value", {"a.gfxcap", "--threads"}, "--threads needs a value"},
    {"threads_too_many", {"a.gfxcap", "--threads", "1000"}, "--threads takes 0 to 256"},
};

TEST(ReplayCommandLineTest, AcceptsItsOptionsAndRefusesBadOnesByName) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.name);
    const replay::ParsedCommandLine parsed = replay::ParseCommandLine(c.arguments);
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(parsed.commandLine.has_value()) << parsed.error;
    } else {
      EXPECT_FALSE(parsed.commandLine.has_value());
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
  }
  const replay::ParsedCommandLine all = replay::ParseCommandLine(kLines[1].arguments);
  ASSERT_TRUE(all.commandLine);
  EXPECT_EQ(all.commandLine->firstFrame, 2);
  EXPECT_EQ(all.commandLine->lastFrame, 5);
  EXPECT_EQ(all.commandLine->output, "out");
  EXPECT_TRUE(all.commandLine->everyFrame);
  EXPECT_EQ(all.commandLine->threads, 3);
  EXPECT_EQ(all.commandLine->compare, "dir");
}

TEST(CaptureFramesTest, ARangeIsFirstDashLastOrOneFrame) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t first, last;
  };
  const Case cases[] = {{"0-3", true, 0, 3}, {"7", true, 7, 7}, {"2-2", true, 2, 2}, {"3-1", false, 0, 0},
                        {"", false, 0, 0},   {"-4", false, 0, 0}, {"1-", false, 0, 0}, {"a-b", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto range = capture::ParseFrameRange(c.text);
    ASSERT_EQ(range.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*range, std::make_pair(c.first, c.last));
    }
  }
}

class ReplayExitStatusTest : public test::CaptureTest {};

TEST_F(ReplayExitStatusTest, AFileItCannotReadEndsItWithStatusTwo) {
  const replay::ReplayModule module{&CrearDevice, &DestruirDevice, &NumeroDispositivos, &DescripcionDispositivo};
  replay::CommandLine line;
  line.output = ::testing::TempDir() + "replay_exit_status";
  line.capture = ::testing::TempDir() + "no_such_capture.gfxcap";
  EXPECT_EQ(replay::RunReplay(line, module, replay::SoftwarePlatformHost()), 2) << "an unreadable file";

  CaptureNextDevice();
  RunSmallSession();
  std::vector<uint8_t> bytes = CaptureBytes();
  StopCapturing();
  line.capture = path_;
  EXPECT_EQ(replay::RunReplay(line, module, replay::SoftwarePlatformHost()), 0) << "a good capture";
  bytes[8] = capture::kFormatVersion + 1;
  std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EXPECT_EQ(replay::RunReplay(line, module, replay::SoftwarePlatformHost()), 2) << "a capture of a newer version";
}

}  // namespace

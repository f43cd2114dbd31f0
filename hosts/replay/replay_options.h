// gfx_replay's command line:
//   gfx_replay CAPTURE [--frames A-B] [--output DIR] [--every-frame] [--threads N] [--compare DIR]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace replay {

struct CommandLine {
  std::string capture;
  int firstFrame = 0;
  int lastFrame = INT32_MAX;
  std::string output = "replay";
  bool everyFrame = false;
  int threads = 0;          // the software platform's rendering threads; 0: one per core it may run on
  std::string compare;      // a directory of another replay's frames
  bool help = false;
};

struct ParsedCommandLine {
  std::optional<CommandLine> commandLine;
  std::string error;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
std::string Usage();

}  // namespace replay

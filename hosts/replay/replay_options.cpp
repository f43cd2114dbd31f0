#include "hosts/replay/replay_options.h"

#include <climits>

#include "capture/capture_settings.h"

namespace replay {

namespace {

std::optional<int> Number(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string Usage() {
  return "usage: gfx_replay CAPTURE [--frames A-B] [--output DIR] [--every-frame] [--threads N] [--compare DIR]\n"
         "  replays a capture through the device, writes the last presented frame (or every one) as\n"
         "  DIR/frame_NNNN.png, prints each frame's calls, draws, triangles, state changes and texture\n"
         "  uploads, and every call whose answer differs from the recorded one.\n"
         "  --compare DIR: the share of pixels within 16 of DIR/frame_NNNN.png for each frame written.\n";
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--every-frame") {
      line.everyFrame = true;
    } else if (argument == "--frames" || argument == "--output" || argument == "--threads" || argument == "--compare") {
      if (!hasValue) return {std::nullopt, argument + " needs a value"};
      const std::string& value = arguments[++i];
      if (argument == "--frames") {
        const auto range = capture::ParseFrameRange(value);
        if (!range || range->second > INT_MAX) return {std::nullopt, "--frames takes A-B with A <= B, not " + value};
        line.firstFrame = static_cast<int>(range->first);
        line.lastFrame = static_cast<int>(range->second);
      } else if (argument == "--threads") {
        const auto threads = Number(value);
        if (!threads || *threads > 256) return {std::nullopt, "--threads takes 0 to 256, not " + value};
        line.threads = *threads;
      } else if (argument == "--output") {
        line.output = value;
      } else {
        line.compare = value;
      }
    } else if (!argument.empty() && argument[0] == '-') {
      return {std::nullopt, "unknown option " + argument};
    } else if (line.capture.empty()) {
      line.capture = argument;
    } else {
      return {std::nullopt, "one capture only, not also " + argument};
    }
  }
  if (!line.help && line.capture.empty()) return {std::nullopt, "no capture given"};
  return {line, ""};
}

}  // namespace replay

#include "capture/capture_settings.h"

#include <cstdlib>

namespace capture {

namespace {

std::optional<uint32_t> ParseNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> ParseFrameRange(const std::string& text) {
  const std::size_t dash = text.find('-');
  const auto first = ParseNumber(text.substr(0, dash));
  const auto last = dash == std::string::npos ? first : ParseNumber(text.substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return std::make_pair(*first, *last);
}

std::optional<CaptureSettings> ReadCaptureSettings() {
  const char* path = std::getenv("GFXD3D7_CAPTURE");
  if (path == nullptr || path[0] == '\0') return std::nullopt;
  CaptureSettings settings;
  settings.path = path;
  if (const char* frames = std::getenv("GFXD3D7_CAPTURE_FRAMES")) {
    if (const auto range = ParseFrameRange(frames)) {
      settings.firstFrame = range->first;
      settings.lastFrame = range->second;
    }
  }
  return settings;
}

}  // namespace capture

// Reads every chunk of a capture without replaying it: the check of a file
// before use, and what the fuzz target drives.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/capture_reader.h"

namespace capture {

struct CaptureSummary {
  uint64_t chunks = 0;
  uint64_t calls = 0;
  bool reachedEnd = false;
  std::optional<uint64_t> cutShort;
  std::optional<CaptureError> error;
};

CaptureSummary CheckCapture(std::vector<uint8_t> bytes);

}  // namespace capture

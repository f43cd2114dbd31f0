// Whether to capture, read once from the environment where the module
// creates a device: GFXD3D7_CAPTURE=path turns it on, and
// GFXD3D7_CAPTURE_FRAMES=first-last (frames counted by presentations from
// 0) limits what is drawn in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace capture {

struct CaptureSettings {
  std::string path;
  uint32_t firstFrame = 0;
  uint32_t lastFrame = UINT32_MAX;
};

// "A-B" with A <= B, or "A" for one frame; nullopt for anything else.
std::optional<std::pair<uint32_t, uint32_t>> ParseFrameRange(const std::string& text);

// Null when GFXD3D7_CAPTURE is unset or empty. A frame range that does not
// parse is ignored: every frame is captured.
std::optional<CaptureSettings> ReadCaptureSettings();

}  // namespace capture

// The back buffer as a picture, read through the interface as the engine
// would: what the demo writes and what a replay compares.
#pragma once

#include <cstdint>
#include <vector>

#include "device/gfx_device.h"

// What the back buffer holds, as 0x00RRGGBB pixels row after row.
struct CapturedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The back buffer through its record, before it is presented; false when
// it cannot be locked.
bool CaptureBackBuffer(CGFXDevice& device, CapturedFrame& out);

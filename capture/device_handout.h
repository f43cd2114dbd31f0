// The module's one hook for capture: the device the engine gets. Without
// GFXD3D7_CAPTURE it is the device itself; with it, a recording device
// around it that writes the capture file.
#pragma once

#include <cstdint>

#include "device/gfx_device.h"

namespace capture {

using AdapterCountExport = int32_t (*)();
using AdapterDescriptionExport = const char* (*)(int32_t);

CGFXDevice* DeviceForEngine(CGFXDevice* device, int32_t adapterIndex, AdapterCountExport adapterCount,
                            AdapterDescriptionExport adapterDescription);

}  // namespace capture

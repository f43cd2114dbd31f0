// The device the engine gets: the library's own, or, when a log level is
// set, a forwarding device around it that names each slot in the log.
#pragma once

#include "device/gfx_device.h"

// Wraps device when the log is on; keeps it as it is when the log is off or
// the heap refuses the wrapper.
CGFXDevice* WithLogging(CGFXDevice* device);

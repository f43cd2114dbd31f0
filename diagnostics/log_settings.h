// Where the log's level and file come from: the environment variables
// GFXD3D7_LOG_LEVEL and GFXD3D7_LOG_PATH, read when the module loads.
#pragma once

#include "diagnostics/log.h"
#include "platform/platform.h"

struct LogSettings {
  LogLevel level;
  // GFXD3D7_LOG_PATH, or gfxd3d7.log beside the module when it is unset.
  char path[1024];
};

// Reads the environment; module is the loaded library (its folder is the
// default log's folder).
LogSettings ReadLogSettings(HINSTANCE module);

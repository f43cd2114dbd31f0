// What the host does with the library, as an engine would, step by step.
#pragma once

#include "engine_device.h"
#include "host_window.h"
#include "report.h"

struct LibraryExports {
  CrearDeviceFn crearDevice;
  DestruirDeviceFn destruirDevice;
  NumeroDispositivosFn numeroDispositivos;
  DescripcionDispositivoFn descripcionDispositivo;
};

struct Session {
  explicit Session(const char* file) : libraryFile(file) {}

  const char* libraryFile;
  Report report;
  void* module = nullptr;
  LibraryExports exports{};
  int32 adapterCount = 0;
  CGFXDevice* device = nullptr;
  // GetTextureMemory before start-up: the figure measured at module load.
  uint32 loadTimeTextureMemory = 0;
  HWND window = nullptr;
  DesktopMode desktop{};
};

// A step records its checks in the session's report; it answers false when
// the steps after it cannot run.
using Step = bool (*)(Session& session);

struct NamedStep {
  const char* name;
  Step run;
};

// Runs every step in order, stopping after a step that answers false.
void run_scenario(Session& session);

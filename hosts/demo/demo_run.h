// What the Linux and the Windows demo share: given the module's exports and
// a window and clock of the platform, it lists the adapters, starts a device
// in the window, draws and presents the scene for the asked number of
// frames, reports frames per second and writes the last presented frame
// (and, when asked, every frame) as PNG.
#pragma once

#include <cstdint>

#include "device/gfx_device.h"
#include "hosts/demo/demo_options.h"
#include "module/exports.h"

// The module's four exports: bound by the linker on Linux, looked up in the
// DLL on Windows.
struct DemoModule {
  decltype(&CrearDevice) crearDevice = nullptr;
  decltype(&DestruirDevice) destruirDevice = nullptr;
  decltype(&NumeroDispositivos) numeroDispositivos = nullptr;
  decltype(&DescripcionDispositivo) descripcionDispositivo = nullptr;
};

// What the platform lends the frame loop.
struct DemoHost {
  HWND window = nullptr;                       // with the options' client size
  double (*seconds)() = nullptr;               // a monotonic clock
  void (*betweenFrames)() = nullptr;           // the window's messages; may be null
  void (*describeAdapter)(int32_t) = nullptr;  // what the exports do not tell; may be null
};

// The options of the command line; false when the program should end at
// once with status (help printed: 0, a wrong option: 2).
bool ReadCommandLine(int argc, char** argv, DemoOptions& options, int& status);

// The process's exit status: 0 when the device started, every frame was
// drawn and the last one written; 1 otherwise.
int RunDemo(const DemoModule& module, const DemoHost& host, const DemoOptions& options);

// Rebuilding the surfaces for a resized window and switching the display
// mode, and the current display mode.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 3: placeholder.
void CGFXD3DDevice::RecreateWindowSurfaces(HWND /*window*/) {
}

// Slot 13: placeholder.
bool CGFXD3DDevice::SwitchMode(HWND /*window*/, bool /*fullScreen*/, const DisplayMode* /*mode*/) {
  return false;
}

// Slot 14: placeholder.
bool CGFXD3DDevice::GetCurrentDisplayMode(DisplayMode* /*out*/) {
  return false;
}

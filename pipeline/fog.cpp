// Linear table fog: the switch and the parameters, sent only when changed.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 127: placeholder.
bool CGFXD3DDevice::IsFogEnabled() {
  return false;
}

// Slot 128: placeholder.
bool CGFXD3DDevice::SetFogEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 129: placeholder.
bool CGFXD3DDevice::IsFogSupported() {
  return false;
}

// Slot 130: placeholder.
bool CGFXD3DDevice::SetFogParameters(const FogParameters* /*parameters*/) {
  return false;
}

// Slot 131: placeholder.
FogParameters* CGFXD3DDevice::GetFogParameters(FogParameters* /*out*/) {
  return nullptr;
}

// Lights as device objects, their Direct3D indices and the device list, and
// the ambient light.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 88: placeholder.
bool CGFXD3DDevice::SetAmbientEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 89: placeholder.
bool CGFXD3DDevice::IsAmbientEnabled() {
  return false;
}

// Slot 90: placeholder.
bool CGFXD3DDevice::SetAmbientColor(float /*red*/, float /*green*/, float /*blue*/) {
  return false;
}

// Slot 91: placeholder.
float* CGFXD3DDevice::GetAmbientColor(float* /*out*/) {
  return nullptr;
}

// Slot 92: placeholder.
LightRecord* CGFXD3DDevice::CreateLight(const LightDesc* /*desc*/, uint8_t /*enabled*/) {
  return nullptr;
}

// Slot 93: placeholder.
bool CGFXD3DDevice::DestroyLight(LightRecord* /*record*/) {
  return false;
}

// Slot 94: placeholder.
bool CGFXD3DDevice::UpdateLight(LightRecord* /*record*/, const LightDesc* /*desc*/) {
  return false;
}

// Slot 95: placeholder.
bool CGFXD3DDevice::GetLightDesc(const LightRecord* /*record*/, LightDesc* /*out*/) {
  return false;
}

// Slot 96: placeholder.
bool CGFXD3DDevice::SetLightEnabled(LightRecord* /*record*/, uint8_t /*enabled*/) {
  return false;
}

// Slot 97: placeholder.
bool CGFXD3DDevice::IsLightEnabled(const LightRecord* /*record*/) {
  return false;
}

// Slot 98: placeholder.
bool CGFXD3DDevice::IsLightTypeSupported(int32_t /*type*/) {
  return false;
}

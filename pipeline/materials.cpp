// Materials as device objects and the one selected for drawing.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 81: placeholder.
MaterialRecord* CGFXD3DDevice::CreateMaterial(const MaterialDesc* /*desc*/) {
  return nullptr;
}

// Slot 82: placeholder.
bool CGFXD3DDevice::DestroyMaterial(MaterialRecord* /*record*/) {
  return false;
}

// Slot 83: placeholder.
bool CGFXD3DDevice::UpdateMaterial(MaterialRecord* /*record*/, const MaterialDesc* /*desc*/) {
  return false;
}

// Slot 84: placeholder.
bool CGFXD3DDevice::GetMaterialDesc(const MaterialRecord* /*record*/, MaterialDesc* /*out*/) {
  return false;
}

// Slot 85: placeholder.
bool CGFXD3DDevice::SelectMaterial(MaterialRecord* /*record*/) {
  return false;
}

// Slot 86: placeholder.
MaterialRecord* CGFXD3DDevice::GetSelectedMaterial() {
  return nullptr;
}

// Slot 87: placeholder.
bool CGFXD3DDevice::SelectDefaultMaterial() {
  return false;
}

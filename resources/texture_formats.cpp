// The pixel formats the 3D device can sample, locking one mipmap level, and
// generating the smaller levels from the top level.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 59: placeholder.
const TextureFormatList* CGFXD3DDevice::GetTextureFormats() {
  return nullptr;
}

// Slot 61: placeholder.
bool CGFXD3DDevice::LockTextureLevel(TextureRecord* /*record*/, TextureDesc* /*out*/, int32_t /*level*/) {
  return false;
}

// Slot 62: placeholder.
bool CGFXD3DDevice::GenerateMipLevels(TextureRecord* /*record*/) {
  return false;
}

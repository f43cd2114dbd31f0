// Locking textures, blits between them, palettes and colour keys.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 26: placeholder.
bool CGFXD3DDevice::LockAndDescribeTexture(TextureRecord* /*record*/, TextureDesc* /*out*/) {
  return false;
}

// Slot 27: placeholder.
bool CGFXD3DDevice::LockTexture(TextureRecord* /*record*/) {
  return false;
}

// Slot 28: placeholder.
void CGFXD3DDevice::UnlockTexture(TextureRecord* /*record*/) {
}

// Slot 29: placeholder.
void CGFXD3DDevice::SetTexturePalette(TextureRecord* /*record*/, const uint32_t* /*colours*/) {
}

// Slot 30: placeholder.
void CGFXD3DDevice::UpdateTexturePalette(TextureRecord* /*record*/, int32_t /*first*/, int32_t /*count*/) {
}

// Slot 31: placeholder.
void CGFXD3DDevice::IgnoreSurfaceRequest(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/, uint32_t /*d*/, uint32_t /*e*/) {
}

// Slot 35: placeholder.
bool CGFXD3DDevice::BlitTexture(TextureRecord* /*destination*/, const RECT* /*destinationRect*/, TextureRecord* /*source*/, const RECT* /*sourceRect*/, uint32_t /*unused*/) {
  return false;
}

// Slot 36: placeholder.
bool CGFXD3DDevice::StretchBlitTexture(TextureRecord* /*destination*/, const RECT* /*destinationRect*/, TextureRecord* /*source*/, const RECT* /*sourceRect*/, uint32_t /*unused*/) {
  return false;
}

// Slot 65: placeholder.
bool CGFXD3DDevice::SetTextureColorKey(TextureRecord* /*record*/, uint32_t /*key*/) {
  return false;
}

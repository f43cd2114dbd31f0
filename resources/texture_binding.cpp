// Binding a texture to stage 0, preloading it, and its filter.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 63: placeholder.
bool CGFXD3DDevice::BindTexture(TextureRecord* /*record*/) {
  return false;
}

// Slot 64: placeholder.
bool CGFXD3DDevice::PreloadTexture(TextureRecord* /*record*/) {
  return false;
}

// Slot 66: placeholder.
TextureRecord* CGFXD3DDevice::GetBoundTexture() {
  return nullptr;
}

// Slot 69: placeholder.
bool CGFXD3DDevice::IsTextureFilterSupported(int32_t /*filter*/) {
  return false;
}

// Slot 70: placeholder.
bool CGFXD3DDevice::SetTextureFilter(int32_t /*filter*/) {
  return false;
}

// Slot 71: placeholder.
int32_t CGFXD3DDevice::GetTextureFilter() {
  return 0;
}

// The record that stands for the back buffer belongs to the device: it never
// holds a reference on the back buffer, so freeing it releases none.
#include "device/com_release.h"
#include <cstring>

#include "device/d3d_device.h"
#include "support/memory.h"

void CGFXD3DDevice::FreeBackBufferTexture() {
  TextureRecord* record = textures.m_backBufferTexture;
  if (record == nullptr) return;
  record->surface = nullptr;
  record->textureSurface = nullptr;
  ReleaseField(record->palette);
  MemFree(record->desc.colorTable);
  record->desc.colorTable = nullptr;
  record->tag = kDestroyedRecordTag;
  record->device = nullptr;
  record->bindCount = 0;
  MemFree(record);
  textures.m_backBufferTexture = nullptr;
}

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 21: placeholder.
TextureRecord* CGFXD3DDevice::GetBackBufferTexture() {
  return nullptr;
}

// Slot 22: placeholder.
TextureRecord* CGFXD3DDevice::CreateImageSurface(const TextureDesc* /*desc*/) {
  return nullptr;
}

// Slot 23: placeholder.
bool CGFXD3DDevice::IsSurfaceOptionSupported(uint32_t /*option*/) {
  return false;
}

// Slot 24: placeholder.
void CGFXD3DDevice::DestroyTexture(TextureRecord* /*record*/) {
}

// Slot 25: placeholder.
TextureDesc* CGFXD3DDevice::GetTextureDesc(TextureDesc* result, const TextureRecord* /*record*/) {
  std::memset(result, 0, sizeof *result);
  return result;
}

// Slot 60: placeholder.
TextureRecord* CGFXD3DDevice::CreateTexture(const TextureDesc* /*desc*/, int32_t /*usage*/, int32_t /*levels*/) {
  return nullptr;
}

// Slot 67: placeholder.
int32_t CGFXD3DDevice::GetDefaultMipLevels() {
  return 0;
}

// Slot 68: placeholder.
bool CGFXD3DDevice::SetDefaultMipLevels(int32_t /*levels*/) {
  return false;
}

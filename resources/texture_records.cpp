// The record that stands for the back buffer belongs to the device: it never
// holds a reference on the back buffer, so freeing it releases none.
#include "device/com_release.h"
#include "device/d3d_device.h"
#include "support/memory.h"

void CGFXD3DDevice::FreeBackBufferTexture() {
  TextureRecord* record = m_backBufferTexture;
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
  m_backBufferTexture = nullptr;
}

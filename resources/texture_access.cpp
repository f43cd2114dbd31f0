// Locking textures, blits between them, palettes and colour keys. Every
// operation works on the record's surface and keeps its description in
// step: while locked, pitch and bits describe the locked memory.
#include <algorithm>
#include <cstring>

#include "device/com_release.h"
#include "device/d3d_device.h"
#include "support/memory.h"

namespace {

constexpr uint32_t kNoColorKey = 0xFFFFFFFF;
constexpr int32_t kPaletteSize = 256;

// Colours become palette entries here on their way to DirectDraw; shared by
// every device and record, zero at load.
PALETTEENTRY paletteConversion[kPaletteSize];

bool HasColorKey(const TextureRecord& record) { return record.desc.colorKey != kNoColorKey; }

}  // namespace

// A record already locked stays so; only the top level is locked here.
bool CGFXD3DDevice::LockTexture(TextureRecord* record) {
  if (record == nullptr || record->surface == nullptr) return false;
  if (record->lockedSurface != nullptr) return true;
  DDSURFACEDESC2 surfaceDesc{};
  surfaceDesc.dwSize = sizeof surfaceDesc;
  if (FAILED(record->surface->Lock(nullptr, &surfaceDesc, DDLOCK_WAIT, nullptr))) return false;
  record->desc.pitch = surfaceDesc.lPitch;
  record->desc.bits = surfaceDesc.lpSurface;
  record->desc.height = surfaceDesc.dwHeight;
  record->desc.width = surfaceDesc.dwWidth;
  record->lockedSurface = record->surface;
  return true;
}

bool CGFXD3DDevice::LockAndDescribeTexture(TextureRecord* record, TextureDesc* out) {
  const bool locked = LockTexture(record);
  if (out != nullptr) GetTextureDesc(out, record);
  return locked;
}

// An unlock the platform refuses leaves the record locked as far as its
// fields tell.
void CGFXD3DDevice::UnlockTexture(TextureRecord* record) {
  if (record == nullptr || record->desc.bits == nullptr) return;
  if (record->lockedSurface != nullptr) {
    if (FAILED(record->lockedSurface->Unlock(nullptr))) return;
    record->lockedSurface = nullptr;
  }
  record->desc.pitch = -1;
  record->desc.bits = nullptr;
}

void CGFXD3DDevice::SetTexturePalette(TextureRecord* record, const uint32_t* colours) {
  if (record == nullptr || colours == nullptr) return;
  if (record->desc.colorTable == nullptr)
    record->desc.colorTable = static_cast<uint32_t*>(AllocRecord(kPaletteSize * sizeof(uint32_t)));
  std::memcpy(record->desc.colorTable, colours, kPaletteSize * sizeof(uint32_t));
  UpdateTexturePalette(record, 0, kPaletteSize);
}

// Entries first to first + count - 1 go from the colour table into the
// surface's palette. A range that leaves 0..255 is cut to what lies inside
// it, so neither table is read or written outside; nothing inside is
// nothing to do. A full update always makes a new palette object.
void CGFXD3DDevice::UpdateTexturePalette(TextureRecord* record, int32_t first, int32_t count) {
  if (record == nullptr || record->desc.colorTable == nullptr || record->surface == nullptr) return;
  const int64_t begin = std::max<int64_t>(first, 0);
  const int64_t end = std::min<int64_t>(int64_t{first} + count, kPaletteSize);
  if (begin >= end) return;
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t colour = record->desc.colorTable[i];
    paletteConversion[i] = PALETTEENTRY{static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8),
                                        static_cast<BYTE>(colour), 0};
  }
  const DWORD start = static_cast<DWORD>(begin);
  const DWORD entries = static_cast<DWORD>(end - begin);
  if (entries == kPaletteSize && record->palette != nullptr) {
    record->surface->SetPalette(nullptr);
    ReleaseField(record->palette);
  }
  if (record->palette != nullptr) {
    record->palette->SetEntries(0, start, entries, &paletteConversion[start]);
    return;
  }
  if (display.m_directDraw == nullptr) return;
  if (SUCCEEDED(display.m_directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, paletteConversion,
                                                    &record->palette, nullptr)))
    record->surface->SetPalette(record->palette);
}

void CGFXD3DDevice::IgnoreSurfaceRequest(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/, uint32_t /*d*/,
                                         uint32_t /*e*/) {}

// Full screen copies at the destination's corner without stretching; a
// window stretches the source into the destination rectangle.
bool CGFXD3DDevice::BlitTexture(TextureRecord* destination, const RECT* destinationRect, TextureRecord* source,
                                const RECT* sourceRect, uint32_t unused) {
  if (!display.m_fullScreen) return StretchBlitTexture(destination, destinationRect, source, sourceRect, unused);
  if (destination == nullptr || source == nullptr || destination->surface == nullptr || source->surface == nullptr ||
      destinationRect == nullptr)
    return false;
  const DWORD flags = DDBLTFAST_WAIT | (HasColorKey(*source) ? DDBLTFAST_SRCCOLORKEY : 0);
  return SUCCEEDED(destination->surface->BltFast(static_cast<DWORD>(destinationRect->left),
                                                 static_cast<DWORD>(destinationRect->top), source->surface,
                                                 const_cast<RECT*>(sourceRect), flags));
}

bool CGFXD3DDevice::StretchBlitTexture(TextureRecord* destination, const RECT* destinationRect,
                                       TextureRecord* source, const RECT* sourceRect, uint32_t /*unused*/) {
  if (destination == nullptr || source == nullptr || destination->surface == nullptr || source->surface == nullptr)
    return false;
  const DWORD flags = DDBLT_WAIT | (HasColorKey(*source) ? DDBLT_KEYSRC : 0);
  return SUCCEEDED(destination->surface->Blt(const_cast<RECT*>(destinationRect), source->surface,
                                             const_cast<RECT*>(sourceRect), flags, nullptr));
}

// The description takes the key even when the surface refuses it; a key of
// 0xFFFFFFFF tells that there is none.
bool CGFXD3DDevice::SetTextureColorKey(TextureRecord* record, uint32_t key) {
  if (record == nullptr) return false;
  record->desc.colorKey = key;
  if (record->surface == nullptr) return false;
  DDCOLORKEY colorKey{key, key};
  return SUCCEEDED(record->surface->SetColorKey(DDCKEY_SRCBLT, &colorKey));
}

// The colour is in the surface's own pixel format; a null rectangle fills
// the whole surface.
bool CGFXD3DDevice::FillTextureRect(TextureRecord* record, const RECT* rect, uint32_t colour) {
  if (record == nullptr || record->surface == nullptr) return false;
  DDBLTFX effects{};
  effects.dwSize = sizeof effects;
  effects.dwFillColor = colour;
  RECT* area = const_cast<RECT*>(rect);
  return SUCCEEDED(record->surface->Blt(area, nullptr, area, DDBLT_COLORFILL | DDBLT_WAIT, &effects));
}

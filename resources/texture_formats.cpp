// The pixel formats the 3D device can sample, locking one mipmap level, and
// generating the smaller levels from the top level.
#include <bit>

#include "device/d3d_device.h"
#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"
#include "resources/mip_filter.h"
#include "support/exception.h"
#include "support/memory.h"

namespace {

constexpr DWORD kMipmapLevelCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
// Formats with more alpha bits than this are not offered.
constexpr int kMaxAlphaWidth = 4;

// Consecutive one bits from the lowest set bit: 0xF000 has 4, 0xFF000000 8.
int MaskWidth(uint32_t mask) {
  if (mask == 0) return 0;
  return std::countr_one(mask >> std::countr_zero(mask));
}

// The platform's enumeration is no place for an exception to pass through:
// the callback stops taking formats instead and the caller throws once the
// enumeration is back.
struct FormatListing {
  TextureFormatList* list;
  bool outOfMemory;
  CGFXException failure{0, ""};
};

HRESULT CALLBACK AcceptTextureFormat(LPDDPIXELFORMAT format, LPVOID context) {
  auto& listing = *static_cast<FormatListing*>(context);
  if (listing.outOfMemory) return DDENUMRET_OK;
  if ((format->dwFlags & (DDPF_RGB | DDPF_PALETTEINDEXED8)) == 0) {
    GFX_LOG_INFO("texture format dropped: flags 0x%lX, neither RGB nor 8-bit palette",
                 static_cast<unsigned long>(format->dwFlags));
    return DDENUMRET_OK;
  }
  TextureFormat entry{format->dwRGBBitCount, 0, 0, 0, 0};
  if (format->dwRGBBitCount > 8) {
    entry.redMask = format->dwRBitMask;
    entry.greenMask = format->dwGBitMask;
    entry.blueMask = format->dwBBitMask;
    entry.alphaMask = format->dwRGBAlphaBitMask;
    if (MaskWidth(entry.alphaMask) > kMaxAlphaWidth) {
      GFX_LOG_INFO("texture format dropped: %lu bits A%08lX R%08lX G%08lX B%08lX, alpha wider than %d bits",
                   static_cast<unsigned long>(entry.bitsPerPixel), static_cast<unsigned long>(entry.alphaMask),
                   static_cast<unsigned long>(entry.redMask), static_cast<unsigned long>(entry.greenMask),
                   static_cast<unsigned long>(entry.blueMask), kMaxAlphaWidth);
      return DDENUMRET_OK;
    }
  }
  TextureFormatList& list = *listing.list;
  void* block = list.entries;
  try {
    ResizeMem(block, (list.count + 1) * sizeof(TextureFormat));
  } catch (const CGFXException& failure) {
    listing.outOfMemory = true;
    listing.failure = failure;
    return DDENUMRET_OK;
  }
  list.entries = static_cast<TextureFormat*>(block);
  list.entries[list.count++] = entry;
  GFX_LOG_INFO("texture format taken: %lu bits A%08lX R%08lX G%08lX B%08lX%s",
               static_cast<unsigned long>(entry.bitsPerPixel), static_cast<unsigned long>(entry.alphaMask),
               static_cast<unsigned long>(entry.redMask), static_cast<unsigned long>(entry.greenMask),
               static_cast<unsigned long>(entry.blueMask), entry.bitsPerPixel <= 8 ? " (palette)" : "");
  return DDENUMRET_OK;
}

// The next level of a mipmap chain; the chain keeps it alive, so the
// reference GetAttachedSurface hands out is dropped at once.
IDirectDrawSurface7* NextMipLevel(IDirectDrawSurface7* level) {
  DDSCAPS2 caps{};
  caps.dwCaps = kMipmapLevelCaps;
  IDirectDrawSurface7* next = nullptr;
  if (FAILED(level->GetAttachedSurface(&caps, &next)) || next == nullptr) return nullptr;
  next->Release();
  return next;
}

}  // namespace

// Enumerated once; an enumeration that gave nothing is tried again.
const TextureFormatList* CGFXD3DDevice::GetTextureFormats() {
  TextureFormatList& list = textures.m_textureFormats;
  if (list.count == 0 && display.m_d3dDevice != nullptr) {
    FormatListing listing{&list, false};
    CallSucceeded(display.m_d3dDevice->EnumTextureFormats(AcceptTextureFormat, &listing),
                  "IDirect3DDevice7::EnumTextureFormats");
    if (listing.outOfMemory) throw listing.failure;
  }
  return &list;
}

// Levels count from 1, the top level. The walk holds one reference on the
// level it stands on and lets it go when it moves on.
bool CGFXD3DDevice::LockTextureLevel(TextureRecord* record, TextureDesc* out, int32_t level) {
  if (record == nullptr) return false;
  record->desc.pitch = 0;
  record->desc.bits = nullptr;
  bool locked = false;
  if (level >= 1 && record->surface != nullptr) {
    IDirectDrawSurface7* current = record->surface;
    current->AddRef();
    for (int32_t n = 1; current != nullptr && n != level; ++n) {
      DDSCAPS2 caps{};
      caps.dwCaps = kMipmapLevelCaps;
      IDirectDrawSurface7* next = nullptr;
      if (FAILED(current->GetAttachedSurface(&caps, &next))) next = nullptr;
      current->Release();
      current = next;
    }
    if (current != nullptr) {
      DDSURFACEDESC2 surfaceDesc{};
      surfaceDesc.dwSize = sizeof surfaceDesc;
      if (SUCCEEDED(current->Lock(nullptr, &surfaceDesc, DDLOCK_WAIT, nullptr))) {
        record->desc.pitch = surfaceDesc.lPitch;
        record->desc.bits = surfaceDesc.lpSurface;
        record->desc.width = surfaceDesc.dwWidth;
        record->desc.height = surfaceDesc.dwHeight;
        record->lockedSurface = current;
        locked = true;
      }
      current->Release();
    }
  }
  if (out != nullptr) *out = record->desc;
  return locked;
}

// Every level is computed from the top level. A texture without a chain, or
// one whose top level cannot be locked, gets nothing; a level that cannot be
// locked is skipped.
bool CGFXD3DDevice::GenerateMipLevels(TextureRecord* record) {
  if (record == nullptr) return true;
  if (LockTexture(record)) {
    TextureDesc source{};
    GetTextureDesc(&source, record);
    for (IDirectDrawSurface7* level = NextMipLevel(record->surface); level != nullptr; level = NextMipLevel(level)) {
      DDSURFACEDESC2 surfaceDesc{};
      surfaceDesc.dwSize = sizeof surfaceDesc;
      if (FAILED(level->Lock(nullptr, &surfaceDesc, DDLOCK_WAIT, nullptr))) continue;
      TextureDesc destination = source;
      destination.width = surfaceDesc.dwWidth;
      destination.height = surfaceDesc.dwHeight;
      destination.pitch = surfaceDesc.lPitch;
      destination.bits = surfaceDesc.lpSurface;
      BoxFilterMipLevel(source, destination);
      level->Unlock(nullptr);
    }
  }
  UnlockTexture(record);
  return true;
}

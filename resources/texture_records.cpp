// Texture records: the three ways the device makes one (a texture Direct3D
// samples, a plain system-memory image, the back buffer), its destruction,
// its description, and the default number of mipmap levels.
#include <algorithm>
#include <bit>

#include "device/com_release.h"
#include "device/d3d_device.h"
#include "support/memory.h"

namespace {

constexpr uint32_t kNoColorKey = 0xFFFFFFFF;
// Below this much free texture memory textures get no mipmap levels.
constexpr uint32_t kMipmapMemoryFloor = 0x300000;
constexpr DWORD kMipmapFilterCaps = D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
                                    D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR;
constexpr int32_t kMaxDefaultMipLevels = 9;

TextureDesc EmptyTextureDesc() {
  TextureDesc desc{};
  desc.width = desc.height = 0xFFFFFFFF;
  desc.colorKey = kNoColorKey;
  desc.pitch = -1;
  return desc;
}

// A zero-filled, live record of this device holding the empty description;
// throws CGFXException when the heap refuses.
TextureRecord* NewTextureRecord(CGFXD3DDevice* device) {
  auto* record = static_cast<TextureRecord*>(AllocRecord(sizeof(TextureRecord)));
  record->desc = EmptyTextureDesc();
  record->tag = kTextureRecordTag;
  record->device = device;
  return record;
}

// As NewTextureRecord, for a surface just made: when the heap refuses, the
// surface is released before the exception goes on.
TextureRecord* NewTextureRecordFor(CGFXD3DDevice* device, IDirectDrawSurface7* surface) {
  try {
    return NewTextureRecord(device);
  } catch (...) {
    surface->Release();
    throw;
  }
}

void FreeTextureRecord(TextureRecord* record) {
  record->tag = kDestroyedRecordTag;
  record->device = nullptr;
  record->bindCount = 0;
  MemFree(record);
}

// The caller's description as the record keeps it: a record owns only a
// colour table the device allocated.
TextureDesc KeptDesc(const TextureDesc& desc) {
  TextureDesc kept = desc;
  kept.colorTable = nullptr;
  return kept;
}

// The pixel format of an engine description: 8 bits are palette indexed
// with no masks, any other depth is RGB with the description's masks.
DDPIXELFORMAT PixelFormatOf(const TextureDesc& desc, bool alphaPixels) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwRGBBitCount = desc.bitsPerPixel;
  if (desc.bitsPerPixel == 8) {
    format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    return format;
  }
  format.dwFlags = DDPF_RGB;
  format.dwRBitMask = desc.redMask;
  format.dwGBitMask = desc.greenMask;
  format.dwBBitMask = desc.blueMask;
  format.dwRGBAlphaBitMask = desc.alphaMask;
  if (alphaPixels && desc.alphaMask != 0) format.dwFlags |= DDPF_ALPHAPIXELS;
  return format;
}

// Size, pixel format and, when the description has one, the source colour key.
DDSURFACEDESC2 SurfaceDescOf(const TextureDesc& desc, DWORD caps, bool alphaPixels) {
  DDSURFACEDESC2 surface{};
  surface.dwSize = sizeof surface;
  surface.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  surface.dwWidth = desc.width;
  surface.dwHeight = desc.height;
  surface.ddsCaps.dwCaps = caps;
  surface.ddpfPixelFormat = PixelFormatOf(desc, alphaPixels);
  if (desc.colorKey != kNoColorKey) {
    surface.dwFlags |= DDSD_CKSRCBLT;
    surface.ddckCKSrcBlt = DDCOLORKEY{desc.colorKey, desc.colorKey};
  }
  return surface;
}

// The smaller side caps the chain: a side of 2^k allows k + 1 levels, any
// other side one. The comparison is unsigned, so -1 asks for the most.
uint32_t CapLevelsBySize(uint32_t levels, const TextureDesc& desc) {
  const uint32_t smaller = std::min(desc.width, desc.height);
  if (!std::has_single_bit(smaller) || smaller >= 0x10000) return 1;
  return std::min(levels, static_cast<uint32_t>(std::countr_zero(smaller)) + 1);
}

}  // namespace

TextureRecord* CGFXD3DDevice::CreateTexture(const TextureDesc* desc, int32_t usage, int32_t levels) {
  if (desc == nullptr || display.m_directDraw == nullptr) return nullptr;
  uint32_t count = static_cast<uint32_t>(levels == 0 ? GetDefaultMipLevels() : levels);
  count = CapLevelsBySize(count, *desc);
  const DeviceRecord* chosen = ChosenDevice();
  if (chosen == nullptr || (chosen->caps.dpcTriCaps.dwTextureFilterCaps & kMipmapFilterCaps) == 0) count = 0;
  if (GetTextureMemory(false) < kMipmapMemoryFloor) count = 0;

  DDSURFACEDESC2 surfaceDesc = SurfaceDescOf(*desc, DDSCAPS_TEXTURE, true);
  surfaceDesc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE |
                                (usage == static_cast<int32_t>(TextureUsage::Dynamic) ? DDSCAPS2_HINTDYNAMIC
                                                                                       : DDSCAPS2_HINTSTATIC);
  surfaceDesc.dwMipMapCount = count;
  if (count != 0) {
    surfaceDesc.dwFlags |= DDSD_MIPMAPCOUNT;
    surfaceDesc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  }

  IDirectDrawSurface7* surface = nullptr;
  display.m_directDraw->CreateSurface(&surfaceDesc, &surface, nullptr);
  if (surface == nullptr) return nullptr;
  TextureRecord* record = NewTextureRecordFor(this, surface);
  record->surface = record->textureSurface = surface;
  record->desc = KeptDesc(*desc);
  return record;
}

TextureRecord* CGFXD3DDevice::CreateImageSurface(const TextureDesc* desc) {
  if (desc == nullptr || display.m_directDraw == nullptr) return nullptr;
  DDSURFACEDESC2 surfaceDesc = SurfaceDescOf(*desc, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, false);
  IDirectDrawSurface7* surface = nullptr;
  display.m_directDraw->CreateSurface(&surfaceDesc, &surface, nullptr);
  if (surface == nullptr) return nullptr;
  if (desc->colorKey != kNoColorKey) {
    DDCOLORKEY key{desc->colorKey, desc->colorKey};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
  }
  TextureRecord* record = NewTextureRecordFor(this, surface);
  record->surface = surface;
  record->desc = KeptDesc(*desc);
  return record;
}

// Made once and kept until shutdown, release or a rebuild frees it.
TextureRecord* CGFXD3DDevice::GetBackBufferTexture() {
  if (textures.m_backBufferTexture != nullptr) return textures.m_backBufferTexture;
  if (display.m_backBuffer == nullptr) return nullptr;
  TextureRecord* record = NewTextureRecord(this);
  DDSURFACEDESC2 surfaceDesc{};
  surfaceDesc.dwSize = sizeof surfaceDesc;
  if (FAILED(display.m_backBuffer->GetSurfaceDesc(&surfaceDesc))) {
    FreeTextureRecord(record);
    return nullptr;
  }
  const DDPIXELFORMAT& format = surfaceDesc.ddpfPixelFormat;
  record->desc.width = surfaceDesc.dwWidth;
  record->desc.height = surfaceDesc.dwHeight;
  record->desc.bitsPerPixel = format.dwRGBBitCount;
  record->desc.redMask = format.dwRBitMask;
  record->desc.greenMask = format.dwGBitMask;
  record->desc.blueMask = format.dwBBitMask;
  record->desc.alphaMask = format.dwRGBAlphaBitMask;
  record->surface = display.m_backBuffer;
  textures.m_backBufferTexture = record;
  return record;
}

bool CGFXD3DDevice::IsSurfaceOptionSupported(uint32_t /*option*/) { return false; }

// The back-buffer record gives up its surface without releasing it; any
// other record releases its surface and palette and frees its colour table.
// Neither unlocks nor unbinds: the engine does that first.
void CGFXD3DDevice::DestroyTexture(TextureRecord* record) {
  if (record == nullptr) return;
  // A rebuild binds the bound texture again: it must not name a freed record.
  if (record == textures.m_boundTexture) textures.m_boundTexture = nullptr;
  if (record == textures.m_backBufferTexture ||
      (record->surface != nullptr && record->surface == display.m_backBuffer)) {
    record->surface = nullptr;
    record->textureSurface = nullptr;
    if (record == textures.m_backBufferTexture) textures.m_backBufferTexture = nullptr;
  } else {
    ReleaseField(record->surface);
    record->textureSurface = nullptr;
  }
  ReleaseField(record->palette);
  MemFree(record->desc.colorTable);
  record->desc.colorTable = nullptr;
  FreeTextureRecord(record);
}

// A null record has the empty description.
TextureDesc* CGFXD3DDevice::GetTextureDesc(TextureDesc* result, const TextureRecord* record) {
  *result = record != nullptr ? record->desc : EmptyTextureDesc();
  return result;
}

int32_t CGFXD3DDevice::GetDefaultMipLevels() { return textures.m_defaultMipLevels; }

bool CGFXD3DDevice::SetDefaultMipLevels(int32_t levels) {
  textures.m_defaultMipLevels = levels >= 1 && levels <= kMaxDefaultMipLevels ? levels : 1;
  return true;
}

// The record that stands for the back buffer belongs to the device: it never
// holds a reference on the back buffer, so freeing it releases none.
void CGFXD3DDevice::FreeBackBufferTexture() {
  TextureRecord* record = textures.m_backBufferTexture;
  if (record == nullptr) return;
  DestroyTexture(record);
}

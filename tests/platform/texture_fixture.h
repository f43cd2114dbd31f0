// Textures on a DirectDraw object in a window with Direct3D: requests for
// texture and image surfaces as Direct3D 7 programs make them, the formats
// of the default machine, the walk down a mipmap chain and the free texture
// memory. Everything made is released by the 3D fixture's TearDown.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/platform/device3d_fixture.h"

class TextureFixture : public Device3DFixture {
 protected:
  // What a program asks CreateSurface for; managed 8 x 8 5-6-5 by default.
  struct Request {
    DWORD width = 8;
    DWORD height = 8;
    DDPIXELFORMAT format = Rgb565();
    DWORD caps = DDSCAPS_TEXTURE;
    DWORD caps2 = DDSCAPS2_D3DTEXTUREMANAGE;
    std::optional<DWORD> mipLevels;  // DDSD_MIPMAPCOUNT with this count
    std::optional<DWORD> colorKey;   // DDSD_CKSRCBLT with {key, key}
  };

  static Request Managed(DWORD width, DWORD height, const DDPIXELFORMAT& format = Rgb565()) {
    Request request;
    request.width = width;
    request.height = height;
    request.format = format;
    return request;
  }
  static Request MipChain(DWORD width, DWORD height, DWORD levels, const DDPIXELFORMAT& format = Rgb565()) {
    Request request = Managed(width, height, format);
    request.caps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    request.mipLevels = levels;
    return request;
  }
  // A texture in video memory, not managed: it takes texture memory while it lives.
  static Request InVideoMemory(Request request) {
    request.caps2 = 0;
    return request;
  }
  // A system-memory image, as blit sources are made.
  static Request Image(DWORD width, DWORD height, const DDPIXELFORMAT& format = Rgb565()) {
    Request request = Managed(width, height, format);
    request.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    request.caps2 = 0;
    return request;
  }

  static DDSURFACEDESC2 DescFor(const Request& request) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = request.width;
    desc.dwHeight = request.height;
    desc.ddsCaps.dwCaps = request.caps;
    desc.ddsCaps.dwCaps2 = request.caps2;
    desc.ddpfPixelFormat = request.format;
    if (request.mipLevels) {
      desc.dwFlags |= DDSD_MIPMAPCOUNT;
      desc.dwMipMapCount = *request.mipLevels;
    }
    if (request.colorKey) {
      desc.dwFlags |= DDSD_CKSRCBLT;
      desc.ddckCKSrcBlt = DDCOLORKEY{*request.colorKey, *request.colorKey};
    }
    return desc;
  }

  // CreateSurface's answer; a surface made is kept until TearDown.
  HRESULT TryCreate(const Request& request, IDirectDrawSurface7** made = nullptr) {
    DDSURFACEDESC2 desc = DescFor(request);
    IDirectDrawSurface7* surface = nullptr;
    const HRESULT result = directDraw_->CreateSurface(&desc, &surface, nullptr);
    if (surface != nullptr) made_.push_back(surface);
    if (made != nullptr) *made = surface;
    return result;
  }

  IDirectDrawSurface7* Create(const Request& request) {
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(TryCreate(request, &surface), DD_OK);
    return surface;
  }

  // The levels of a chain from its top; the chain keeps each one alive, so
  // the reference GetAttachedSurface adds is given back at once.
  static std::vector<IDirectDrawSurface7*> Levels(IDirectDrawSurface7* top) {
    std::vector<IDirectDrawSurface7*> levels{top};
    for (;;) {
      DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, {0}};
      IDirectDrawSurface7* next = nullptr;
      if (levels.back()->GetAttachedSurface(&caps, &next) != DD_OK) break;
      next->Release();
      levels.push_back(next);
    }
    return levels;
  }

  static DDSURFACEDESC2 DescOf(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    return desc;
  }

  // Writes a raw pixel through a lock, as a program does.
  static void SetPixelOf(IDirectDrawSurface7* surface, uint32_t pixel, DWORD x = 0, DWORD y = 0) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const DWORD bytes = soft::BytesPerPixel(desc.ddpfPixelFormat);
    soft::WritePixel(static_cast<BYTE*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(y) * desc.lPitch + x * bytes,
                     bytes, pixel);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
  }

  DWORD FreeTextureMemory() {
    DDSCAPS2 caps{DDSCAPS_TEXTURE, 0, 0, {0}};
    DWORD total = 0, free = 0;
    EXPECT_EQ(directDraw_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    return free;
  }

  // Replaces the default machine's texture pool; only while nothing but the
  // fixture's own objects is alive, which it makes again.
  void UseTextureMemory(DWORD freeBytes) {
    soft::Machine machine = soft::DefaultMachine();
    machine.adapters[0].memory.textureFree = freeBytes;
    UseMachine(machine);
  }

  static DDPIXELFORMAT Argb1555() { return soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
  static DDPIXELFORMAT Argb4444() { return soft::MakeRgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
  static DDPIXELFORMAT Argb8888() { return soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000); }
  static DDPIXELFORMAT Palette8() { return soft::MakePaletteFormat(); }
  static DDPIXELFORMAT Dxt1() { return soft::MakeFourCCFormat(MAKEFOURCC('D', 'X', 'T', '1')); }
};

// The texture formats the chosen 3D device offers, each with its flags and
// whether the library keeps it (RGB or palette indexed, at most 4 alpha
// bits), and what CreateSurface answers for the palette-indexed texture the
// library asks for when the engine describes 8 bits and none is offered.
#include "probe_sections.h"
#include "result_names.h"

namespace {

constexpr DWORD kKeptKinds = DDPF_RGB | DDPF_PALETTEINDEXED8;
constexpr DWORD kMaxAlphaWidth = 4;
constexpr Size kTextureSize{16, 16};
constexpr DWORD kTextureLevels = 5;  // 16x16 down to 1x1

HRESULT CALLBACK collect_texture_format(LPDDPIXELFORMAT format, LPVOID context) {
  static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
  return D3DENUMRET_OK;
}

// Consecutive one bits from the lowest set bit, as the library counts them.
DWORD mask_width(DWORD mask) {
  if (mask == 0) return 0;
  while ((mask & 1) == 0) mask >>= 1;
  DWORD width = 0;
  for (; (mask & 1) != 0; mask >>= 1) ++width;
  return width;
}

const char* library_verdict(const DDPIXELFORMAT& offered) {
  if ((offered.dwFlags & kKeptKinds) == 0) return "left out: neither RGB nor palette indexed";
  if (offered.dwRGBBitCount > 8 && mask_width(offered.dwRGBAlphaBitMask) > kMaxAlphaWidth)
    return "left out: more than 4 alpha bits";
  return "kept by the library";
}

std::string describe_texture_format(const DDPIXELFORMAT& offered) {
  const DWORD code = offered.dwFourCC;
  const std::string fourCC =
      (offered.dwFlags & DDPF_FOURCC)
          ? format(", fourcc '%c%c%c%c'", char(code), char(code >> 8), char(code >> 16), char(code >> 24))
          : std::string();
  return format("flags 0x%05lX%s, %lu bits, masks 0x%08lX 0x%08lX 0x%08lX 0x%08lX", offered.dwFlags, fourCC.c_str(),
                offered.dwRGBBitCount, offered.dwRBitMask, offered.dwGBitMask, offered.dwBBitMask,
                offered.dwRGBAlphaBitMask);
}

bool offers_palette(const std::vector<DDPIXELFORMAT>& formats) {
  for (const DDPIXELFORMAT& offered : formats) {
    if (offered.dwFlags & DDPF_PALETTEINDEXED8) return true;
  }
  return false;
}

// The library's request for a 16x16 8-bit texture with the default of 9
// levels: a mipmap chain of 5 levels, managed and static as caps2 asks.
HRESULT create_palette_texture(IDirectDraw7* directDraw, DWORD caps2, IDirectDrawSurface7** out) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
  desc.dwWidth = kTextureSize.width;
  desc.dwHeight = kTextureSize.height;
  desc.dwMipMapCount = kTextureLevels;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  desc.ddsCaps.dwCaps2 = caps2;
  desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
  desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  desc.ddpfPixelFormat.dwRGBBitCount = 8;
  return directDraw->CreateSurface(&desc, out, nullptr);
}

}  // namespace

bool probe_texture_formats(ProbeContext& probe) {
  ProbeLog& log = probe.log;
  log.section("texture formats of the chosen 3D device");
  log.note(format("%s: texture filter caps 0x%08lX, texture caps 0x%08lX", device_name(probe.chosen->guid).c_str(),
                  probe.chosen->desc.dpcTriCaps.dwTextureFilterCaps, probe.chosen->desc.dpcTriCaps.dwTextureCaps));
  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirect3DDevice7* device = nullptr;
  bool ready =
      log.expect("DirectDrawCreateEx",
                 DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), DD_OK);
  ready = ready && log.expect("SetCooperativeLevel(DDSCL_NORMAL | DDSCL_ALLOWREBOOT)",
                              directDraw->SetCooperativeLevel(probe.window, DDSCL_NORMAL | DDSCL_ALLOWREBOOT), DD_OK);
  ready = ready && log.expect("QueryInterface(IID_IDirect3D7)",
                              directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)), DD_OK);
  ready = ready && log.expect("CreateSurface(offscreen 3DDEVICE of the window's size)",
                              create_offscreen(directDraw, probe.client, DDSCAPS_3DDEVICE, &target), DD_OK);
  ready = ready && log.expect("CreateDevice(" + device_name(probe.chosen->guid) + ", offscreen)",
                              direct3D->CreateDevice(probe.chosen->guid, target, &device), DD_OK);
  if (ready) {
    std::vector<DDPIXELFORMAT> formats;
    const HRESULT enumerated = device->EnumTextureFormats(collect_texture_format, &formats);
    log.expect("IDirect3DDevice7::EnumTextureFormats", enumerated, DD_OK,
               format("%u formats", static_cast<unsigned>(formats.size())));
    for (size_t i = 0; i < formats.size(); ++i) {
      log.note(format("texture format [%u] %s: %s", unsigned(i), describe_texture_format(formats[i]).c_str(),
                      library_verdict(formats[i])));
    }
    // Not offered, the texture is still made when it is not managed; the
    // managed one the library asks for is refused.
    if (!offers_palette(formats)) {
      IDirectDrawSurface7* texture = nullptr;
      log.expect("CreateSurface(16x16 palette-indexed texture, 5 levels, managed) though not offered",
                 create_palette_texture(directDraw, DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTSTATIC, &texture),
                 DDERR_INVALIDPARAMS);
      release(texture);
      log.expect("CreateSurface(the same, not managed)", create_palette_texture(directDraw, 0, &texture), DD_OK);
      release(texture);
    }
  }
  release(device);
  release(target);
  release(direct3D);
  release(directDraw);
  return ready;
}

// DirectDraw cases: the object, clippers, palettes, surfaces and textures,
// locks, colour keys, attachments, blits and fills.
#include <cstring>

#include "tests/conformance/cases.h"

namespace conformance {
namespace {

constexpr DWORD kSystemPlain = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;

void CreateByInterface(Check& check, HWND) {
  void* made = nullptr;
  if (check.Result("IID_IDirectDraw7", DirectDrawCreateEx(nullptr, &made, IID_IDirectDraw7, nullptr), DD_OK))
    static_cast<IDirectDraw7*>(made)->Release();
  made = nullptr;
  const HRESULT older = DirectDrawCreateEx(nullptr, &made, IID_IDirectDraw, nullptr);
  check.Result("IID_IDirectDraw", older, DDERR_INVALIDPARAMS);
  if (older == DD_OK && made != nullptr) static_cast<IUnknown*>(made)->Release();
}

void CooperativeLevels(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  check.Result("no flags", scene.directDraw->SetCooperativeLevel(window, 0), DDERR_INVALIDPARAMS);
  check.Result("exclusive without full screen", scene.directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE),
               DDERR_INVALIDPARAMS);
  check.Result("normal again", scene.directDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
}

void CapsAndMemory(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  check.Result("GetCaps(null, null)", scene.directDraw->GetCaps(nullptr, nullptr), DDERR_INVALIDPARAMS);
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  check.Result("GetCaps", scene.directDraw->GetCaps(&caps, nullptr), DD_OK);
  check.True("DDCAPS_3D", (caps.dwCaps & DDCAPS_3D) != 0);
  DDSCAPS2 textureCaps{};
  textureCaps.dwCaps = DDSCAPS_TEXTURE;
  DWORD total = 0, free = 0;
  check.Result("GetAvailableVidMem", scene.directDraw->GetAvailableVidMem(&textureCaps, &total, &free), DD_OK);
  check.True("free memory within the total", free <= total && total > 0);
}

struct ModeSearch {
  DWORD width, height, bits;
  int reported = 0;
  bool found = false;
};

HRESULT WINAPI CountMode(LPDDSURFACEDESC2 desc, LPVOID context) {
  auto* search = static_cast<ModeSearch*>(context);
  ++search->reported;
  if (desc->dwWidth == search->width && desc->dwHeight == search->height &&
      desc->ddpfPixelFormat.dwRGBBitCount == search->bits)
    search->found = true;
  return DDENUMRET_OK;
}

void DisplayModes(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  check.Result("GetDisplayMode(null)", scene.directDraw->GetDisplayMode(nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof mode;
  if (!check.Result("GetDisplayMode", scene.directDraw->GetDisplayMode(&mode), DD_OK)) return;
  const DWORD needed = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  check.Equal("mode flags", mode.dwFlags & needed, needed);
  check.True("pitch holds a row", mode.lPitch >= static_cast<LONG>(mode.dwWidth * mode.ddpfPixelFormat.dwRGBBitCount / 8));
  ModeSearch search{mode.dwWidth, mode.dwHeight, mode.ddpfPixelFormat.dwRGBBitCount};
  check.Result("EnumDisplayModes", scene.directDraw->EnumDisplayModes(0, nullptr, &search, CountMode), DD_OK);
  check.True("the current mode is enumerated", search.found);
  check.Result("EnumDisplayModes(null callback)", scene.directDraw->EnumDisplayModes(0, nullptr, &search, nullptr),
               DDERR_INVALIDPARAMS);
}

void QueryInterfaces(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  void* object = nullptr;
  if (check.Result("IID_IDirectDraw", scene.directDraw->QueryInterface(IID_IDirectDraw, &object), S_OK))
    static_cast<IUnknown*>(object)->Release();
  object = reinterpret_cast<void*>(1);
  check.Result("IID_IDirect3DDevice7", scene.directDraw->QueryInterface(IID_IDirect3DDevice7, &object),
               E_NOINTERFACE);
  check.True("refused interface is null", object == nullptr);
}

void ClipperWindow(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawClipper* clipper = nullptr;
  if (!check.Result("CreateClipper", scene.directDraw->CreateClipper(0, &clipper, nullptr), DD_OK)) return;
  scene.Keep(clipper);
  HWND got = nullptr;
  check.Result("SetHWnd", clipper->SetHWnd(0, window), DD_OK);
  check.Result("GetHWnd", clipper->GetHWnd(&got), DD_OK);
  check.True("the window", got == window);
  IDirectDrawSurface7* primary = nullptr;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (!check.Result("CreateSurface(primary)", scene.directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK)) return;
  scene.Keep(primary);
  check.Result("SetClipper", primary->SetClipper(clipper), DD_OK);
  IDirectDrawClipper* attached = nullptr;
  if (check.Result("GetClipper", primary->GetClipper(&attached), DD_OK)) {
    check.True("the same clipper", attached == clipper);
    attached->Release();
  }
}

void PaletteEntries(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) entries[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  IDirectDrawPalette* palette = nullptr;
  check.Result("no flags", scene.directDraw->CreatePalette(0, entries, &palette, nullptr), DDERR_INVALIDPARAMS);
  if (!check.Result("CreatePalette", scene.directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries,
                                                                   &palette, nullptr),
                    DD_OK))
    return;
  scene.Keep(palette);
  PALETTEENTRY read[4]{};
  check.Result("GetEntries", palette->GetEntries(0, 100, 4, read), DD_OK);
  check.True("entries kept", std::memcmp(read, entries + 100, sizeof read) == 0);
  PALETTEENTRY changed{1, 2, 3, 0};
  check.Result("SetEntries", palette->SetEntries(0, 7, 1, &changed), DD_OK);
  check.Result("GetEntries", palette->GetEntries(0, 7, 1, read), DD_OK);
  check.True("entry changed", read[0].peRed == 1 && read[0].peGreen == 2 && read[0].peBlue == 3);
  DWORD caps = 0;
  check.Result("GetCaps", palette->GetCaps(&caps), DD_OK);
  check.True("DDPCAPS_8BIT", (caps & DDPCAPS_8BIT) != 0);
  IDirectDrawSurface7* rgb = scene.MakeSurface(kSystemPlain, 0, 8, 8, Xrgb8888());
  if (rgb != nullptr)
    check.Result("SetPalette on an RGB surface", rgb->SetPalette(palette), DDERR_INVALIDPIXELFORMAT);
}

void PaletteIndexedSurface(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  DDPIXELFORMAT indexed{};
  indexed.dwSize = sizeof indexed;
  indexed.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  indexed.dwRGBBitCount = 8;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 8, 8, indexed);
  if (surface == nullptr) return;
  IDirectDrawPalette* attached = nullptr;
  check.Result("GetPalette before", surface->GetPalette(&attached), DDERR_NOPALETTEATTACHED);
  PALETTEENTRY entries[256]{};
  IDirectDrawPalette* palette = nullptr;
  if (!check.Result("CreatePalette",
                    scene.directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK))
    return;
  scene.Keep(palette);
  check.Result("SetPalette", surface->SetPalette(palette), DD_OK);
  if (check.Result("GetPalette", surface->GetPalette(&attached), DD_OK)) {
    check.True("the palette", attached == palette);
    attached->Release();
  }
  check.Result("SetPalette(null) detaches", surface->SetPalette(nullptr), DD_OK);
  check.Result("GetPalette after", surface->GetPalette(&attached), DDERR_NOPALETTEATTACHED);
}

void ExclusiveModeAndFlips(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof mode;
  scene.directDraw->GetDisplayMode(&mode);
  check.Result("SetDisplayMode without exclusive mode",
               scene.directDraw->SetDisplayMode(mode.dwWidth, mode.dwHeight, 32, 0, 0), DD_OK);
  if (!check.Result("exclusive full screen",
                    scene.directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK))
    return;
  check.Result("SetDisplayMode", scene.directDraw->SetDisplayMode(mode.dwWidth, mode.dwHeight, 32, 0, 0), DD_OK);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  IDirectDrawSurface7* front = nullptr;
  if (check.Result("CreateSurface(flip chain)", scene.directDraw->CreateSurface(&desc, &front, nullptr), DD_OK)) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* back = nullptr;
    if (check.Result("GetAttachedSurface(back buffer)", front->GetAttachedSurface(&caps, &back), DD_OK)) {
      DDBLTFX fx{};
      fx.dwSize = sizeof fx;
      fx.dwFillColor = 0x00336699;
      back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
      check.Result("Flip", front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
      check.Colour("the front shows what the back held", ReadPixel32(front, 5, 5), 0x336699, 0);
      back->Release();
    }
    front->Release();
  }
  check.Result("RestoreDisplayMode", scene.directDraw->RestoreDisplayMode(), DD_OK);
  check.Result("normal again", scene.directDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
}

void OffscreenDescription(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 32, 16, Xrgb8888());
  if (surface == nullptr) return;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  if (!check.Result("GetSurfaceDesc", surface->GetSurfaceDesc(&desc), DD_OK)) return;
  check.Equal("width", desc.dwWidth, 32);
  check.Equal("height", desc.dwHeight, 16);
  check.Equal("caps", desc.ddsCaps.dwCaps & kSystemPlain, kSystemPlain);
  check.True("DDSD_PITCH", (desc.dwFlags & DDSD_PITCH) != 0);
  check.True("pitch", desc.lPitch >= 128);
  check.Equal("bits", desc.ddpfPixelFormat.dwRGBBitCount, 32);
  check.Equal("red mask", desc.ddpfPixelFormat.dwRBitMask, 0xFF0000);
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  check.Result("GetPixelFormat", surface->GetPixelFormat(&format), DD_OK);
  check.True("DDPF_RGB", (format.dwFlags & DDPF_RGB) != 0);
  void* directDraw = nullptr;
  if (check.Result("GetDDInterface", surface->GetDDInterface(&directDraw), DD_OK)) {
    check.True("its DirectDraw", directDraw == scene.directDraw);
    static_cast<IUnknown*>(directDraw)->Release();
  }
  check.Result("IsLost", surface->IsLost(), DD_OK);
  check.Result("Restore", surface->Restore(), DD_OK);
  check.Result("Flip", surface->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
}

void CreateSurfaceRefusals(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = nullptr;
  check.Result("null description", scene.directDraw->CreateSurface(nullptr, &surface, nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC2 desc{};
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 8;
  desc.dwHeight = 8;
  desc.ddsCaps.dwCaps = kSystemPlain;
  check.Result("size 0", scene.directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPARAMS);
  desc.dwSize = sizeof desc;
  desc.dwWidth = 0;
  check.Result("width 0", scene.directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPARAMS);
  desc.dwWidth = 8;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
  check.Result("system and video memory", scene.directDraw->CreateSurface(&desc, &surface, nullptr),
               DDERR_INVALIDCAPS);
}

void MipmapChains(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  struct Row {
    DWORD width, height, askedLevels, levels;
  };
  static const Row kRows[] = {{16, 16, 3, 3}, {16, 4, 0, 5}, {1, 1, 0, 1}};
  for (const Row& row : kRows) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (row.askedLevels ? DDSD_MIPMAPCOUNT : 0);
    desc.dwWidth = row.width;
    desc.dwHeight = row.height;
    desc.dwMipMapCount = row.askedLevels;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    desc.ddpfPixelFormat = Rgb565();
    IDirectDrawSurface7* level = nullptr;
    if (!check.Result("CreateSurface(mipmaps)", scene.directDraw->CreateSurface(&desc, &level, nullptr), DD_OK)) continue;
    scene.Keep(level);
    DDSURFACEDESC2 top{};
    top.dwSize = sizeof top;
    level->GetSurfaceDesc(&top);
    check.Equal(Format("%lux%lu levels", row.width, row.height).c_str(), top.dwMipMapCount, row.levels);
    DWORD width = row.width, height = row.height, seen = 1;
    level->AddRef();
    for (;;) {
      DDSCAPS2 caps{};
      caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
      IDirectDrawSurface7* next = nullptr;
      const HRESULT found = level->GetAttachedSurface(&caps, &next);
      level->Release();
      if (found != DD_OK) {
        check.Result("after the last level", found, DDERR_NOTFOUND);
        break;
      }
      level = next;
      ++seen;
      width = width > 1 ? width / 2 : 1;
      height = height > 1 ? height / 2 : 1;
      DDSURFACEDESC2 levelDesc{};
      levelDesc.dwSize = sizeof levelDesc;
      level->GetSurfaceDesc(&levelDesc);
      check.True(Format("level %lu is %lux%lu", seen, width, height).c_str(),
                 levelDesc.dwWidth == width && levelDesc.dwHeight == height);
      check.Equal("level's count", levelDesc.dwMipMapCount, row.levels - seen + 1);
    }
    check.Equal("levels reached", seen, row.levels);
  }
}

void LockWholeAndRects(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 16, 16, Xrgb8888());
  if (surface == nullptr) return;
  DDSURFACEDESC2 whole{};
  whole.dwSize = sizeof whole;
  if (!check.Result("Lock", surface->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK)) return;
  check.True("DDSD_PITCH", (whole.dwFlags & DDSD_PITCH) != 0);
  check.True("memory", whole.lpSurface != nullptr);
  DDSURFACEDESC2 again{};
  again.dwSize = sizeof again;
  check.Result("Lock while locked", surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  check.Result("Unlock", surface->Unlock(nullptr), DD_OK);
  check.Result("Unlock again", surface->Unlock(nullptr), DDERR_NOTLOCKED);
  RECT rect{4, 2, 8, 6};
  DDSURFACEDESC2 part{};
  part.dwSize = sizeof part;
  if (check.Result("Lock(rect)", surface->Lock(&rect, &part, DDLOCK_WAIT, nullptr), DD_OK)) {
    check.True("rect's first pixel",
               part.lpSurface == static_cast<BYTE*>(whole.lpSurface) + 2 * whole.lPitch + 4 * 4);
    check.Result("Unlock(rect)", surface->Unlock(&rect), DD_OK);
  }
  static const RECT kBadRects[] = {{0, 0, 17, 16}, {8, 0, 4, 16}, {0, 8, 16, 4}, {-1, 0, 4, 4}};
  for (const RECT& bad : kBadRects) {
    RECT copy = bad;
    check.Result(Format("Lock({%ld,%ld,%ld,%ld})", bad.left, bad.top, bad.right, bad.bottom).c_str(),
                 surface->Lock(&copy, &part, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  }
  check.Result("Lock(null description)", surface->Lock(nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

void LockFlagsKeepContents(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 8, 8, Xrgb8888());
  if (surface == nullptr || !FillPixels32(surface, {0x00123456, 0x00ABCDEF})) return;
  struct Row {
    const char* name;
    DWORD flags;
  };
  static const Row kRows[] = {{"0", 0},
                              {"DDLOCK_WAIT", DDLOCK_WAIT},
                              {"DDLOCK_READONLY", DDLOCK_READONLY},
                              {"DDLOCK_WRITEONLY", DDLOCK_WRITEONLY},
                              {"DDLOCK_NOSYSLOCK", DDLOCK_NOSYSLOCK},
                              {"DDLOCK_DONOTWAIT", DDLOCK_DONOTWAIT},
                              {"DDLOCK_SURFACEMEMORYPTR", DDLOCK_SURFACEMEMORYPTR}};
  for (const Row& row : kRows) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!check.Result(row.name, surface->Lock(nullptr, &desc, row.flags, nullptr), DD_OK)) continue;
    const uint32_t* pixels = static_cast<const uint32_t*>(desc.lpSurface);
    check.True(Format("%s keeps the pixels", row.name).c_str(),
               (pixels[0] & 0xFFFFFF) == 0x123456 && (pixels[1] & 0xFFFFFF) == 0xABCDEF);
    surface->Unlock(nullptr);
  }
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  if (check.Result("DDLOCK_DISCARDCONTENTS", surface->Lock(nullptr, &desc, DDLOCK_DISCARDCONTENTS, nullptr), DD_OK))
    surface->Unlock(nullptr);
}

void ColourKeys(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 8, 8, Xrgb8888());
  if (surface == nullptr) return;
  DDCOLORKEY key{};
  check.Result("GetColorKey before", surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
  DDCOLORKEY set{0x00FF00FF, 0x00FF00FF};
  check.Result("SetColorKey", surface->SetColorKey(DDCKEY_SRCBLT, &set), DD_OK);
  check.Result("GetColorKey", surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  check.True("the key", key.dwColorSpaceLowValue == 0x00FF00FF && key.dwColorSpaceHighValue == 0x00FF00FF);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  surface->GetSurfaceDesc(&desc);
  check.True("DDSD_CKSRCBLT", (desc.dwFlags & DDSD_CKSRCBLT) != 0);
  check.Equal("described key", desc.ddckCKSrcBlt.dwColorSpaceLowValue, 0x00FF00FF);
  check.Result("SetColorKey(no kind)", surface->SetColorKey(0, &set), DDERR_INVALIDPARAMS);
  check.Result("SetColorKey(null)", surface->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
  check.Result("GetColorKey after removal", surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
}

void DeviceContexts(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 8, 8, Xrgb8888());
  if (surface == nullptr) return;
  HDC dc = nullptr;
  if (!check.Result("GetDC", surface->GetDC(&dc), DD_OK)) return;
  check.True("a DC", dc != nullptr);
  HDC second = nullptr;
  check.Result("GetDC again", surface->GetDC(&second), DDERR_DCALREADYCREATED);
  check.Result("ReleaseDC", surface->ReleaseDC(dc), DD_OK);
}

void DepthAttachment(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* target =
      scene.MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 0, 16, 16, Xrgb8888());
  IDirectDrawSurface7* depth = scene.MakeSurface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 0, 16, 16, Depth16());
  if (target == nullptr || depth == nullptr) return;
  check.Result("AddAttachedSurface", target->AddAttachedSurface(depth), DD_OK);
  check.Result("AddAttachedSurface again", target->AddAttachedSurface(depth), DDERR_SURFACEALREADYATTACHED);
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_ZBUFFER;
  IDirectDrawSurface7* found = nullptr;
  if (check.Result("GetAttachedSurface", target->GetAttachedSurface(&caps, &found), DD_OK)) {
    check.True("the depth buffer", found == depth);
    found->Release();
  }
  check.Result("DeleteAttachedSurface", target->DeleteAttachedSurface(0, depth), DD_OK);
  check.Result("GetAttachedSurface after", target->GetAttachedSurface(&caps, &found), DDERR_NOTFOUND);
  check.Result("DeleteAttachedSurface again", target->DeleteAttachedSurface(0, depth), DDERR_CANNOTDETACHSURFACE);
}

void GammaRamp(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface7* primary = nullptr;
  if (!check.Result("CreateSurface(primary)", scene.directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK)) return;
  scene.Keep(primary);
  void* gamma = nullptr;
  if (!check.Result("QueryInterface(gamma)", primary->QueryInterface(IID_IDirectDrawGammaControl, &gamma), S_OK)) return;
  auto* control = static_cast<IDirectDrawGammaControl*>(gamma);
  DDGAMMARAMP ramp{};
  check.Result("GetGammaRamp", control->GetGammaRamp(0, &ramp), DD_OK);
  check.Result("GetGammaRamp(null)", control->GetGammaRamp(0, nullptr), DDERR_INVALIDPARAMS);
  control->Release();
}

// ---- Blits --------------------------------------------------------------

DDBLTFX Fill(DWORD colour) {
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = colour;
  return fx;
}

void ColourFills(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 16, 16, Xrgb8888());
  if (surface == nullptr) return;
  DDBLTFX fx = Fill(0x00123456);
  check.Result("fill whole", surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  check.Colour("whole (15,15)", ReadPixel32(surface, 15, 15), 0x123456, 0);
  RECT rect{2, 2, 6, 6};
  fx = Fill(0x00ABCDEF);
  check.Result("fill rect", surface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  check.Colour("inside (2,2)", ReadPixel32(surface, 2, 2), 0xABCDEF, 0);
  check.Colour("inside (5,5)", ReadPixel32(surface, 5, 5), 0xABCDEF, 0);
  check.Colour("outside (6,6)", ReadPixel32(surface, 6, 6), 0x123456, 0);
  check.Colour("outside (1,2)", ReadPixel32(surface, 1, 2), 0x123456, 0);
  check.Result("fill without effects", surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr),
               DDERR_INVALIDPARAMS);
  static const RECT kBadRects[] = {{0, 0, 17, 16}, {6, 0, 2, 4}, {-1, 0, 4, 4}};
  for (const RECT& bad : kBadRects) {
    RECT copy = bad;
    check.Result(Format("fill {%ld,%ld,%ld,%ld}", bad.left, bad.top, bad.right, bad.bottom).c_str(),
                 surface->Blt(&copy, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_INVALIDRECT);
  }
  check.Colour("refused fills change nothing", ReadPixel32(surface, 0, 0), 0x123456, 0);
}

void DepthFill(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* depth = scene.MakeSurface(DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, 0, 8, 8, Depth16());
  if (depth == nullptr) return;
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillDepth = 0x1234;
  check.Result("depth fill", depth->Blt(nullptr, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &fx), DD_OK);
  check.Equal("depth (3,3)", ReadPixel16(depth, 3, 3), 0x1234);
}

// A 4x4 source whose pixel (x, y) reads 0x00xxyy10 and whose (1,1) is the
// colour key, and a 16x16 destination filled with 0x00000080.
struct BlitPair {
  IDirectDrawSurface7* source = nullptr;
  IDirectDrawSurface7* dest = nullptr;
};
constexpr uint32_t kKeyColour = 0x00FF00FF;
constexpr uint32_t kDestColour = 0x00000080;
uint32_t SourceColour(DWORD x, DWORD y) { return x == 1 && y == 1 ? kKeyColour : (x << 20) | (y << 12) | 0x10; }

BlitPair MakeBlitPair(Scene& scene, Check& check) {
  BlitPair pair;
  pair.source = scene.MakeSurface(kSystemPlain, 0, 4, 4, Xrgb8888());
  pair.dest = scene.MakeSurface(kSystemPlain, 0, 16, 16, Xrgb8888());
  if (pair.source == nullptr || pair.dest == nullptr) return BlitPair{};
  std::vector<uint32_t> pixels;
  for (DWORD y = 0; y < 4; ++y)
    for (DWORD x = 0; x < 4; ++x) pixels.push_back(SourceColour(x, y));
  FillPixels32(pair.source, pixels);
  DDBLTFX fx = Fill(kDestColour);
  check.Result("destination fill", pair.dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  DDCOLORKEY key{kKeyColour, kKeyColour};
  pair.source->SetColorKey(DDCKEY_SRCBLT, &key);
  return pair;
}

void CopyBlits(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  BlitPair pair = MakeBlitPair(scene, check);
  if (pair.dest == nullptr) return;
  RECT to{0, 0, 2, 2}, from{2, 2, 4, 4};
  check.Result("copy rect", pair.dest->Blt(&to, pair.source, &from, DDBLT_WAIT, nullptr), DD_OK);
  check.Colour("copied (0,0)", ReadPixel32(pair.dest, 0, 0), SourceColour(2, 2), 0);
  check.Colour("copied (1,1)", ReadPixel32(pair.dest, 1, 1), SourceColour(3, 3), 0);
  check.Colour("beside (2,0)", ReadPixel32(pair.dest, 2, 0), kDestColour, 0);
  RECT stretched{8, 8, 16, 16};
  check.Result("stretch", pair.dest->Blt(&stretched, pair.source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  check.Colour("stretched (8,8)", ReadPixel32(pair.dest, 8, 8), SourceColour(0, 0), 0);
  check.Colour("stretched (15,15)", ReadPixel32(pair.dest, 15, 15), SourceColour(3, 3), 0);
  check.Colour("stretched (12,9)", ReadPixel32(pair.dest, 12, 9), SourceColour(2, 0), 0);
  RECT outside{0, 0, 5, 5};
  check.Result("source rect outside", pair.dest->Blt(&to, pair.source, &outside, DDBLT_WAIT, nullptr),
               DDERR_INVALIDRECT);
}

void KeyedBlits(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  BlitPair pair = MakeBlitPair(scene, check);
  if (pair.dest == nullptr) return;
  RECT to{0, 0, 4, 4};
  check.Result("Blt DDBLT_KEYSRC", pair.dest->Blt(&to, pair.source, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
  check.Colour("keyed (1,1) kept", ReadPixel32(pair.dest, 1, 1), kDestColour, 0);
  check.Colour("copied (2,1)", ReadPixel32(pair.dest, 2, 1), SourceColour(2, 1), 0);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.ddckSrcColorkey.dwColorSpaceLowValue = fx.ddckSrcColorkey.dwColorSpaceHighValue = SourceColour(0, 0);
  RECT second{4, 0, 8, 4};
  check.Result("Blt DDBLT_KEYSRCOVERRIDE",
               pair.dest->Blt(&second, pair.source, nullptr, DDBLT_KEYSRCOVERRIDE | DDBLT_WAIT, &fx), DD_OK);
  check.Colour("override key (4,0) kept", ReadPixel32(pair.dest, 4, 0), kDestColour, 0);
  check.Colour("override (5,1) copies the surface's key colour", ReadPixel32(pair.dest, 5, 1), kKeyColour, 0);
  check.Result("BltFast DDBLTFAST_SRCCOLORKEY",
               pair.dest->BltFast(8, 0, pair.source, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  check.Colour("BltFast keyed (9,1) kept", ReadPixel32(pair.dest, 9, 1), kDestColour, 0);
  check.Colour("BltFast (11,3)", ReadPixel32(pair.dest, 11, 3), SourceColour(3, 3), 0);
  check.Result("BltFast DDBLTFAST_NOCOLORKEY",
               pair.dest->BltFast(12, 0, pair.source, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  check.Colour("BltFast unkeyed (13,1)", ReadPixel32(pair.dest, 13, 1), kKeyColour, 0);
  check.Result("BltFast past the edge", pair.dest->BltFast(14, 14, pair.source, nullptr, DDBLTFAST_WAIT),
               DDERR_INVALIDRECT);
}

void ShrinkAndOverlap(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* source = scene.MakeSurface(kSystemPlain, 0, 8, 8, Xrgb8888());
  IDirectDrawSurface7* dest = scene.MakeSurface(kSystemPlain, 0, 8, 8, Xrgb8888());
  if (source == nullptr || dest == nullptr) return;
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 64; ++i) pixels.push_back(i * 0x040404);
  FillPixels32(source, pixels);
  FillPixels32(dest, {0});
  // 8x8 into 4x4: point sampling picks every other pixel, from the first.
  RECT small{0, 0, 4, 4};
  check.Result("shrink", dest->Blt(&small, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  check.Colour("shrunk (1,1) is source (2,2)", ReadPixel32(dest, 1, 1), 18 * 0x040404, 0);
  check.Colour("shrunk (3,0) is source (6,0)", ReadPixel32(dest, 3, 0), 6 * 0x040404, 0);
  // A surface onto itself, overlapping: the copy reads the source as it was.
  RECT from{0, 0, 6, 6}, to{2, 2, 8, 8};
  check.Result("overlapping copy", source->Blt(&to, source, &from, DDBLT_WAIT, nullptr), DD_OK);
  check.Colour("moved (2,2) is old (0,0)", ReadPixel32(source, 2, 2), 0, 0);
  check.Colour("moved (7,7) is old (5,5)", ReadPixel32(source, 7, 7), 45 * 0x040404, 0);
  check.Colour("outside (1,1) unchanged", ReadPixel32(source, 1, 1), 9 * 0x040404, 0);
}

void DefaultPixelFormat(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof mode;
  scene.directDraw->GetDisplayMode(&mode);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 8;
  desc.dwHeight = 8;
  desc.ddsCaps.dwCaps = kSystemPlain;
  IDirectDrawSurface7* surface = nullptr;
  if (!check.Result("CreateSurface without a format", scene.directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK))
    return;
  scene.Keep(surface);
  DDSURFACEDESC2 made{};
  made.dwSize = sizeof made;
  surface->GetSurfaceDesc(&made);
  check.Equal("the display's bits", made.ddpfPixelFormat.dwRGBBitCount, mode.ddpfPixelFormat.dwRGBBitCount);
  check.Equal("the display's red mask", made.ddpfPixelFormat.dwRBitMask, mode.ddpfPixelFormat.dwRBitMask);
  check.True("DDSD_PIXELFORMAT described", (made.dwFlags & DDSD_PIXELFORMAT) != 0);
  IDirectDrawSurface7* sixteen = scene.MakeSurface(kSystemPlain, 0, 8, 8, Rgb565());
  if (sixteen == nullptr) return;
  DDSURFACEDESC2 whole{}, part{};
  whole.dwSize = part.dwSize = sizeof whole;
  if (!check.Result("Lock 16-bit", sixteen->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK)) return;
  const BYTE* base = static_cast<const BYTE*>(whole.lpSurface);
  const LONG pitch = whole.lPitch;
  sixteen->Unlock(nullptr);
  check.True("16-bit pitch holds a row", pitch >= 16);
  RECT rect{3, 5, 6, 7};
  if (check.Result("Lock 16-bit rect", sixteen->Lock(&rect, &part, DDLOCK_WAIT, nullptr), DD_OK)) {
    check.True("16-bit rect's first pixel", part.lpSurface == base + 5 * pitch + 3 * 2);
    sixteen->Unlock(&rect);
  }
}

void SurfaceNullArguments(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 8, 8, Xrgb8888());
  if (surface == nullptr) return;
  check.Result("GetSurfaceDesc(null)", surface->GetSurfaceDesc(nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC2 unsized{};
  check.Result("GetSurfaceDesc(size 0)", surface->GetSurfaceDesc(&unsized), DDERR_INVALIDPARAMS);
  check.Result("GetPixelFormat(null)", surface->GetPixelFormat(nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetCaps(null)", surface->GetCaps(nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetColorKey(null)", surface->GetColorKey(DDCKEY_SRCBLT, nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetDC(null)", surface->GetDC(nullptr), DDERR_INVALIDPARAMS);
}

void SixteenBitFills(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* surface = scene.MakeSurface(kSystemPlain, 0, 8, 8, Rgb565());
  if (surface == nullptr) return;
  DDBLTFX fx = Fill(0xF81F);
  check.Result("fill", surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  check.Equal("16-bit pixel (7,7)", ReadPixel16(surface, 7, 7), 0xF81F);
  RECT rect{2, 2, 4, 4};
  fx = Fill(0x07E0);
  check.Result("fill rect", surface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  check.Equal("inside (3,3)", ReadPixel16(surface, 3, 3), 0x07E0);
  check.Equal("outside (4,4)", ReadPixel16(surface, 4, 4), 0xF81F);
}

void TextureFormats(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  struct Row {
    const char* name;
    DWORD bits, red, green, blue, alpha;
  };
  static const Row kRows[] = {{"R5G6B5", 16, 0xF800, 0x07E0, 0x001F, 0},
                              {"A1R5G5B5", 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
                              {"A4R4G4B4", 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
                              {"A8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
  for (const Row& row : kRows) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB | (row.alpha ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = row.bits;
    format.dwRBitMask = row.red;
    format.dwGBitMask = row.green;
    format.dwBBitMask = row.blue;
    format.dwRGBAlphaBitMask = row.alpha;
    IDirectDrawSurface7* texture = scene.MakeTexture(8, 4, format);
    if (texture == nullptr) {
      check.Fail(Format("%s: not made", row.name));
      continue;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!check.Result(row.name, texture->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK)) continue;
    check.True(Format("%s pitch", row.name).c_str(), desc.lPitch >= static_cast<LONG>(8 * row.bits / 8));
    check.Equal(Format("%s alpha mask", row.name).c_str(), desc.ddpfPixelFormat.dwRGBAlphaBitMask, row.alpha);
    check.Equal(Format("%s green mask", row.name).c_str(), desc.ddpfPixelFormat.dwGBitMask, row.green);
    check.True(Format("%s caps", row.name).c_str(), (desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE) != 0 &&
                                                        (desc.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE) != 0);
    texture->Unlock(nullptr);
  }
}

}  // namespace

void AddDirectDrawCases(std::vector<Case>& cases) {
  cases.insert(cases.end(), {
                                {"ddraw.create_by_interface", CreateByInterface},
                                {"ddraw.cooperative_levels", CooperativeLevels},
                                {"ddraw.caps_and_video_memory", CapsAndMemory},
                                {"ddraw.display_modes", DisplayModes},
                                {"ddraw.query_interface", QueryInterfaces},
                                {"ddraw.clipper_and_primary", ClipperWindow},
                                {"ddraw.palette_entries", PaletteEntries},
                                {"ddraw.palette_indexed_surface", PaletteIndexedSurface},
                                {"ddraw.exclusive_mode_and_flips", ExclusiveModeAndFlips},
                                {"surface.offscreen_description", OffscreenDescription},
                                {"surface.create_refusals", CreateSurfaceRefusals},
                                {"surface.mipmap_chains", MipmapChains},
                                {"surface.lock_whole_and_rects", LockWholeAndRects},
                                {"surface.lock_flags_keep_contents", LockFlagsKeepContents},
                                {"surface.colour_keys", ColourKeys},
                                {"surface.device_contexts", DeviceContexts},
                                {"surface.depth_attachment", DepthAttachment},
                                {"surface.gamma_ramp", GammaRamp},
                                {"blit.colour_fills", ColourFills},
                                {"blit.depth_fill", DepthFill},
                                {"blit.copies_and_stretches", CopyBlits},
                                {"blit.colour_keys", KeyedBlits},
                                {"blit.16_bit_fills", SixteenBitFills},
                                {"surface.null_arguments", SurfaceNullArguments},
                                {"blit.shrink_and_overlap", ShrinkAndOverlap},
                                {"surface.default_format_and_16_bit_locks", DefaultPixelFormat},
                                {"surface.texture_formats", TextureFormats},
                            });
}

}  // namespace conformance

#include "platform/soft/ddraw/ddraw_object.h"

#include "platform/soft/control.h"
#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/core/test_windows.h"
#include "platform/soft/ddraw/clipper.h"
#include "platform/soft/ddraw/palette.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/names/ddraw_names.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

// Reads as width, height and bits per pixel, such as 640x480x16. The refresh rate is left out, so
// two modes that differ only in rate give the same text.
std::string ModeText(const DDSURFACEDESC2& mode) {
  return std::to_string(mode.dwWidth) + "x" + std::to_string(mode.dwHeight) + "x" +
         std::to_string(mode.ddpfPixelFormat.dwRGBBitCount);
}

// A display mode passes the template of EnumDisplayModes when every member
// the template's dwFlags names matches.
bool MatchesTemplate(const DDSURFACEDESC2& mode, const DDSURFACEDESC2* filter) {
  if (filter == nullptr) return true;
  if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != mode.dwWidth) return false;
  if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != mode.dwHeight) return false;
  // Compares depth alone: a 16-bit template with 5-5-5 masks still matches a 5-6-5 mode, because
  // the masks are not looked at.
  if ((filter->dwFlags & DDSD_PIXELFORMAT) &&
      filter->ddpfPixelFormat.dwRGBBitCount != mode.ddpfPixelFormat.dwRGBBitCount)
    return false;
  if ((filter->dwFlags & DDSD_REFRESHRATE) && filter->dwRefreshRate != mode.dwRefreshRate)
    return false;
  return true;
}

// The arguments of a CreateSurface description that say what is made.
void DescribeRequest(Call& call, const DDSURFACEDESC2& desc) {
  if (desc.dwFlags & DDSD_CAPS) {
    call.Arg("caps", [&] { return FlagsText(desc.ddsCaps.dwCaps, SurfaceCapsFlags()); });
    if (desc.ddsCaps.dwCaps2 != 0) call.Arg("caps2", [&] { return FlagsText(desc.ddsCaps.dwCaps2, SurfaceCaps2Flags()); });
  }
  if (desc.dwFlags & DDSD_WIDTH) call.Arg("width", [&] { return Decimal(desc.dwWidth); });
  if (desc.dwFlags & DDSD_HEIGHT) call.Arg("height", [&] { return Decimal(desc.dwHeight); });
  if (desc.dwFlags & DDSD_BACKBUFFERCOUNT) call.Arg("backBuffers", [&] { return Decimal(desc.dwBackBufferCount); });
  if (desc.dwFlags & DDSD_MIPMAPCOUNT) call.Arg("mipLevels", [&] { return Decimal(desc.dwMipMapCount); });
  if (desc.dwFlags & DDSD_PIXELFORMAT) call.Arg("format", [&] { return FormatText(desc.ddpfPixelFormat); });
  if (desc.dwFlags & DDSD_CKSRCBLT)
    call.Arg("colorKey", [&] { return Hex(desc.ddckCKSrcBlt.dwColorSpaceLowValue); });
}

}  // namespace

// The four facets are members of this object, so they share its identity and lifetime. The first
// three names are the ones the facets pass in when they forward a call.
DirectDraw::DirectDraw(int adapterIndex) : ComObject(kKind), adapterIndex_(adapterIndex) {
  RegisterInterface(&original_, "IDirectDraw");
  RegisterInterface(&version4_, "IDirectDraw4");
  RegisterInterface(&version7_, "IDirectDraw7");
  RegisterInterface(&direct3d_, "IDirect3D7");
}

DirectDraw::~DirectDraw() {
  // Leaving the display as it was found, as DirectDraw does for a program
  // that ends without doing so itself.
  if (changedDisplayMode_) ChangeDisplayMode(adapterIndex_, adapter().desktopMode);
  AdapterRuntime& runtime = RuntimeOf(adapterIndex_);
  // Only the holder gives exclusive mode up; another object's hold must stay. Without the reset,
  // exclusiveOwner would point at a destroyed object and later claims would fail with
  // DDERR_EXCLUSIVEMODEALREADYSET.
  if (runtime.exclusiveOwner == this) {
    runtime.exclusive = false;
    runtime.cooperativeWindow = nullptr;
    runtime.exclusiveOwner = nullptr;
  }
}

// IUnknown comes from original_, whichever interface is asked, because COM compares IUnknown
// pointers to tell whether two interfaces are the same object. An unlisted IID gives null.
IUnknown* DirectDraw::InterfaceFor(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDirectDraw) return &original_;
  if (iid == IID_IDirectDraw4) return &version4_;
  if (iid == IID_IDirectDraw7) return &version7_;
  if (iid == IID_IDirect3D7) return &direct3d_;
  return nullptr;
}

HRESULT DirectDraw::GetCaps(std::string_view interfaceName, LPDDCAPS driverCaps,
                            LPDDCAPS emulationCaps) {
  Call call(interfaceName, id(), "GetCaps");
  call.Arg("driverCaps", [&] { return SizedText(driverCaps); }).Arg("emulationCaps", [&] { return SizedText(emulationCaps); });
  SOFT_RETURN_IF_FAULTED(call);
  if (driverCaps == nullptr && emulationCaps == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if ((driverCaps != nullptr && driverCaps->dwSize != sizeof(DDCAPS)) ||
      (emulationCaps != nullptr && emulationCaps->dwSize != sizeof(DDCAPS)))
    return call.Return(DDERR_INVALIDPARAMS);

  const AdapterSpec& spec = adapter();
  if (driverCaps != nullptr) {
    *driverCaps = DDCAPS{};
    driverCaps->dwSize = sizeof(DDCAPS);
    driverCaps->dwCaps = spec.caps;
    driverCaps->dwCaps2 = spec.caps2;
    driverCaps->dwVidMemTotal = spec.memory.localTotal;
    driverCaps->dwVidMemFree = spec.memory.localFree;
  }
  // The emulation layer claims nothing of its own.
  if (emulationCaps != nullptr) {
    *emulationCaps = DDCAPS{};
    emulationCaps->dwSize = sizeof(DDCAPS);
  }
  return call.Return(DD_OK);
}

HRESULT DirectDraw::GetDisplayMode(std::string_view interfaceName, LPDDSURFACEDESC2 desc) {
  Call call(interfaceName, id(), "GetDisplayMode");
  call.Arg("desc", [&] { return SizedText(desc); });
  SOFT_RETURN_IF_FAULTED(call);
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2))
    return call.Return(DDERR_INVALIDPARAMS);
  *desc = RuntimeOf(adapterIndex_).displayMode;
  desc->dwSize = sizeof(DDSURFACEDESC2);
  call.Arg("mode", [&] { return ModeText(*desc); });
  return call.Return(DD_OK);
}

HRESULT DirectDraw::EnumDisplayModes(std::string_view interfaceName, DWORD flags,
                                     LPDDSURFACEDESC2 filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK2 callback) {
  Call call(interfaceName, id(), "EnumDisplayModes");
  call.Arg("flags", [&] { return FlagsText(flags, EnumDisplayModesFlags()); }).Arg("template", [&] { return SizedText(filter); });
  SOFT_RETURN_IF_FAULTED(call);
  if (callback == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (filter != nullptr && filter->dwSize != sizeof(DDSURFACEDESC2))
    return call.Return(DDERR_INVALIDPARAMS);

  int reported = 0;
  for (const DDSURFACEDESC2& mode : adapter().displayModes) {
    if (!MatchesTemplate(mode, filter)) continue;
    // Each callback gets its own copy: what it writes stays with it.
    DDSURFACEDESC2 offered = mode;
    ++reported;
    if (callback(&offered, context) == DDENUMRET_CANCEL) break;
  }
  call.Arg("reported", [&] { return Decimal(reported); });
  return call.Return(DD_OK);
}

HRESULT DirectDraw::GetAvailableVidMem(std::string_view interfaceName, LPDDSCAPS2 caps,
                                       LPDWORD total, LPDWORD free) {
  Call call(interfaceName, id(), "GetAvailableVidMem");
  call.Arg("caps", [&] { return caps == nullptr ? "null" : FlagsText(caps->dwCaps, SurfaceCapsFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (caps == nullptr || (total == nullptr && free == nullptr))
    return call.Return(DDERR_INVALIDPARAMS);
  if (caps->dwCaps & DDSCAPS_SYSTEMMEMORY) return call.Return(DDERR_INVALIDCAPS);

  // Textures live in their own pool; every other kind of surface in local
  // video memory.
  const VideoMemory& memory = adapter().memory;
  bool texture = (caps->dwCaps & DDSCAPS_TEXTURE) != 0;
  DWORD totalBytes = texture ? memory.textureTotal : memory.localTotal;
  DWORD freeBytes = FreeVideoMemory(adapterIndex_, texture);
  if (total != nullptr) *total = totalBytes;
  if (free != nullptr) *free = freeBytes;
  call.Arg("total", [&] { return Decimal(totalBytes); }).Arg("free", [&] { return Decimal(freeBytes); });
  return call.Return(DD_OK);
}

HRESULT DirectDraw::SetCooperativeLevel(std::string_view interfaceName, HWND window, DWORD flags) {
  Call call(interfaceName, id(), "SetCooperativeLevel");
  call.Arg("window", [&] { return WindowText(window); }).Arg("flags", [&] { return FlagsText(flags, CooperativeLevelFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  // Separate focus and device windows are not modelled by this platform.
  if (flags & (DDSCL_SETFOCUSWINDOW | DDSCL_SETDEVICEWINDOW | DDSCL_CREATEDEVICEWINDOW))
    return call.Return(DDERR_UNSUPPORTED);
  const bool normal = (flags & DDSCL_NORMAL) != 0;
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  if (normal == exclusive || exclusive != fullScreen) return call.Return(DDERR_INVALIDPARAMS);
  if ((flags & DDSCL_ALLOWMODEX) && !exclusive) return call.Return(DDERR_INVALIDPARAMS);
  if (window != nullptr && FindTestWindow(window) == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (exclusive && window == nullptr) return call.Return(DDERR_INVALIDPARAMS);

  AdapterRuntime& runtime = RuntimeOf(adapterIndex_);
  if (exclusive) {
    if (runtime.exclusiveOwner != nullptr && runtime.exclusiveOwner != this)
      return call.Return(DDERR_EXCLUSIVEMODEALREADYSET);
    // Taking the display from other programs loses their surfaces.
    if (runtime.exclusiveOwner != this)
      for (Surface* surface : Surface::LiveSurfaces())
        if (surface->adapterIndex() == adapterIndex_ && &surface->directDraw() != this) surface->Lose();
    runtime.exclusive = true;
    runtime.cooperativeWindow = window;
    runtime.exclusiveOwner = this;
  } else if (runtime.exclusiveOwner == this) {
    runtime.exclusive = false;
    runtime.cooperativeWindow = nullptr;
    runtime.exclusiveOwner = nullptr;
  }
  cooperativeLevelSet_ = true;
  return call.Return(DD_OK);
}

HRESULT DirectDraw::SetDisplayMode(std::string_view interfaceName, DWORD width, DWORD height, DWORD bpp,
                                   DWORD refreshRate, DWORD flags) {
  Call call(interfaceName, id(), "SetDisplayMode");
  call.Arg("width", [&] { return Decimal(width); })
      .Arg("height", [&] { return Decimal(height); })
      .Arg("bpp", [&] { return Decimal(bpp); })
      .Arg("refresh", [&] { return Decimal(refreshRate); })
      .Arg("flags", [&] { return FlagsText(flags, SetDisplayModeFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if ((flags & ~DWORD{DDSDM_STANDARDVGAMODE}) != 0) return call.Return(DDERR_INVALIDPARAMS);
  // As on Windows, any object may set the mode while none holds exclusive
  // mode; strict mode (control.h) asks for this object's exclusive mode.
  const AdapterRuntime& runtime = RuntimeOf(adapterIndex_);
  const bool heldElsewhere = runtime.exclusiveOwner != nullptr && runtime.exclusiveOwner != this;
  if (heldElsewhere || (StrictMode() && !exclusive())) return call.Return(DDERR_NOEXCLUSIVEMODE);
  // The adapter lists no standard VGA modes.
  if (flags & DDSDM_STANDARDVGAMODE) return call.Return(DDERR_INVALIDMODE);
  for (const DDSURFACEDESC2& mode : adapter().displayModes) {
    if (mode.dwWidth != width || mode.dwHeight != height || mode.ddpfPixelFormat.dwRGBBitCount != bpp) continue;
    if (refreshRate != 0 && mode.dwRefreshRate != refreshRate) continue;
    ChangeDisplayMode(adapterIndex_, mode);
    changedDisplayMode_ = true;
    return call.Return(DD_OK);
  }
  return call.Return(DDERR_INVALIDMODE);
}

HRESULT DirectDraw::RestoreDisplayMode(std::string_view interfaceName) {
  Call call(interfaceName, id(), "RestoreDisplayMode");
  SOFT_RETURN_IF_FAULTED(call);
  const AdapterRuntime& runtime = RuntimeOf(adapterIndex_);
  // With no exclusive holder the call is allowed, so an object that set a mode and then went back
  // to the normal level can still undo it.
  if (runtime.exclusiveOwner != nullptr && runtime.exclusiveOwner != this)
    return call.Return(DDERR_NOEXCLUSIVEMODE);
  // Only a mode this object set is taken back.
  if (changedDisplayMode_) {
    ChangeDisplayMode(adapterIndex_, adapter().desktopMode);
    // Without this the destructor would change the mode again, perhaps over one that another
    // object has set since.
    changedDisplayMode_ = false;
  }
  return call.Return(DD_OK);
}

HRESULT DirectDraw::CreateSurface(std::string_view interfaceName, LPDDSURFACEDESC2 desc,
                                  LPDIRECTDRAWSURFACE7* surface, IUnknown* outer) {
  Call call(interfaceName, id(), "CreateSurface");
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2))
    call.Arg("desc", [&] { return SizedText(desc); });
  else
    DescribeRequest(call, *desc);
  if (surface != nullptr) *surface = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2) || surface == nullptr)
    return call.Return(DDERR_INVALIDPARAMS);
  if (outer != nullptr) return call.Return(CLASS_E_NOAGGREGATION);
  Surface* made = nullptr;
  if (HRESULT refused = Surface::Create(*this, *desc, &made); FAILED(refused)) return call.Return(refused);
  *surface = made->version7();
  call.Arg("surface", [&] { return ObjectText(*surface); });
  return call.Return(DD_OK);
}

HRESULT DirectDraw::CreateClipper(std::string_view interfaceName, DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                  IUnknown* outer) {
  Call call(interfaceName, id(), "CreateClipper");
  call.Arg("flags", [&] { return FlagsText(flags, FlagTable{}); });
  if (clipper != nullptr) *clipper = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (flags != 0 || clipper == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (outer != nullptr) return call.Return(CLASS_E_NOAGGREGATION);
  Clipper* made = nullptr;
  if (!TryAllocating([&] { made = new Clipper; })) return call.Return(DDERR_OUTOFMEMORY);
  *clipper = made->asInterface();
  call.Arg("clipper", [&] { return ObjectText(*clipper); });
  return call.Return(DD_OK);
}

HRESULT DirectDraw::CreatePalette(std::string_view interfaceName, DWORD flags, LPPALETTEENTRY entries,
                                  LPDIRECTDRAWPALETTE* palette, IUnknown* outer) {
  Call call(interfaceName, id(), "CreatePalette");
  call.Arg("flags", [&] { return FlagsText(flags, PaletteCapsFlags()); });
  if (palette != nullptr) *palette = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (palette == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (outer != nullptr) return call.Return(CLASS_E_NOAGGREGATION);
  if (!cooperativeLevelSet_) return call.Return(DDERR_NOCOOPERATIVELEVELSET);
  Palette* made = nullptr;
  if (HRESULT refused = Palette::Create(*this, flags, entries, &made); FAILED(refused))
    return call.Return(refused);
  *palette = made->asInterface();
  call.Arg("palette", [&] { return ObjectText(*palette); });
  return call.Return(DD_OK);
}

}  // namespace soft

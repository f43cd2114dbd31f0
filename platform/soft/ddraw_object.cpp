/*
 * Answers a DirectDraw object's questions about its adapter: capabilities, current display mode,
 * list of modes and video memory. The four query methods run alike: open a Call under the
 * interface name passed in, record the arguments, return early on a fault, check the arguments,
 * and only then write to the caller's memory. The answers come from the adapter's fixed
 * description, except the current mode, which is read from the state that changes at run time. The
 * constructor and InterfaceFor deal with the same four interface members, so an added interface
 * has to appear in both.
 */
#include "platform/soft/ddraw_object.h"

#include "platform/soft/call.h"
#include "platform/soft/readable.h"

namespace soft {
namespace {

// Width, height and bits per pixel, so a 16-bit mode of 640 by 480 reads "640x480x16".
std::string ModeText(const DDSURFACEDESC2& mode) {
  return std::to_string(mode.dwWidth) + "x" + std::to_string(mode.dwHeight) + "x" +
         std::to_string(mode.ddpfPixelFormat.dwRGBBitCount);
}

// A display mode passes the template of EnumDisplayModes when every member
// the template's dwFlags names matches.
bool MatchesTemplate(const DDSURFACEDESC2& mode, const DDSURFACEDESC2* filter) {
  // No template means no restriction. A template whose dwFlags names none of the four members
  // below passes every mode too, since each test is skipped.
  if (filter == nullptr) return true;
  if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != mode.dwWidth) return false;
  if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != mode.dwHeight) return false;
  // Of the pixel format only the bit count is compared. A template naming width 640, height 480
  // and 16 bits rejects 640x480x32 here, but would pass it without DDSD_PIXELFORMAT.
  if ((filter->dwFlags & DDSD_PIXELFORMAT) &&
      filter->ddpfPixelFormat.dwRGBBitCount != mode.ddpfPixelFormat.dwRGBBitCount)
    return false;
  if ((filter->dwFlags & DDSD_REFRESHRATE) && filter->dwRefreshRate != mode.dwRefreshRate)
    return false;
  return true;
}

}  // namespace

DirectDraw::DirectDraw(int adapterIndex) : ComObject(kKind), adapterIndex_(adapterIndex) {
  RegisterInterface(&original_, "IDirectDraw");
  RegisterInterface(&version4_, "IDirectDraw4");
  RegisterInterface(&version7_, "IDirectDraw7");
  RegisterInterface(&direct3d_, "IDirect3D7");
}

IUnknown* DirectDraw::InterfaceFor(REFIID iid) {
  // COM identifies an object by its IUnknown pointer, so that request has to give the same pointer
  // each time; here it shares the one for IDirectDraw.
  if (iid == IID_IUnknown || iid == IID_IDirectDraw) return &original_;
  if (iid == IID_IDirectDraw4) return &version4_;
  if (iid == IID_IDirectDraw7) return &version7_;
  if (iid == IID_IDirect3D7) return &direct3d_;
  // Null tells the caller that the object has no such interface. IID_IDirectDraw2, for one, ends
  // up here.
  return nullptr;
}

HRESULT DirectDraw::GetCaps(std::string_view interfaceName, LPDDCAPS driverCaps,
                            LPDDCAPS emulationCaps) {
  Call call(interfaceName, id(), "GetCaps");
  call.Arg("driverCaps", SizedText(driverCaps)).Arg("emulationCaps", SizedText(emulationCaps));
  if (call.Faulted()) return call.ReturnFault();
  if (driverCaps == nullptr && emulationCaps == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  // The sizes must match exactly because a whole DDCAPS is written below, which would overrun a
  // smaller structure. Both are checked before either is filled, so a bad size in one leaves the
  // other untouched.
  if ((driverCaps != nullptr && driverCaps->dwSize != sizeof(DDCAPS)) ||
      (emulationCaps != nullptr && emulationCaps->dwSize != sizeof(DDCAPS)))
    return call.Return(DDERR_INVALIDPARAMS);

  const AdapterSpec& spec = adapter();
  if (driverCaps != nullptr) {
    *driverCaps = DDCAPS{};
    // Clearing the structure also cleared dwSize, so it is put back. Members not set here read
    // zero.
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
  call.Arg("desc", SizedText(desc));
  if (call.Faulted()) return call.ReturnFault();
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2))
    return call.Return(DDERR_INVALIDPARAMS);
  *desc = RuntimeOf(adapterIndex_).displayMode;
  // The copy has just replaced the caller's dwSize with the stored one, so it is set again
  // whatever the stored mode holds.
  desc->dwSize = sizeof(DDSURFACEDESC2);
  call.Arg("mode", ModeText(*desc));
  return call.Return(DD_OK);
}

HRESULT DirectDraw::EnumDisplayModes(std::string_view interfaceName, DWORD flags,
                                     LPDDSURFACEDESC2 filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK2 callback) {
  Call call(interfaceName, id(), "EnumDisplayModes");
  call.Arg("flags", FlagsText(flags, EnumDisplayModesFlags())).Arg("template", SizedText(filter));
  if (call.Faulted()) return call.ReturnFault();
  if (callback == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (filter != nullptr && filter->dwSize != sizeof(DDSURFACEDESC2))
    return call.Return(DDERR_INVALIDPARAMS);

  int reported = 0;
  for (const DDSURFACEDESC2& mode : adapter().displayModes) {
    if (!MatchesTemplate(mode, filter)) continue;
    // Each callback gets its own copy: what it writes stays with it.
    DDSURFACEDESC2 offered = mode;
    // Counted before the call, so the mode on which the callback cancels is included: cancelling
    // on the second of three matches traces reported=2. Cancelling is not an error, and the result
    // is still DD_OK.
    ++reported;
    if (callback(&offered, context) == DDENUMRET_CANCEL) break;
  }
  call.Arg("reported", Decimal(reported));
  return call.Return(DD_OK);
}

HRESULT DirectDraw::GetAvailableVidMem(std::string_view interfaceName, LPDDSCAPS2 caps,
                                       LPDWORD total, LPDWORD free) {
  Call call(interfaceName, id(), "GetAvailableVidMem");
  call.Arg("caps", caps == nullptr ? "null" : FlagsText(caps->dwCaps, SurfaceCapsFlags()));
  if (call.Faulted()) return call.ReturnFault();
  // Either output may be null, but not both, as there would be nothing to answer.
  if (caps == nullptr || (total == nullptr && free == nullptr))
    return call.Return(DDERR_INVALIDPARAMS);
  // This comes before the pool is chosen, so a texture asked for in system memory is refused and
  // not given the figures of the texture pool.
  if (caps->dwCaps & DDSCAPS_SYSTEMMEMORY) return call.Return(DDERR_INVALIDCAPS);

  // Textures live in their own pool; every other kind of surface in local
  // video memory.
  const VideoMemory& memory = adapter().memory;
  bool texture = (caps->dwCaps & DDSCAPS_TEXTURE) != 0;
  DWORD totalBytes = texture ? memory.textureTotal : memory.localTotal;
  DWORD freeBytes = texture ? memory.textureFree : memory.localFree;
  if (total != nullptr) *total = totalBytes;
  if (free != nullptr) *free = freeBytes;
  call.Arg("total", Decimal(totalBytes)).Arg("free", Decimal(freeBytes));
  return call.Return(DD_OK);
}

}  // namespace soft

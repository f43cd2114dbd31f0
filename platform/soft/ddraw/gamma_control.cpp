#include "platform/soft/ddraw/gamma_control.h"

#include "diagnostics/names/ddraw_names.h"
#include "diagnostics/names/readable.h"
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/ddraw/surface.h"

namespace soft {

// Multiplying by 257 repeats the byte in both halves of the word: 128 (0x80) gives 0x8080 and 255
// gives 0xFFFF.
GammaControl::GammaControl(Surface& owner) : owner_(owner) {
  // The identity: entry i of 256 spans the 16-bit range evenly.
  for (int i = 0; i < 256; ++i) ramp_.red[i] = ramp_.green[i] = ramp_.blue[i] = static_cast<WORD>(i * 257);
}

HRESULT GammaControl::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kInterfaceName, iid, object);
}

ULONG GammaControl::AddRef() { return owner_.AddRef(kInterfaceName); }

ULONG GammaControl::Release() { return owner_.Release(kInterfaceName); }

HRESULT GammaControl::GetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) {
  Call call(kInterfaceName, owner_.id(), "GetGammaRamp");
  call.Arg("flags", [&] { return FlagsText(flags, GammaRampFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (flags != 0 || ramp == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *ramp = ramp_;
  return call.Return(DD_OK);
}

HRESULT GammaControl::SetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) {
  Call call(kInterfaceName, owner_.id(), "SetGammaRamp");
  call.Arg("flags", [&] { return FlagsText(flags, GammaRampFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if ((flags & ~DWORD{DDSGR_CALIBRATE}) != 0 || ramp == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if ((owner_.directDraw().adapter().caps2 & DDCAPS2_PRIMARYGAMMA) == 0)
    return call.Return(DDERR_UNSUPPORTED);
  ramp_ = *ramp;
  return call.Return(DD_OK);
}

}  // namespace soft

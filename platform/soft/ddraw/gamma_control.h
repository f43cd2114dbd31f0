// IDirectDrawGammaControl of a primary surface: the display's gamma ramp.
// It is an interface of the surface and shares its reference count; the
// ramp starts as the identity and passes through unchanged both ways.
#pragma once

#include "platform/platform.h"

namespace soft {

class Surface;

class GammaControl final : public IDirectDrawGammaControl {
 public:
  static constexpr const char* kInterfaceName = "IDirectDrawGammaControl";

  explicit GammaControl(Surface& owner);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) override;
  HRESULT STDMETHODCALLTYPE SetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) override;

  const DDGAMMARAMP& ramp() const { return ramp_; }

 private:
  Surface& owner_;
  DDGAMMARAMP ramp_;
};

}  // namespace soft

// The display's gamma ramp, in full screen only.
#include "device/d3d_device.h"
#include "diagnostics/platform_calls.h"

bool CGFXD3DDevice::DriverHasCaps2(DWORD bit) {
  if (!display.m_fullScreen || display.m_directDraw == nullptr) return false;
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  return CallSucceeded(display.m_directDraw->GetCaps(&caps, nullptr), "IDirectDraw7::GetCaps") &&
         (caps.dwCaps2 & bit) != 0;
}

// False in a window whatever the hardware can do, since the shared query refuses first.
bool CGFXD3DDevice::IsGammaSupported() { return DriverHasCaps2(DDCAPS2_PRIMARYGAMMA); }

bool CGFXD3DDevice::IsGammaCalibrationSupported() { return DriverHasCaps2(DDCAPS2_CANCALIBRATEGAMMA); }

bool CGFXD3DDevice::SetGammaRamp(const DDGAMMARAMP* ramp, bool calibrate) {
  if (!IsGammaSupported() || gamma.m_gammaControl == nullptr || ramp == nullptr) return false;
  const DWORD flags = calibrate && IsGammaCalibrationSupported() ? DDSGR_CALIBRATE : 0;
  return CallSucceeded(gamma.m_gammaControl->SetGammaRamp(flags, const_cast<DDGAMMARAMP*>(ramp)),
                       "IDirectDrawGammaControl::SetGammaRamp");
}

bool CGFXD3DDevice::GetGammaRamp(DDGAMMARAMP* out) {
  if (!IsGammaSupported() || gamma.m_gammaControl == nullptr || out == nullptr) return false;
  return CallSucceeded(gamma.m_gammaControl->GetGammaRamp(0, out), "IDirectDrawGammaControl::GetGammaRamp");
}

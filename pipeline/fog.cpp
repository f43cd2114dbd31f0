// Linear table fog: the switch and the parameters, cached like the other
// render states and sent only when they change. While fog is off the
// parameters are ignored entirely.
#include <bit>

#include "device/d3d_device.h"
#include "pipeline/state_mappings.h"

namespace {

constexpr FogParameters kInitialFog{1.0f, 100.0f, 0.0f, 0.0f, 0.0f};

DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }

}  // namespace

bool CGFXD3DDevice::IsFogEnabled() { return fog.m_fogEnabled != 0; }

// Switching on leaves the parameter cache at its initial values without
// sending them; switching off sends the saved parameters that differ from
// those, and keeps them.
bool CGFXD3DDevice::SetFogEnabled(uint8_t enabled) {
  if (enabled == static_cast<uint8_t>(IsFogEnabled())) return true;
  if (!IsFogSupported()) return true;
  if (display.m_d3dDevice == nullptr || FAILED(display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, enabled)))
    return false;
  FogParameters saved{};
  GetFogParameters(&saved);
  fog.m_fogParameters = kInitialFog;
  SetFogParameters(&saved);
  fog.m_fogEnabled = enabled;
  return true;
}

bool CGFXD3DDevice::IsFogSupported() {
  const DeviceRecord* chosen = ChosenDevice();
  return chosen != nullptr && (chosen->caps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0;
}

// Floating-point comparisons: 0.0 equals -0.0 and a NaN differs from
// everything. A failed state suppresses the later ones of the same call;
// the parameters are stored whatever happened.
bool CGFXD3DDevice::SetFogParameters(const FogParameters* parameters) {
  if (!IsFogEnabled() || parameters == nullptr || display.m_d3dDevice == nullptr) return true;
  FogParameters current{};
  GetFogParameters(&current);
  const FogParameters& p = *parameters;
  StepSequence steps;
  steps.Run([&] { return display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR); });
  if (!(p.start == current.start))
    steps.Run([&] { return display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatBits(p.start)); });
  if (!(p.end == current.end))
    steps.Run([&] { return display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_FOGEND, FloatBits(p.end)); });
  if (!(p.red == current.red && p.green == current.green && p.blue == current.blue) && steps.ok())
    display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_FOGCOLOR, PackColor(p.red, p.green, p.blue));
  fog.m_fogParameters = p;
  return true;
}

FogParameters* CGFXD3DDevice::GetFogParameters(FogParameters* out) {
  if (out != nullptr) *out = fog.m_fogParameters;
  return out;
}

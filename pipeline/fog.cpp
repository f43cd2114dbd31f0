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

// Switching on puts the parameter cache back to its initial values, and the
// device with it: each value the device held that differs from those is
// sent, so that a later update that leaves a value at its initial one is in
// force too. Switching off sends the saved parameters that differ from the
// initial ones, and keeps them.
bool CGFXD3DDevice::SetFogEnabled(uint8_t enabled) {
  if (enabled == static_cast<uint8_t>(IsFogEnabled())) return true;
  if (!IsFogSupported()) return true;
  if (FAILED(SendRenderState(D3DRENDERSTATE_FOGENABLE, enabled))) return false;
  FogParameters saved{};
  GetFogParameters(&saved);
  fog.m_fogParameters = kInitialFog;
  if (!IsFogEnabled()) SendChangedFogParameters(saved, kInitialFog);
  SetFogParameters(&saved);
  fog.m_fogEnabled = enabled;
  return true;
}

// The start, end and colour of wanted that differ from held, in that order;
// a failure suppresses the rest.
void CGFXD3DDevice::SendChangedFogParameters(const FogParameters& held, const FogParameters& wanted) {
  StepSequence steps;
  if (!(wanted.start == held.start))
    steps.Run([&] { return SendRenderState(D3DRENDERSTATE_FOGSTART, FloatBits(wanted.start)); });
  if (!(wanted.end == held.end))
    steps.Run([&] { return SendRenderState(D3DRENDERSTATE_FOGEND, FloatBits(wanted.end)); });
  if (!(wanted.red == held.red && wanted.green == held.green && wanted.blue == held.blue))
    steps.Run([&] { return SendRenderState(D3DRENDERSTATE_FOGCOLOR, PackColor(wanted.red, wanted.green, wanted.blue)); });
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
  if (steps.ok()) fog.m_linearTableMode = true;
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

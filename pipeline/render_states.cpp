// The render-state cache: the engine's value of every option, read back
// without asking the 3D device, and the capabilities that gate them.
#include "device/d3d_device.h"
#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"
#include "pipeline/cached_state_table.h"
#include "pipeline/state_mappings.h"

bool CGFXD3DDevice::IsZBufferEnabled() { return renderStates.m_zBufferEnabled != 0; }
int32_t CGFXD3DDevice::GetZBias() { return renderStates.m_zBias; }
bool CGFXD3DDevice::IsPerspectiveCorrectionEnabled() { return renderStates.m_perspectiveCorrection != 0; }
bool CGFXD3DDevice::IsColorKeyEnabled() { return renderStates.m_colorKeyEnabled != 0; }
bool CGFXD3DDevice::IsAlphaBlendEnabled() { return renderStates.m_alphaBlendEnabled != 0; }
int32_t CGFXD3DDevice::GetShadeMode() { return static_cast<int32_t>(renderStates.m_shadeMode); }
bool CGFXD3DDevice::IsDitherEnabled() { return renderStates.m_ditherEnabled != 0; }
int32_t CGFXD3DDevice::GetFillMode() { return static_cast<int32_t>(renderStates.m_fillMode); }
int32_t CGFXD3DDevice::GetCullMode() { return static_cast<int32_t>(renderStates.m_cullMode); }
bool CGFXD3DDevice::IsZWriteEnabled() { return renderStates.m_zWriteEnabled != 0; }
int32_t CGFXD3DDevice::GetTextureAddressMode() { return static_cast<int32_t>(renderStates.m_textureAddressMode); }
bool CGFXD3DDevice::IsSpecularEnabled() { return renderStates.m_specularEnabled != 0; }
int32_t CGFXD3DDevice::GetBlendMode() { return static_cast<int32_t>(renderStates.m_blendMode); }
bool CGFXD3DDevice::IsStencilEnabled() { return renderStates.m_stencilEnabled != 0; }
int32_t CGFXD3DDevice::GetStencilBitDepth() { return static_cast<int32_t>(renderStates.m_stencilBitDepth); }
bool CGFXD3DDevice::IsAlphaTestEnabled() { return renderStates.m_alphaTestEnabled != 0; }
bool CGFXD3DDevice::IsAntialiasEnabled() { return renderStates.m_antialiasEnabled != 0; }
bool CGFXD3DDevice::IsVSyncEnabled() { return renderStates.m_vsyncEnabled != 0; }

// Stencil needs a capable 3D device and a depth buffer with stencil bits.
bool CGFXD3DDevice::IsStencilSupported() {
  const DeviceRecord* device = ChosenDevice();
  return device != nullptr && device->caps.dwStencilCaps != 0 && renderStates.m_stencilBitDepth != 0;
}

// Scene anti-aliasing needs the start-up hint and an order-independent
// anti-aliasing rasterizer.
bool CGFXD3DDevice::IsAntialiasSupported() {
  const DeviceRecord* device = ChosenDevice();
  return display.m_antialiasHint && device != nullptr &&
         (device->caps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) != 0;
}

bool CGFXD3DDevice::DeviceHasCaps(DWORD devCaps) {
  const DeviceRecord* device = ChosenDevice();
  return device != nullptr && (device->caps.dwDevCaps & devCaps) != 0;
}

bool CGFXD3DDevice::IsPerspectiveCorrectionSupported() { return true; }
bool CGFXD3DDevice::IsColorKeySupported() { return DeviceHasCaps(D3DDEVCAPS_DRAWPRIMTLVERTEX); }
bool CGFXD3DDevice::IsAlphaBlendSupported() { return DeviceHasCaps(D3DDEVCAPS_DRAWPRIMTLVERTEX); }
bool CGFXD3DDevice::IsShadeModeSupported(int32_t mode) { return IsOfferedShadeMode(mode); }
bool CGFXD3DDevice::IsDitherSupported() { return true; }
bool CGFXD3DDevice::IsFillModeSupported(int32_t mode) { return HasFillMode(mode); }
bool CGFXD3DDevice::IsCullModeSupported(int32_t mode) { return HasCullMode(mode); }
bool CGFXD3DDevice::IsTextureAddressModeSupported(int32_t mode) { return HasTextureAddress(mode); }
bool CGFXD3DDevice::IsSpecularSupported() { return true; }
bool CGFXD3DDevice::IsBlendModeSupported(int32_t mode) { return HasBlendMode(mode); }
bool CGFXD3DDevice::IsOptionASupported() { return true; }

HRESULT CGFXD3DDevice::SendRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (display.m_d3dDevice == nullptr) return DDERR_INVALIDOBJECT;
  const HRESULT result = display.m_d3dDevice->SetRenderState(state, value);
  if (FAILED(result) && LogEnabled(LogLevel::Error))
    LogStateFailure(result, "IDirect3DDevice7::SetRenderState", nullptr, state, value);
  return result;
}

// The cached setters' one algorithm, each row known at compile time: the
// capability where a row asks it first, the comparison with the cache, the
// capability, the state sent, the cache written as the row says.
template <CachedState Id>
bool CGFXD3DDevice::SetCachedState(int32_t value) {
  constexpr const CachedStateRow& row = kCachedStateTable[static_cast<std::size_t>(Id)];
  static_assert(row.hasSetter, "a row the one cached setter serves");
  constexpr CachedSetter setter = row.setter;
  const auto capable = [&] { return setter.capability == nullptr || (this->*setter.capability)(); };
  if constexpr (setter.capabilityBeforeComparison)
    if (!capable()) return setter.answerWithoutCapability;
  if constexpr (setter.onEqual != EqualValueAnswer::NotCompared) {
    const int32_t cached = setter.field.read(renderStates);
    const int32_t compared = setter.compareWith == CompareWith::FlagGetter ? cached != 0 : cached;
    if (value == compared) return setter.onEqual == EqualValueAnswer::True;
  }
  if constexpr (!setter.capabilityBeforeComparison)
    if (!capable()) return setter.answerWithoutCapability;
  if constexpr (setter.cacheWrite == CacheWrite::BeforeSending) setter.field.write(renderStates, value);
  const HRESULT result = SendCachedState(row, setter.map(value));
  if (setter.cacheWrite == CacheWrite::Always || (setter.cacheWrite == CacheWrite::OnSuccess && SUCCEEDED(result)))
    setter.field.write(renderStates, value);
  return SUCCEEDED(result);
}

// The setters of one cached state each: their rules are the rows of
// pipeline/cached_states.cpp.
bool CGFXD3DDevice::SetPerspectiveCorrectionEnabled(uint8_t enabled) {
  return SetCachedState<CachedState::PerspectiveCorrection>(enabled);
}
bool CGFXD3DDevice::SetColorKeyEnabled(uint8_t enabled) { return SetCachedState<CachedState::ColorKey>(enabled); }
bool CGFXD3DDevice::SetAlphaBlendEnabled(uint8_t enabled) { return SetCachedState<CachedState::AlphaBlend>(enabled); }
bool CGFXD3DDevice::SetShadeMode(int32_t mode) { return SetCachedState<CachedState::ShadeMode>(mode); }
bool CGFXD3DDevice::SetDitherEnabled(uint8_t enabled) { return SetCachedState<CachedState::Dither>(enabled); }
bool CGFXD3DDevice::SetFillMode(int32_t mode) { return SetCachedState<CachedState::FillMode>(mode); }
bool CGFXD3DDevice::SetCullMode(int32_t mode) { return SetCachedState<CachedState::CullMode>(mode); }
bool CGFXD3DDevice::SetZWriteEnabled(uint8_t enabled) { return SetCachedState<CachedState::ZWrite>(enabled); }
bool CGFXD3DDevice::SetTextureAddressMode(int32_t mode) { return SetCachedState<CachedState::TextureAddress>(mode); }
bool CGFXD3DDevice::SetSpecularEnabled(uint8_t enabled) { return SetCachedState<CachedState::Specular>(enabled); }
bool CGFXD3DDevice::SetAlphaTestEnabled(uint8_t enabled) { return SetCachedState<CachedState::AlphaTest>(enabled); }
bool CGFXD3DDevice::SetAntialiasEnabled(uint8_t enabled) { return SetCachedState<CachedState::Antialias>(enabled); }

// A null bias is nothing to send.
bool CGFXD3DDevice::SetZBias(const int32_t* bias) {
  if (bias == nullptr) return false;
  return SetCachedState<CachedState::ZBias>(*bias);
}

bool CGFXD3DDevice::SetZFunction(int32_t function) {
  return SUCCEEDED(SendRenderState(D3DRENDERSTATE_ZFUNC, MapZCompare(function)));
}

// z writes follow the cached flag; the z-buffer flag changes only when both
// states went through.
bool CGFXD3DDevice::SetZBufferState(bool enabled) {
  StepSequence steps;
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_ZENABLE, enabled ? D3DZB_TRUE : D3DZB_FALSE); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_ZWRITEENABLE, IsZWriteEnabled()); });
  if (steps.ok()) renderStates.m_zBufferEnabled = enabled;
  return steps.ok();
}

bool CGFXD3DDevice::EnableZBuffer() { return SetZBufferState(true); }
bool CGFXD3DDevice::DisableZBuffer() { return SetZBufferState(false); }

// The mode is stored whether or not the device took the pair.
bool CGFXD3DDevice::SetBlendMode(int32_t mode) {
  if (mode == static_cast<int32_t>(renderStates.m_blendMode)) return true;
  const BlendPair pair = MapBlendMode(mode);
  StepSequence steps;
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_SRCBLEND, pair.source); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_DESTBLEND, pair.destination); });
  renderStates.m_blendMode = static_cast<BlendMode>(mode);
  return steps.ok();
}

void CGFXD3DDevice::IgnoreOptionA(int32_t /*value*/) {}
void CGFXD3DDevice::IgnoreOptionB(int32_t /*value*/) {}

// The flag is what the device reads back, or the value asked for when a
// call failed; there is no comparison with the cache.
bool CGFXD3DDevice::SetStencilEnabled(uint8_t enabled) {
  if (!IsStencilSupported()) return true;
  DWORD value = enabled != 0;
  StepSequence steps;
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILENABLE, value); });
  steps.Run([&] { return display.m_d3dDevice->GetRenderState(D3DRENDERSTATE_STENCILENABLE, &value); });
  renderStates.m_stencilEnabled = value != 0;
  return steps.ok();
}

// Seven states in order, stopping at the first failure; the cache takes
// the parameters only when all went through. The answer is false in every
// case, as the engine expects.
bool CGFXD3DDevice::SetStencilParameters(const StencilParameters* parameters) {
  // Stencil support already needs stencil bits in the depth buffer.
  if (parameters == nullptr || !IsStencilSupported()) return false;
  const StencilParameters& p = *parameters;
  const auto function = static_cast<int32_t>(p.function);
  const auto operation = [](StencilOperation value) { return MapStencilOperation(static_cast<int32_t>(value)); };
  StepSequence steps;
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILFUNC, MapCompareFunction(function)); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILREF, p.reference); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILMASK, p.mask); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILFAIL, operation(p.failOperation)); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILZFAIL, operation(p.zFailOperation)); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILPASS, operation(p.passOperation)); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF); });
  if (steps.ok()) renderStates.m_stencilParameters = p;
  return false;
}

bool CGFXD3DDevice::GetStencilParameters(StencilParameters* out) {
  if (out != nullptr && IsStencilSupported()) *out = renderStates.m_stencilParameters;
  return false;
}

// The reference is clamped to [0, 1] and stored with the function before
// anything is sent; it reaches the device as a byte, ties to even.
bool CGFXD3DDevice::SetAlphaFunction(int32_t function, float reference) {
  renderStates.m_alphaReference = ClampUnit(reference);
  renderStates.m_alphaFunction = static_cast<CompareFunction>(function);
  StepSequence steps;
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_ALPHAREF, UnitToByte(renderStates.m_alphaReference)); });
  steps.Run([&] { return SendRenderState(D3DRENDERSTATE_ALPHAFUNC, MapCompareFunction(function)); });
  return steps.ok();
}

bool CGFXD3DDevice::GetAlphaFunction(int32_t* function, float* reference) {
  if (reference != nullptr) *reference = renderStates.m_alphaReference;
  if (function != nullptr) *function = static_cast<int32_t>(renderStates.m_alphaFunction);
  return true;
}

// Stored only in full screen, where flips wait or not.
bool CGFXD3DDevice::SetVSyncEnabled(uint8_t enabled) {
  if (display.m_fullScreen) renderStates.m_vsyncEnabled = enabled;
  return display.m_fullScreen;
}

// Not cached: the device is asked; a failed question reads as on.
bool CGFXD3DDevice::IsClippingEnabled() {
  DWORD value = 1;
  if (display.m_d3dDevice != nullptr) display.m_d3dDevice->GetRenderState(D3DRENDERSTATE_CLIPPING, &value);
  return value != 0;
}

bool CGFXD3DDevice::SetClippingEnabled(uint8_t enabled) {
  return SUCCEEDED(SendRenderState(D3DRENDERSTATE_CLIPPING, enabled != 0));
}

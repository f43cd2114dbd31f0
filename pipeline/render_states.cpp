// The render-state cache: the engine's value of every option, read back
// without asking the 3D device, and the capabilities that gate them.
#include "device/d3d_device.h"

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

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 53: placeholder.
bool CGFXD3DDevice::SetZFunction(int32_t /*function*/) {
  return false;
}

// Slot 54: placeholder.
bool CGFXD3DDevice::EnableZBuffer() {
  return false;
}

// Slot 55: placeholder.
bool CGFXD3DDevice::DisableZBuffer() {
  return false;
}

// Slot 58: placeholder.
bool CGFXD3DDevice::SetZBias(const int32_t* /*bias*/) {
  return false;
}

// Slot 102: placeholder.
bool CGFXD3DDevice::SetPerspectiveCorrectionEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 103: placeholder.
bool CGFXD3DDevice::IsPerspectiveCorrectionSupported() {
  return false;
}

// Slot 105: placeholder.
bool CGFXD3DDevice::SetColorKeyEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 106: placeholder.
bool CGFXD3DDevice::IsColorKeySupported() {
  return false;
}

// Slot 108: placeholder.
bool CGFXD3DDevice::SetAlphaBlendEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 109: placeholder.
bool CGFXD3DDevice::IsAlphaBlendSupported() {
  return false;
}

// Slot 111: placeholder.
bool CGFXD3DDevice::SetShadeMode(int32_t /*mode*/) {
  return false;
}

// Slot 112: placeholder.
bool CGFXD3DDevice::IsShadeModeSupported(int32_t /*mode*/) {
  return false;
}

// Slot 114: placeholder.
bool CGFXD3DDevice::SetDitherEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 115: placeholder.
bool CGFXD3DDevice::IsDitherSupported() {
  return false;
}

// Slot 117: placeholder.
bool CGFXD3DDevice::SetFillMode(int32_t /*mode*/) {
  return false;
}

// Slot 118: placeholder.
bool CGFXD3DDevice::IsFillModeSupported(int32_t /*mode*/) {
  return false;
}

// Slot 120: placeholder.
bool CGFXD3DDevice::SetCullMode(int32_t /*mode*/) {
  return false;
}

// Slot 121: placeholder.
bool CGFXD3DDevice::IsCullModeSupported(int32_t /*mode*/) {
  return false;
}

// Slot 123: placeholder.
bool CGFXD3DDevice::SetZWriteEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 125: placeholder.
bool CGFXD3DDevice::SetTextureAddressMode(int32_t /*mode*/) {
  return false;
}

// Slot 126: placeholder.
bool CGFXD3DDevice::IsTextureAddressModeSupported(int32_t /*mode*/) {
  return false;
}

// Slot 133: placeholder.
bool CGFXD3DDevice::SetSpecularEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 134: placeholder.
bool CGFXD3DDevice::IsSpecularSupported() {
  return false;
}

// Slot 136: placeholder.
bool CGFXD3DDevice::SetBlendMode(int32_t /*mode*/) {
  return false;
}

// Slot 137: placeholder.
bool CGFXD3DDevice::IsBlendModeSupported(int32_t /*mode*/) {
  return false;
}

// Slot 138: placeholder.
bool CGFXD3DDevice::FillTextureRect(TextureRecord* /*record*/, const RECT* /*rect*/, uint32_t /*colour*/) {
  return false;
}

// Slot 139: placeholder.
void CGFXD3DDevice::IgnoreOptionA(int32_t /*value*/) {
}

// Slot 140: placeholder.
bool CGFXD3DDevice::IsOptionASupported() {
  return false;
}

// Slot 142: placeholder.
bool CGFXD3DDevice::SetStencilEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 145: placeholder.
bool CGFXD3DDevice::SetStencilParameters(const StencilParameters* /*parameters*/) {
  return false;
}

// Slot 146: placeholder.
bool CGFXD3DDevice::GetStencilParameters(StencilParameters* /*out*/) {
  return false;
}

// Slot 148: placeholder.
bool CGFXD3DDevice::SetAlphaTestEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 149: placeholder.
bool CGFXD3DDevice::SetAlphaFunction(int32_t /*function*/, float /*reference*/) {
  return false;
}

// Slot 150: placeholder.
bool CGFXD3DDevice::GetAlphaFunction(int32_t* /*function*/, float* /*reference*/) {
  return false;
}

// Slot 159: placeholder.
bool CGFXD3DDevice::SetAntialiasEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 160: placeholder.
void CGFXD3DDevice::IgnoreOptionB(int32_t /*value*/) {
}

// Slot 169: placeholder.
bool CGFXD3DDevice::SetVSyncEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 170: placeholder.
bool CGFXD3DDevice::IsClippingEnabled() {
  return false;
}

// Slot 171: placeholder.
bool CGFXD3DDevice::SetClippingEnabled(uint8_t /*enabled*/) {
  return false;
}

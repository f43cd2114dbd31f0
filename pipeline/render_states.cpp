// The render-state cache: the engine's value of every option, read back
// without asking the 3D device, and the capabilities that gate them.
#include "device/d3d_device.h"

bool CGFXD3DDevice::IsZBufferEnabled() { return m_zBufferEnabled != 0; }
int32_t CGFXD3DDevice::GetZBias() { return m_zBias; }
bool CGFXD3DDevice::IsPerspectiveCorrectionEnabled() { return m_perspectiveCorrection != 0; }
bool CGFXD3DDevice::IsColorKeyEnabled() { return m_colorKeyEnabled != 0; }
bool CGFXD3DDevice::IsAlphaBlendEnabled() { return m_alphaBlendEnabled != 0; }
int32_t CGFXD3DDevice::GetShadeMode() { return m_shadeMode; }
bool CGFXD3DDevice::IsDitherEnabled() { return m_ditherEnabled != 0; }
int32_t CGFXD3DDevice::GetFillMode() { return m_fillMode; }
int32_t CGFXD3DDevice::GetCullMode() { return m_cullMode; }
bool CGFXD3DDevice::IsZWriteEnabled() { return m_zWriteEnabled != 0; }
int32_t CGFXD3DDevice::GetTextureAddressMode() { return m_textureAddressMode; }
bool CGFXD3DDevice::IsSpecularEnabled() { return m_specularEnabled != 0; }
int32_t CGFXD3DDevice::GetBlendMode() { return m_blendMode; }
bool CGFXD3DDevice::IsStencilEnabled() { return m_stencilEnabled != 0; }
int32_t CGFXD3DDevice::GetStencilBitDepth() { return static_cast<int32_t>(m_stencilBitDepth); }
bool CGFXD3DDevice::IsAlphaTestEnabled() { return m_alphaTestEnabled != 0; }
bool CGFXD3DDevice::IsAntialiasEnabled() { return m_antialiasEnabled != 0; }
bool CGFXD3DDevice::IsVSyncEnabled() { return m_vsyncEnabled != 0; }

// Stencil needs a capable 3D device and a depth buffer with stencil bits.
bool CGFXD3DDevice::IsStencilSupported() {
  const DeviceRecord* device = ChooseDeviceRecord(m_adapterIndex);
  return device != nullptr && device->caps.dwStencilCaps != 0 && m_stencilBitDepth != 0;
}

// Scene anti-aliasing needs the start-up hint and an order-independent
// anti-aliasing rasterizer.
bool CGFXD3DDevice::IsAntialiasSupported() {
  const DeviceRecord* device = ChooseDeviceRecord(m_adapterIndex);
  return m_antialiasHint && device != nullptr &&
         (device->caps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) != 0;
}

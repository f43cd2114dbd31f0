// Operations that later work builds. Each answers false, null, zero or
// nothing until then, so the table is complete and the engine's calls are
// harmless. PLACEHOLDERS: none of these is built yet.
#include <cstring>

#include "device/d3d_device.h"

// Slot 3: placeholder.
void CGFXD3DDevice::RecreateWindowSurfaces(HWND /*window*/) {
}

// Slot 13: placeholder.
bool CGFXD3DDevice::SwitchMode(HWND /*window*/, bool /*fullScreen*/, const DisplayMode* /*mode*/) {
  return false;
}

// Slot 14: placeholder.
bool CGFXD3DDevice::GetCurrentDisplayMode(DisplayMode* /*out*/) {
  return false;
}

// Slot 21: placeholder.
TextureRecord* CGFXD3DDevice::GetBackBufferTexture() {
  return nullptr;
}

// Slot 22: placeholder.
TextureRecord* CGFXD3DDevice::CreateImageSurface(const TextureDesc* /*desc*/) {
  return nullptr;
}

// Slot 23: placeholder.
bool CGFXD3DDevice::IsSurfaceOptionSupported(uint32_t /*option*/) {
  return false;
}

// Slot 24: placeholder.
void CGFXD3DDevice::DestroyTexture(TextureRecord* /*record*/) {
}

// Slot 25: placeholder.
TextureDesc* CGFXD3DDevice::GetTextureDesc(TextureDesc* result, const TextureRecord* /*record*/) {
  std::memset(result, 0, sizeof *result);
  return result;
}

// Slot 26: placeholder.
bool CGFXD3DDevice::LockAndDescribeTexture(TextureRecord* /*record*/, TextureDesc* /*out*/) {
  return false;
}

// Slot 27: placeholder.
bool CGFXD3DDevice::LockTexture(TextureRecord* /*record*/) {
  return false;
}

// Slot 28: placeholder.
void CGFXD3DDevice::UnlockTexture(TextureRecord* /*record*/) {
}

// Slot 29: placeholder.
void CGFXD3DDevice::SetTexturePalette(TextureRecord* /*record*/, const uint32_t* /*colours*/) {
}

// Slot 30: placeholder.
void CGFXD3DDevice::UpdateTexturePalette(TextureRecord* /*record*/, int32_t /*first*/, int32_t /*count*/) {
}

// Slot 31: placeholder.
void CGFXD3DDevice::IgnoreSurfaceRequest(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/, uint32_t /*d*/, uint32_t /*e*/) {
}

// Slot 35: placeholder.
bool CGFXD3DDevice::BlitTexture(TextureRecord* /*destination*/, const RECT* /*destinationRect*/, TextureRecord* /*source*/, const RECT* /*sourceRect*/, uint32_t /*unused*/) {
  return false;
}

// Slot 36: placeholder.
bool CGFXD3DDevice::StretchBlitTexture(TextureRecord* /*destination*/, const RECT* /*destinationRect*/, TextureRecord* /*source*/, const RECT* /*sourceRect*/, uint32_t /*unused*/) {
  return false;
}

// Slot 37: placeholder.
bool CGFXD3DDevice::SetLocalMatrixEnabled(bool /*enable*/) {
  return false;
}

// Slot 38: placeholder.
bool CGFXD3DDevice::IsLocalMatrixEnabled() {
  return false;
}

// Slot 39: placeholder.
bool CGFXD3DDevice::ApplyWorldTransforms() {
  return false;
}

// Slot 40: placeholder.
bool CGFXD3DDevice::SetMatrix(const Matrix43* /*matrix*/, MatrixTarget /*target*/) {
  return false;
}

// Slot 41: placeholder.
bool CGFXD3DDevice::GetMatrix(Matrix43* /*out*/, MatrixTarget /*target*/) {
  return false;
}

// Slot 42: placeholder.
const float* CGFXD3DDevice::GetFrustumPlanes(int32_t /*unused*/) {
  return nullptr;
}

// Slot 43: placeholder.
bool CGFXD3DDevice::SetFrustumPlanesEnabled(int32_t /*enable*/) {
  return false;
}

// Slot 44: placeholder.
const Matrix43* CGFXD3DDevice::GetObjectToCameraMatrix() {
  return nullptr;
}

// Slot 45: placeholder.
bool CGFXD3DDevice::SetCamera(const float* /*position*/, float /*yaw*/, float /*pitch*/, float /*roll*/, float /*zoom*/) {
  return false;
}

// Slot 46: placeholder.
bool CGFXD3DDevice::ProjectPoints(const float* /*source*/, int32_t /*sourceStride*/, float* /*destination*/, int32_t /*destinationStride*/, int32_t /*count*/) {
  return false;
}

// Slot 47: placeholder.
bool CGFXD3DDevice::DrawIndexedVertexBuffer(int32_t /*primitiveType*/, VertexBufferRecord* /*buffer*/, const uint16_t* /*indices*/, uint32_t /*indexCount*/, int32_t /*startVertex*/, int32_t /*vertexCount*/, uint32_t /*unused*/) {
  return false;
}

// Slot 48: placeholder.
bool CGFXD3DDevice::DrawIndexedVertices(int32_t /*primitiveType*/, uint32_t /*vertexFormat*/, const void* /*vertices*/, uint32_t /*vertexCount*/, const uint16_t* /*indices*/, uint32_t /*indexCount*/, uint32_t /*unused*/) {
  return false;
}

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

// Slot 59: placeholder.
const TextureFormatList* CGFXD3DDevice::GetTextureFormats() {
  return nullptr;
}

// Slot 60: placeholder.
TextureRecord* CGFXD3DDevice::CreateTexture(const TextureDesc* /*desc*/, int32_t /*usage*/, int32_t /*levels*/) {
  return nullptr;
}

// Slot 61: placeholder.
bool CGFXD3DDevice::LockTextureLevel(TextureRecord* /*record*/, TextureDesc* /*out*/, int32_t /*level*/) {
  return false;
}

// Slot 62: placeholder.
bool CGFXD3DDevice::GenerateMipLevels(TextureRecord* /*record*/) {
  return false;
}

// Slot 63: placeholder.
bool CGFXD3DDevice::BindTexture(TextureRecord* /*record*/) {
  return false;
}

// Slot 64: placeholder.
bool CGFXD3DDevice::PreloadTexture(TextureRecord* /*record*/) {
  return false;
}

// Slot 65: placeholder.
bool CGFXD3DDevice::SetTextureColorKey(TextureRecord* /*record*/, uint32_t /*key*/) {
  return false;
}

// Slot 66: placeholder.
TextureRecord* CGFXD3DDevice::GetBoundTexture() {
  return nullptr;
}

// Slot 67: placeholder.
int32_t CGFXD3DDevice::GetDefaultMipLevels() {
  return 0;
}

// Slot 68: placeholder.
bool CGFXD3DDevice::SetDefaultMipLevels(int32_t /*levels*/) {
  return false;
}

// Slot 69: placeholder.
bool CGFXD3DDevice::IsTextureFilterSupported(int32_t /*filter*/) {
  return false;
}

// Slot 70: placeholder.
bool CGFXD3DDevice::SetTextureFilter(int32_t /*filter*/) {
  return false;
}

// Slot 71: placeholder.
int32_t CGFXD3DDevice::GetTextureFilter() {
  return 0;
}

// Slot 72: placeholder.
VertexBufferRecord* CGFXD3DDevice::CreateVertexBufferWithData(const VertexBufferDesc* /*desc*/, const void* /*data*/) {
  return nullptr;
}

// Slot 73: placeholder.
VertexBufferRecord* CGFXD3DDevice::CreateEmptyVertexBuffer(const VertexBufferDesc* /*desc*/, uint8_t /*systemMemory*/) {
  return nullptr;
}

// Slot 74: placeholder.
bool CGFXD3DDevice::DestroyVertexBuffer(VertexBufferRecord* /*record*/) {
  return false;
}

// Slot 75: placeholder.
VertexBufferDesc* CGFXD3DDevice::GetVertexBufferDesc(VertexBufferDesc* result, const VertexBufferRecord* /*record*/) {
  std::memset(result, 0, sizeof *result);
  return result;
}

// Slot 76: placeholder.
bool CGFXD3DDevice::LockVertexBuffer(VertexBufferRecord* /*record*/, VertexBufferDesc* /*out*/) {
  return false;
}

// Slot 77: placeholder.
bool CGFXD3DDevice::LockVertexBufferWriteOnly(VertexBufferRecord* /*record*/, VertexBufferDesc* /*out*/, uint8_t /*noOverwrite*/, uint8_t /*discard*/) {
  return false;
}

// Slot 78: placeholder.
bool CGFXD3DDevice::UnlockVertexBuffer(VertexBufferRecord* /*record*/) {
  return false;
}

// Slot 79: placeholder.
bool CGFXD3DDevice::OptimizeVertexBuffer(VertexBufferRecord* /*record*/) {
  return false;
}

// Slot 80: placeholder.
bool CGFXD3DDevice::ProcessVertexBuffer(uint32_t /*destinationIndex*/, uint32_t /*sourceIndex*/, uint32_t /*count*/, VertexBufferRecord* /*source*/, VertexBufferRecord* /*destination*/, uint8_t /*clip*/) {
  return false;
}

// Slot 81: placeholder.
MaterialRecord* CGFXD3DDevice::CreateMaterial(const MaterialDesc* /*desc*/) {
  return nullptr;
}

// Slot 82: placeholder.
bool CGFXD3DDevice::DestroyMaterial(MaterialRecord* /*record*/) {
  return false;
}

// Slot 83: placeholder.
bool CGFXD3DDevice::UpdateMaterial(MaterialRecord* /*record*/, const MaterialDesc* /*desc*/) {
  return false;
}

// Slot 84: placeholder.
bool CGFXD3DDevice::GetMaterialDesc(const MaterialRecord* /*record*/, MaterialDesc* /*out*/) {
  return false;
}

// Slot 85: placeholder.
bool CGFXD3DDevice::SelectMaterial(MaterialRecord* /*record*/) {
  return false;
}

// Slot 86: placeholder.
MaterialRecord* CGFXD3DDevice::GetSelectedMaterial() {
  return nullptr;
}

// Slot 87: placeholder.
bool CGFXD3DDevice::SelectDefaultMaterial() {
  return false;
}

// Slot 88: placeholder.
bool CGFXD3DDevice::SetAmbientEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 89: placeholder.
bool CGFXD3DDevice::IsAmbientEnabled() {
  return false;
}

// Slot 90: placeholder.
bool CGFXD3DDevice::SetAmbientColor(float /*red*/, float /*green*/, float /*blue*/) {
  return false;
}

// Slot 91: placeholder.
float* CGFXD3DDevice::GetAmbientColor(float* /*out*/) {
  return nullptr;
}

// Slot 92: placeholder.
LightRecord* CGFXD3DDevice::CreateLight(const LightDesc* /*desc*/, uint8_t /*enabled*/) {
  return nullptr;
}

// Slot 93: placeholder.
bool CGFXD3DDevice::DestroyLight(LightRecord* /*record*/) {
  return false;
}

// Slot 94: placeholder.
bool CGFXD3DDevice::UpdateLight(LightRecord* /*record*/, const LightDesc* /*desc*/) {
  return false;
}

// Slot 95: placeholder.
bool CGFXD3DDevice::GetLightDesc(const LightRecord* /*record*/, LightDesc* /*out*/) {
  return false;
}

// Slot 96: placeholder.
bool CGFXD3DDevice::SetLightEnabled(LightRecord* /*record*/, uint8_t /*enabled*/) {
  return false;
}

// Slot 97: placeholder.
bool CGFXD3DDevice::IsLightEnabled(const LightRecord* /*record*/) {
  return false;
}

// Slot 98: placeholder.
bool CGFXD3DDevice::IsLightTypeSupported(int32_t /*type*/) {
  return false;
}

// Slot 99: placeholder.
bool CGFXD3DDevice::SetViewport(const ViewportDesc* /*viewport*/) {
  return false;
}

// Slot 100: placeholder.
bool CGFXD3DDevice::GetViewport(ViewportDesc* /*out*/) {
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

// Slot 127: placeholder.
bool CGFXD3DDevice::IsFogEnabled() {
  return false;
}

// Slot 128: placeholder.
bool CGFXD3DDevice::SetFogEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 129: placeholder.
bool CGFXD3DDevice::IsFogSupported() {
  return false;
}

// Slot 130: placeholder.
bool CGFXD3DDevice::SetFogParameters(const FogParameters* /*parameters*/) {
  return false;
}

// Slot 131: placeholder.
FogParameters* CGFXD3DDevice::GetFogParameters(FogParameters* /*out*/) {
  return nullptr;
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

// Slot 151: placeholder.
bool CGFXD3DDevice::IsVertexBlendSupported() {
  return false;
}

// Slot 152: placeholder.
int32_t CGFXD3DDevice::GetMaxBlendMatrices() {
  return 0;
}

// Slot 153: placeholder.
bool CGFXD3DDevice::SetBlendMatrix(int32_t /*index*/, const Matrix43* /*matrix*/) {
  return false;
}

// Slot 154: placeholder.
bool CGFXD3DDevice::GetBlendMatrix(int32_t /*index*/, Matrix43* /*out*/) {
  return false;
}

// Slot 155: placeholder.
bool CGFXD3DDevice::SetBlendMatrixCount(int32_t /*count*/) {
  return false;
}

// Slot 156: placeholder.
int32_t CGFXD3DDevice::GetBlendMatrixCount() {
  return 0;
}

// Slot 159: placeholder.
bool CGFXD3DDevice::SetAntialiasEnabled(uint8_t /*enabled*/) {
  return false;
}

// Slot 160: placeholder.
void CGFXD3DDevice::IgnoreOptionB(int32_t /*value*/) {
}

// Slot 165: placeholder.
const D3DMATRIX* CGFXD3DDevice::GetViewTransform() {
  return nullptr;
}

// Slot 166: placeholder.
const D3DMATRIX* CGFXD3DDevice::GetProjectionTransform() {
  return nullptr;
}

// Slot 167: placeholder.
const D3DMATRIX* CGFXD3DDevice::GetScreenTransform() {
  return nullptr;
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

// Not part of the engine's interface: placeholder.
void CGFXD3DDevice::DrawTestQuad() {}

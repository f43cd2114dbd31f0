// Every slot of the device's table, in slot order, as one list: index, the
// class that declares it, name, return type, parameters with their names,
// and the names alone as the argument list of a call. Slots 0 to 171 are
// the engine's interface (device/gfx_device.h); slot 172, the test quad, is
// the library device's own and follows them.
//
// A user defines SLOT(index, owner, name, answer, parameters, arguments) and
// expands GFX_DEVICE_SLOT_LIST(SLOT). forwarding/slot_list_checks.cpp checks
// at compile time that every row matches its member's type and that the
// indices run from 0 to 172; tests/forwarding checks each row's position in
// the table.
#pragma once

#include <cstddef>
#include <iterator>

#include "device/gfx_device.h"

inline constexpr int kDeviceSlotCount = 173;
// The first slot that is not on the engine's interface.
inline constexpr int kLibraryOwnSlot = 172;

// clang-format off
#define GFX_DEVICE_SLOT_LIST(SLOT) \
  SLOT(0, CGFXDevice, DeletingDestructor, void*, (uint32_t flags), (flags)) \
  SLOT(1, CGFXDevice, Configure, bool, (bool enable3D, int32_t bufferCount, bool fullScreen, HWND window), (enable3D, bufferCount, fullScreen, window)) \
  SLOT(2, CGFXDevice, Shutdown, void, (), ()) \
  SLOT(3, CGFXDevice, RecreateWindowSurfaces, void, (HWND window), (window)) \
  SLOT(4, CGFXDevice, ReleaseDisplayResources, void, (), ()) \
  SLOT(5, CGFXDevice, IsStarted, bool, (), ()) \
  SLOT(6, CGFXDevice, GetTextureMemory, uint32_t, (bool total), (total)) \
  SLOT(7, CGFXDevice, SetWindow, void, (HWND window), (window)) \
  SLOT(8, CGFXDevice, GetDisplayModes, DisplayModeList*, (), ()) \
  SLOT(9, CGFXDevice, GetDeviceDisplayModes, DisplayModeList*, (), ()) \
  SLOT(10, CGFXDevice, StartDevice, bool, (const DisplayMode* mode), (mode)) \
  SLOT(11, CGFXDevice, StartDeviceWithMode, bool, (int32_t index), (index)) \
  SLOT(12, CGFXDevice, SetFullScreen, bool, (bool fullScreen), (fullScreen)) \
  SLOT(13, CGFXDevice, SwitchMode, bool, (HWND window, bool fullScreen, const DisplayMode* mode), (window, fullScreen, mode)) \
  SLOT(14, CGFXDevice, GetCurrentDisplayMode, bool, (DisplayMode* out), (out)) \
  SLOT(15, CGFXDevice, PresentRect, bool, (const RECT* rect), (rect)) \
  SLOT(16, CGFXDevice, Present, bool, (), ()) \
  SLOT(17, CGFXDevice, SetWindowClipper, bool, (bool enable), (enable)) \
  SLOT(18, CGFXDevice, GetSurfaceDC, HDC, (TextureRecord* record), (record)) \
  SLOT(19, CGFXDevice, ReleaseSurfaceDC, int32_t, (TextureRecord* record, HDC dc), (record, dc)) \
  SLOT(20, CGFXDevice, CheckSurfacesLost, bool, (), ()) \
  SLOT(21, CGFXDevice, GetBackBufferTexture, TextureRecord*, (), ()) \
  SLOT(22, CGFXDevice, CreateImageSurface, TextureRecord*, (const TextureDesc* desc), (desc)) \
  SLOT(23, CGFXDevice, IsSurfaceOptionSupported, bool, (uint32_t option), (option)) \
  SLOT(24, CGFXDevice, DestroyTexture, void, (TextureRecord* record), (record)) \
  SLOT(25, CGFXDevice, GetTextureDesc, TextureDesc*, (TextureDesc* result, const TextureRecord* record), (result, record)) \
  SLOT(26, CGFXDevice, LockAndDescribeTexture, bool, (TextureRecord* record, TextureDesc* out), (record, out)) \
  SLOT(27, CGFXDevice, LockTexture, bool, (TextureRecord* record), (record)) \
  SLOT(28, CGFXDevice, UnlockTexture, void, (TextureRecord* record), (record)) \
  SLOT(29, CGFXDevice, SetTexturePalette, void, (TextureRecord* record, const uint32_t* colours), (record, colours)) \
  SLOT(30, CGFXDevice, UpdateTexturePalette, void, (TextureRecord* record, int32_t first, int32_t count), (record, first, count)) \
  SLOT(31, CGFXDevice, IgnoreSurfaceRequest, void, (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e), (a, b, c, d, e)) \
  SLOT(32, CGFXDevice, GetSurfaceInfoA, SurfaceInfo*, (SurfaceInfo* result), (result)) \
  SLOT(33, CGFXDevice, GetSurfaceInfoB, SurfaceInfo*, (SurfaceInfo* result), (result)) \
  SLOT(34, CGFXDevice, GetSurfaceInfoC, SurfaceInfo*, (SurfaceInfo* result), (result)) \
  SLOT(35, CGFXDevice, BlitTexture, bool, (TextureRecord* destination, const RECT* destinationRect, TextureRecord* source, const RECT* sourceRect, uint32_t unused), (destination, destinationRect, source, sourceRect, unused)) \
  SLOT(36, CGFXDevice, StretchBlitTexture, bool, (TextureRecord* destination, const RECT* destinationRect, TextureRecord* source, const RECT* sourceRect, uint32_t unused), (destination, destinationRect, source, sourceRect, unused)) \
  SLOT(37, CGFXDevice, SetLocalMatrixEnabled, bool, (bool enable), (enable)) \
  SLOT(38, CGFXDevice, IsLocalMatrixEnabled, bool, (), ()) \
  SLOT(39, CGFXDevice, ApplyWorldTransforms, bool, (), ()) \
  SLOT(40, CGFXDevice, SetMatrix, bool, (const Matrix43* matrix, MatrixTarget target), (matrix, target)) \
  SLOT(41, CGFXDevice, GetMatrix, bool, (Matrix43* out, MatrixTarget target), (out, target)) \
  SLOT(42, CGFXDevice, GetFrustumPlanes, const float*, (int32_t unused), (unused)) \
  SLOT(43, CGFXDevice, SetFrustumPlanesEnabled, bool, (int32_t enable), (enable)) \
  SLOT(44, CGFXDevice, GetObjectToCameraMatrix, const Matrix43*, (), ()) \
  SLOT(45, CGFXDevice, SetCamera, bool, (const float* position, float yaw, float pitch, float roll, float zoom), (position, yaw, pitch, roll, zoom)) \
  SLOT(46, CGFXDevice, ProjectPoints, bool, (const float* source, int32_t sourceStride, float* destination, int32_t destinationStride, int32_t count), (source, sourceStride, destination, destinationStride, count)) \
  SLOT(47, CGFXDevice, DrawIndexedVertexBuffer, bool, (int32_t primitiveType, VertexBufferRecord* buffer, const uint16_t* indices, uint32_t indexCount, int32_t startVertex, int32_t vertexCount, uint32_t unused), (primitiveType, buffer, indices, indexCount, startVertex, vertexCount, unused)) \
  SLOT(48, CGFXDevice, DrawIndexedVertices, bool, (int32_t primitiveType, uint32_t vertexFormat, const void* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t unused), (primitiveType, vertexFormat, vertices, vertexCount, indices, indexCount, unused)) \
  SLOT(49, CGFXDevice, BeginFrame, bool, (), ()) \
  SLOT(50, CGFXDevice, IsFrameReady, bool, (), ()) \
  SLOT(51, CGFXDevice, EndFrame, bool, (), ()) \
  SLOT(52, CGFXDevice, ClearFrame, bool, (), ()) \
  SLOT(53, CGFXDevice, SetZFunction, bool, (int32_t function), (function)) \
  SLOT(54, CGFXDevice, EnableZBuffer, bool, (), ()) \
  SLOT(55, CGFXDevice, DisableZBuffer, bool, (), ()) \
  SLOT(56, CGFXDevice, IsZBufferEnabled, bool, (), ()) \
  SLOT(57, CGFXDevice, GetZBias, int32_t, (), ()) \
  SLOT(58, CGFXDevice, SetZBias, bool, (const int32_t* bias), (bias)) \
  SLOT(59, CGFXDevice, GetTextureFormats, const TextureFormatList*, (), ()) \
  SLOT(60, CGFXDevice, CreateTexture, TextureRecord*, (const TextureDesc* desc, int32_t usage, int32_t levels), (desc, usage, levels)) \
  SLOT(61, CGFXDevice, LockTextureLevel, bool, (TextureRecord* record, TextureDesc* out, int32_t level), (record, out, level)) \
  SLOT(62, CGFXDevice, GenerateMipLevels, bool, (TextureRecord* record), (record)) \
  SLOT(63, CGFXDevice, BindTexture, bool, (TextureRecord* record), (record)) \
  SLOT(64, CGFXDevice, PreloadTexture, bool, (TextureRecord* record), (record)) \
  SLOT(65, CGFXDevice, SetTextureColorKey, bool, (TextureRecord* record, uint32_t key), (record, key)) \
  SLOT(66, CGFXDevice, GetBoundTexture, TextureRecord*, (), ()) \
  SLOT(67, CGFXDevice, GetDefaultMipLevels, int32_t, (), ()) \
  SLOT(68, CGFXDevice, SetDefaultMipLevels, bool, (int32_t levels), (levels)) \
  SLOT(69, CGFXDevice, IsTextureFilterSupported, bool, (int32_t filter), (filter)) \
  SLOT(70, CGFXDevice, SetTextureFilter, bool, (int32_t filter), (filter)) \
  SLOT(71, CGFXDevice, GetTextureFilter, int32_t, (), ()) \
  SLOT(72, CGFXDevice, CreateVertexBufferWithData, VertexBufferRecord*, (const VertexBufferDesc* desc, const void* data), (desc, data)) \
  SLOT(73, CGFXDevice, CreateEmptyVertexBuffer, VertexBufferRecord*, (const VertexBufferDesc* desc, uint8_t systemMemory), (desc, systemMemory)) \
  SLOT(74, CGFXDevice, DestroyVertexBuffer, bool, (VertexBufferRecord* record), (record)) \
  SLOT(75, CGFXDevice, GetVertexBufferDesc, VertexBufferDesc*, (VertexBufferDesc* result, const VertexBufferRecord* record), (result, record)) \
  SLOT(76, CGFXDevice, LockVertexBuffer, bool, (VertexBufferRecord* record, VertexBufferDesc* out), (record, out)) \
  SLOT(77, CGFXDevice, LockVertexBufferWriteOnly, bool, (VertexBufferRecord* record, VertexBufferDesc* out, uint8_t noOverwrite, uint8_t discard), (record, out, noOverwrite, discard)) \
  SLOT(78, CGFXDevice, UnlockVertexBuffer, bool, (VertexBufferRecord* record), (record)) \
  SLOT(79, CGFXDevice, OptimizeVertexBuffer, bool, (VertexBufferRecord* record), (record)) \
  SLOT(80, CGFXDevice, ProcessVertexBuffer, bool, (uint32_t destinationIndex, uint32_t sourceIndex, uint32_t count, VertexBufferRecord* source, VertexBufferRecord* destination, uint8_t clip), (destinationIndex, sourceIndex, count, source, destination, clip)) \
  SLOT(81, CGFXDevice, CreateMaterial, MaterialRecord*, (const MaterialDesc* desc), (desc)) \
  SLOT(82, CGFXDevice, DestroyMaterial, bool, (MaterialRecord* record), (record)) \
  SLOT(83, CGFXDevice, UpdateMaterial, bool, (MaterialRecord* record, const MaterialDesc* desc), (record, desc)) \
  SLOT(84, CGFXDevice, GetMaterialDesc, bool, (const MaterialRecord* record, MaterialDesc* out), (record, out)) \
  SLOT(85, CGFXDevice, SelectMaterial, bool, (MaterialRecord* record), (record)) \
  SLOT(86, CGFXDevice, GetSelectedMaterial, MaterialRecord*, (), ()) \
  SLOT(87, CGFXDevice, SelectDefaultMaterial, bool, (), ()) \
  SLOT(88, CGFXDevice, SetAmbientEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(89, CGFXDevice, IsAmbientEnabled, bool, (), ()) \
  SLOT(90, CGFXDevice, SetAmbientColor, bool, (float red, float green, float blue), (red, green, blue)) \
  SLOT(91, CGFXDevice, GetAmbientColor, float*, (float* out), (out)) \
  SLOT(92, CGFXDevice, CreateLight, LightRecord*, (const LightDesc* desc, uint8_t enabled), (desc, enabled)) \
  SLOT(93, CGFXDevice, DestroyLight, bool, (LightRecord* record), (record)) \
  SLOT(94, CGFXDevice, UpdateLight, bool, (LightRecord* record, const LightDesc* desc), (record, desc)) \
  SLOT(95, CGFXDevice, GetLightDesc, bool, (const LightRecord* record, LightDesc* out), (record, out)) \
  SLOT(96, CGFXDevice, SetLightEnabled, bool, (LightRecord* record, uint8_t enabled), (record, enabled)) \
  SLOT(97, CGFXDevice, IsLightEnabled, bool, (const LightRecord* record), (record)) \
  SLOT(98, CGFXDevice, IsLightTypeSupported, bool, (int32_t type), (type)) \
  SLOT(99, CGFXDevice, SetViewport, bool, (const ViewportDesc* viewport), (viewport)) \
  SLOT(100, CGFXDevice, GetViewport, bool, (ViewportDesc* out), (out)) \
  SLOT(101, CGFXDevice, IsPerspectiveCorrectionEnabled, bool, (), ()) \
  SLOT(102, CGFXDevice, SetPerspectiveCorrectionEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(103, CGFXDevice, IsPerspectiveCorrectionSupported, bool, (), ()) \
  SLOT(104, CGFXDevice, IsColorKeyEnabled, bool, (), ()) \
  SLOT(105, CGFXDevice, SetColorKeyEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(106, CGFXDevice, IsColorKeySupported, bool, (), ()) \
  SLOT(107, CGFXDevice, IsAlphaBlendEnabled, bool, (), ()) \
  SLOT(108, CGFXDevice, SetAlphaBlendEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(109, CGFXDevice, IsAlphaBlendSupported, bool, (), ()) \
  SLOT(110, CGFXDevice, GetShadeMode, int32_t, (), ()) \
  SLOT(111, CGFXDevice, SetShadeMode, bool, (int32_t mode), (mode)) \
  SLOT(112, CGFXDevice, IsShadeModeSupported, bool, (int32_t mode), (mode)) \
  SLOT(113, CGFXDevice, IsDitherEnabled, bool, (), ()) \
  SLOT(114, CGFXDevice, SetDitherEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(115, CGFXDevice, IsDitherSupported, bool, (), ()) \
  SLOT(116, CGFXDevice, GetFillMode, int32_t, (), ()) \
  SLOT(117, CGFXDevice, SetFillMode, bool, (int32_t mode), (mode)) \
  SLOT(118, CGFXDevice, IsFillModeSupported, bool, (int32_t mode), (mode)) \
  SLOT(119, CGFXDevice, GetCullMode, int32_t, (), ()) \
  SLOT(120, CGFXDevice, SetCullMode, bool, (int32_t mode), (mode)) \
  SLOT(121, CGFXDevice, IsCullModeSupported, bool, (int32_t mode), (mode)) \
  SLOT(122, CGFXDevice, IsZWriteEnabled, bool, (), ()) \
  SLOT(123, CGFXDevice, SetZWriteEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(124, CGFXDevice, GetTextureAddressMode, int32_t, (), ()) \
  SLOT(125, CGFXDevice, SetTextureAddressMode, bool, (int32_t mode), (mode)) \
  SLOT(126, CGFXDevice, IsTextureAddressModeSupported, bool, (int32_t mode), (mode)) \
  SLOT(127, CGFXDevice, IsFogEnabled, bool, (), ()) \
  SLOT(128, CGFXDevice, SetFogEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(129, CGFXDevice, IsFogSupported, bool, (), ()) \
  SLOT(130, CGFXDevice, SetFogParameters, bool, (const FogParameters* parameters), (parameters)) \
  SLOT(131, CGFXDevice, GetFogParameters, FogParameters*, (FogParameters* out), (out)) \
  SLOT(132, CGFXDevice, IsSpecularEnabled, bool, (), ()) \
  SLOT(133, CGFXDevice, SetSpecularEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(134, CGFXDevice, IsSpecularSupported, bool, (), ()) \
  SLOT(135, CGFXDevice, GetBlendMode, int32_t, (), ()) \
  SLOT(136, CGFXDevice, SetBlendMode, bool, (int32_t mode), (mode)) \
  SLOT(137, CGFXDevice, IsBlendModeSupported, bool, (int32_t mode), (mode)) \
  SLOT(138, CGFXDevice, FillTextureRect, bool, (TextureRecord* record, const RECT* rect, uint32_t colour), (record, rect, colour)) \
  SLOT(139, CGFXDevice, IgnoreOptionA, void, (int32_t value), (value)) \
  SLOT(140, CGFXDevice, IsOptionASupported, bool, (), ()) \
  SLOT(141, CGFXDevice, IsStencilEnabled, bool, (), ()) \
  SLOT(142, CGFXDevice, SetStencilEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(143, CGFXDevice, IsStencilSupported, bool, (), ()) \
  SLOT(144, CGFXDevice, GetStencilBitDepth, int32_t, (), ()) \
  SLOT(145, CGFXDevice, SetStencilParameters, bool, (const StencilParameters* parameters), (parameters)) \
  SLOT(146, CGFXDevice, GetStencilParameters, bool, (StencilParameters* out), (out)) \
  SLOT(147, CGFXDevice, IsAlphaTestEnabled, bool, (), ()) \
  SLOT(148, CGFXDevice, SetAlphaTestEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(149, CGFXDevice, SetAlphaFunction, bool, (int32_t function, float reference), (function, reference)) \
  SLOT(150, CGFXDevice, GetAlphaFunction, bool, (int32_t* function, float* reference), (function, reference)) \
  SLOT(151, CGFXDevice, IsVertexBlendSupported, bool, (), ()) \
  SLOT(152, CGFXDevice, GetMaxBlendMatrices, int32_t, (), ()) \
  SLOT(153, CGFXDevice, SetBlendMatrix, bool, (int32_t index, const Matrix43* matrix), (index, matrix)) \
  SLOT(154, CGFXDevice, GetBlendMatrix, bool, (int32_t index, Matrix43* out), (index, out)) \
  SLOT(155, CGFXDevice, SetBlendMatrixCount, bool, (int32_t count), (count)) \
  SLOT(156, CGFXDevice, GetBlendMatrixCount, int32_t, (), ()) \
  SLOT(157, CGFXDevice, IsAntialiasSupported, bool, (), ()) \
  SLOT(158, CGFXDevice, IsAntialiasEnabled, bool, (), ()) \
  SLOT(159, CGFXDevice, SetAntialiasEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(160, CGFXDevice, IgnoreOptionB, void, (int32_t value), (value)) \
  SLOT(161, CGFXDevice, IsGammaSupported, bool, (), ()) \
  SLOT(162, CGFXDevice, IsGammaCalibrationSupported, bool, (), ()) \
  SLOT(163, CGFXDevice, SetGammaRamp, bool, (const DDGAMMARAMP* ramp, bool calibrate), (ramp, calibrate)) \
  SLOT(164, CGFXDevice, GetGammaRamp, bool, (DDGAMMARAMP* out), (out)) \
  SLOT(165, CGFXDevice, GetViewTransform, const D3DMATRIX*, (), ()) \
  SLOT(166, CGFXDevice, GetProjectionTransform, const D3DMATRIX*, (), ()) \
  SLOT(167, CGFXDevice, GetScreenTransform, const D3DMATRIX*, (), ()) \
  SLOT(168, CGFXDevice, IsVSyncEnabled, bool, (), ()) \
  SLOT(169, CGFXDevice, SetVSyncEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(170, CGFXDevice, IsClippingEnabled, bool, (), ()) \
  SLOT(171, CGFXDevice, SetClippingEnabled, bool, (uint8_t enabled), (enabled)) \
  SLOT(172, CGFXD3DDevice, DrawTestQuad, void, (), ())
// clang-format on

namespace forwarding {

// Slot names by index, and each slot's parameter names as one text
// ("enable3D, bufferCount, fullScreen, window"), for observers that print.
#define GFX_SLOT_NAME_ROW(index, owner, name, answer, parameters, arguments) #name,
inline constexpr const char* kSlotNames[] = {GFX_DEVICE_SLOT_LIST(GFX_SLOT_NAME_ROW)};
#undef GFX_SLOT_NAME_ROW

#define GFX_SLOT_ARGUMENTS_ROW(index, owner, name, answer, parameters, arguments) #arguments,
inline constexpr const char* kSlotArgumentNames[] = {GFX_DEVICE_SLOT_LIST(GFX_SLOT_ARGUMENTS_ROW)};
#undef GFX_SLOT_ARGUMENTS_ROW

#define GFX_SLOT_INDEX_ROW(index, owner, name, answer, parameters, arguments) index,
inline constexpr int kSlotIndices[] = {GFX_DEVICE_SLOT_LIST(GFX_SLOT_INDEX_ROW)};
#undef GFX_SLOT_INDEX_ROW

static_assert(std::size(kSlotNames) == kDeviceSlotCount);
static_assert(std::size(kSlotIndices) == kDeviceSlotCount);

constexpr bool IndicesRunInOrder() {
  for (int i = 0; i < kDeviceSlotCount; ++i)
    if (kSlotIndices[i] != i) return false;
  return true;
}
static_assert(IndicesRunInOrder(), "the list's rows are in slot order, one per slot");

// A slot as a type, so that an observer can overload its hooks per slot.
template <int Index>
struct Slot {
  static_assert(Index >= 0 && Index < kDeviceSlotCount);
  static constexpr int index = Index;
  static constexpr const char* name = kSlotNames[Index];
};

}  // namespace forwarding

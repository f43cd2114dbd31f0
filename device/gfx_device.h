// The interface the engine programs against. The engine calls these
// operations by their position in the virtual table, so the order of the
// declarations below is the binary contract and must never change; the
// slot number of each is given beside it.
//
// Two forms keep the table identical to what the engine's compiler expects:
// slot 0 is an explicit deleting destructor taking a flags word (bit 0: free
// the memory) that answers this; and every record the engine receives by
// value is returned through a result pointer passed first and handed back.
#pragma once

#include <cstdint>
#include <type_traits>

#include "device/surface_info.h"
#include "device/adapter_records.h"
#include "pipeline/draw_types.h"
#include "pipeline/light_types.h"
#include "pipeline/material_types.h"
#include "pipeline/state_types.h"
#include "pipeline/transform_types.h"
#include "platform/platform.h"
#include "resources/texture_types.h"
#include "resources/vertex_buffer_types.h"

// Bit 0 of the flags of the deleting destructor.
inline constexpr uint32_t kFreeDeviceMemory = 1;

// The contract between engine and device: pure virtual operations and no data, so an
// implementation has to supply every slot. A declaration inserted or removed in the middle shifts
// all later ones; with four-byte table entries BeginFrame, slot 49, lies at byte 196, and one
// insertion above it would make that offset reach IsGammaSupported's neighbours' kind of mistake:
// the wrong operation, with no compile error. Keep the names distinct too, because Microsoft's
// compiler groups overloaded virtuals together instead of following declaration order.
class CGFXDevice {
 public:
  /*   0 */ virtual void* DeletingDestructor(uint32_t flags) = 0;
  /*   1 */ virtual bool Configure(bool enable3D, int32_t bufferCount, bool fullScreen, HWND window) = 0;
  /*   2 */ virtual void Shutdown() = 0;
  /*   3 */ virtual void RecreateWindowSurfaces(HWND window) = 0;
  /*   4 */ virtual void ReleaseDisplayResources() = 0;
  /*   5 */ virtual bool IsStarted() = 0;
  /*   6 */ virtual uint32_t GetTextureMemory(bool total) = 0;
  /*   7 */ virtual void SetWindow(HWND window) = 0;
  /*   8 */ virtual DisplayModeList* GetDisplayModes() = 0;
  /*   9 */ virtual DisplayModeList* GetDeviceDisplayModes() = 0;
  /*  10 */ virtual bool StartDevice(const DisplayMode* mode) = 0;
  /*  11 */ virtual bool StartDeviceWithMode(int32_t index) = 0;
  /*  12 */ virtual bool SetFullScreen(bool fullScreen) = 0;
  /*  13 */ virtual bool SwitchMode(HWND window, bool fullScreen, const DisplayMode* mode) = 0;
  /*  14 */ virtual bool GetCurrentDisplayMode(DisplayMode* out) = 0;
  /*  15 */ virtual bool PresentRect(const RECT* rect) = 0;
  /*  16 */ virtual bool Present() = 0;
  /*  17 */ virtual bool SetWindowClipper(bool enable) = 0;
  /*  18 */ virtual HDC GetSurfaceDC(TextureRecord* record) = 0;
  /*  19 */ virtual int32_t ReleaseSurfaceDC(TextureRecord* record, HDC dc) = 0;
  /*  20 */ virtual bool CheckSurfacesLost() = 0;
  /*  21 */ virtual TextureRecord* GetBackBufferTexture() = 0;
  /*  22 */ virtual TextureRecord* CreateImageSurface(const TextureDesc* desc) = 0;
  /*  23 */ virtual bool IsSurfaceOptionSupported(uint32_t option) = 0;
  /*  24 */ virtual void DestroyTexture(TextureRecord* record) = 0;
  /*  25 */ virtual TextureDesc* GetTextureDesc(TextureDesc* result, const TextureRecord* record) = 0;
  /*  26 */ virtual bool LockAndDescribeTexture(TextureRecord* record, TextureDesc* out) = 0;
  /*  27 */ virtual bool LockTexture(TextureRecord* record) = 0;
  /*  28 */ virtual void UnlockTexture(TextureRecord* record) = 0;
  /*  29 */ virtual void SetTexturePalette(TextureRecord* record, const uint32_t* colours) = 0;
  /*  30 */ virtual void UpdateTexturePalette(TextureRecord* record, int32_t first, int32_t count) = 0;
  /*  31 */ virtual void IgnoreSurfaceRequest(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) = 0;
  /*  32 */ virtual SurfaceInfo* GetSurfaceInfoA(SurfaceInfo* result) = 0;
  /*  33 */ virtual SurfaceInfo* GetSurfaceInfoB(SurfaceInfo* result) = 0;
  /*  34 */ virtual SurfaceInfo* GetSurfaceInfoC(SurfaceInfo* result) = 0;
  /*  35 */ virtual bool BlitTexture(TextureRecord* destination, const RECT* destinationRect, TextureRecord* source,
                                     const RECT* sourceRect, uint32_t unused) = 0;
  /*  36 */ virtual bool StretchBlitTexture(TextureRecord* destination, const RECT* destinationRect,
                                            TextureRecord* source, const RECT* sourceRect, uint32_t unused) = 0;
  /*  37 */ virtual bool SetLocalMatrixEnabled(bool enable) = 0;
  /*  38 */ virtual bool IsLocalMatrixEnabled() = 0;
  /*  39 */ virtual bool ApplyWorldTransforms() = 0;
  /*  40 */ virtual bool SetMatrix(const Matrix43* matrix, MatrixTarget target) = 0;
  /*  41 */ virtual bool GetMatrix(Matrix43* out, MatrixTarget target) = 0;
  /*  42 */ virtual const float* GetFrustumPlanes(int32_t unused) = 0;
  /*  43 */ virtual bool SetFrustumPlanesEnabled(int32_t enable) = 0;
  /*  44 */ virtual const Matrix43* GetObjectToCameraMatrix() = 0;
  /*  45 */ virtual bool SetCamera(const float* position, float yaw, float pitch, float roll, float zoom) = 0;
  /*  46 */ virtual bool ProjectPoints(const float* source, int32_t sourceStride, float* destination,
                                       int32_t destinationStride, int32_t count) = 0;
  /*  47 */ virtual bool DrawIndexedVertexBuffer(int32_t primitiveType, VertexBufferRecord* buffer,
                                                 const uint16_t* indices, uint32_t indexCount, int32_t startVertex,
                                                 int32_t vertexCount, uint32_t unused) = 0;
  /*  48 */ virtual bool DrawIndexedVertices(int32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                                             uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                             uint32_t unused) = 0;
  /*  49 */ virtual bool BeginFrame() = 0;
  /*  50 */ virtual bool IsFrameReady() = 0;
  /*  51 */ virtual bool EndFrame() = 0;
  /*  52 */ virtual bool ClearFrame() = 0;
  /*  53 */ virtual bool SetZFunction(int32_t function) = 0;
  /*  54 */ virtual bool EnableZBuffer() = 0;
  /*  55 */ virtual bool DisableZBuffer() = 0;
  /*  56 */ virtual bool IsZBufferEnabled() = 0;
  /*  57 */ virtual int32_t GetZBias() = 0;
  /*  58 */ virtual bool SetZBias(const int32_t* bias) = 0;
  /*  59 */ virtual const TextureFormatList* GetTextureFormats() = 0;
  /*  60 */ virtual TextureRecord* CreateTexture(const TextureDesc* desc, int32_t usage, int32_t levels) = 0;
  /*  61 */ virtual bool LockTextureLevel(TextureRecord* record, TextureDesc* out, int32_t level) = 0;
  /*  62 */ virtual bool GenerateMipLevels(TextureRecord* record) = 0;
  /*  63 */ virtual bool BindTexture(TextureRecord* record) = 0;
  /*  64 */ virtual bool PreloadTexture(TextureRecord* record) = 0;
  /*  65 */ virtual bool SetTextureColorKey(TextureRecord* record, uint32_t key) = 0;
  /*  66 */ virtual TextureRecord* GetBoundTexture() = 0;
  /*  67 */ virtual int32_t GetDefaultMipLevels() = 0;
  /*  68 */ virtual bool SetDefaultMipLevels(int32_t levels) = 0;
  /*  69 */ virtual bool IsTextureFilterSupported(int32_t filter) = 0;
  /*  70 */ virtual bool SetTextureFilter(int32_t filter) = 0;
  /*  71 */ virtual int32_t GetTextureFilter() = 0;
  /*  72 */ virtual VertexBufferRecord* CreateVertexBufferWithData(const VertexBufferDesc* desc, const void* data) = 0;
  /*  73 */ virtual VertexBufferRecord* CreateEmptyVertexBuffer(const VertexBufferDesc* desc, uint8_t systemMemory) = 0;
  /*  74 */ virtual bool DestroyVertexBuffer(VertexBufferRecord* record) = 0;
  /*  75 */ virtual VertexBufferDesc* GetVertexBufferDesc(VertexBufferDesc* result, const VertexBufferRecord* record) = 0;
  /*  76 */ virtual bool LockVertexBuffer(VertexBufferRecord* record, VertexBufferDesc* out) = 0;
  /*  77 */ virtual bool LockVertexBufferWriteOnly(VertexBufferRecord* record, VertexBufferDesc* out,
                                                   uint8_t noOverwrite, uint8_t discard) = 0;
  /*  78 */ virtual bool UnlockVertexBuffer(VertexBufferRecord* record) = 0;
  /*  79 */ virtual bool OptimizeVertexBuffer(VertexBufferRecord* record) = 0;
  /*  80 */ virtual bool ProcessVertexBuffer(uint32_t destinationIndex, uint32_t sourceIndex, uint32_t count,
                                             VertexBufferRecord* source, VertexBufferRecord* destination,
                                             uint8_t clip) = 0;
  /*  81 */ virtual MaterialRecord* CreateMaterial(const MaterialDesc* desc) = 0;
  /*  82 */ virtual bool DestroyMaterial(MaterialRecord* record) = 0;
  /*  83 */ virtual bool UpdateMaterial(MaterialRecord* record, const MaterialDesc* desc) = 0;
  /*  84 */ virtual bool GetMaterialDesc(const MaterialRecord* record, MaterialDesc* out) = 0;
  /*  85 */ virtual bool SelectMaterial(MaterialRecord* record) = 0;
  /*  86 */ virtual MaterialRecord* GetSelectedMaterial() = 0;
  /*  87 */ virtual bool SelectDefaultMaterial() = 0;
  /*  88 */ virtual bool SetAmbientEnabled(uint8_t enabled) = 0;
  /*  89 */ virtual bool IsAmbientEnabled() = 0;
  /*  90 */ virtual bool SetAmbientColor(float red, float green, float blue) = 0;
  /*  91 */ virtual float* GetAmbientColor(float* out) = 0;
  /*  92 */ virtual LightRecord* CreateLight(const LightDesc* desc, uint8_t enabled) = 0;
  /*  93 */ virtual bool DestroyLight(LightRecord* record) = 0;
  /*  94 */ virtual bool UpdateLight(LightRecord* record, const LightDesc* desc) = 0;
  /*  95 */ virtual bool GetLightDesc(const LightRecord* record, LightDesc* out) = 0;
  /*  96 */ virtual bool SetLightEnabled(LightRecord* record, uint8_t enabled) = 0;
  /*  97 */ virtual bool IsLightEnabled(const LightRecord* record) = 0;
  /*  98 */ virtual bool IsLightTypeSupported(int32_t type) = 0;
  /*  99 */ virtual bool SetViewport(const ViewportDesc* viewport) = 0;
  /* 100 */ virtual bool GetViewport(ViewportDesc* out) = 0;
  /* 101 */ virtual bool IsPerspectiveCorrectionEnabled() = 0;
  /* 102 */ virtual bool SetPerspectiveCorrectionEnabled(uint8_t enabled) = 0;
  /* 103 */ virtual bool IsPerspectiveCorrectionSupported() = 0;
  /* 104 */ virtual bool IsColorKeyEnabled() = 0;
  /* 105 */ virtual bool SetColorKeyEnabled(uint8_t enabled) = 0;
  /* 106 */ virtual bool IsColorKeySupported() = 0;
  /* 107 */ virtual bool IsAlphaBlendEnabled() = 0;
  /* 108 */ virtual bool SetAlphaBlendEnabled(uint8_t enabled) = 0;
  /* 109 */ virtual bool IsAlphaBlendSupported() = 0;
  /* 110 */ virtual int32_t GetShadeMode() = 0;
  /* 111 */ virtual bool SetShadeMode(int32_t mode) = 0;
  /* 112 */ virtual bool IsShadeModeSupported(int32_t mode) = 0;
  /* 113 */ virtual bool IsDitherEnabled() = 0;
  /* 114 */ virtual bool SetDitherEnabled(uint8_t enabled) = 0;
  /* 115 */ virtual bool IsDitherSupported() = 0;
  /* 116 */ virtual int32_t GetFillMode() = 0;
  /* 117 */ virtual bool SetFillMode(int32_t mode) = 0;
  /* 118 */ virtual bool IsFillModeSupported(int32_t mode) = 0;
  /* 119 */ virtual int32_t GetCullMode() = 0;
  /* 120 */ virtual bool SetCullMode(int32_t mode) = 0;
  /* 121 */ virtual bool IsCullModeSupported(int32_t mode) = 0;
  /* 122 */ virtual bool IsZWriteEnabled() = 0;
  /* 123 */ virtual bool SetZWriteEnabled(uint8_t enabled) = 0;
  /* 124 */ virtual int32_t GetTextureAddressMode() = 0;
  /* 125 */ virtual bool SetTextureAddressMode(int32_t mode) = 0;
  /* 126 */ virtual bool IsTextureAddressModeSupported(int32_t mode) = 0;
  /* 127 */ virtual bool IsFogEnabled() = 0;
  /* 128 */ virtual bool SetFogEnabled(uint8_t enabled) = 0;
  /* 129 */ virtual bool IsFogSupported() = 0;
  /* 130 */ virtual bool SetFogParameters(const FogParameters* parameters) = 0;
  /* 131 */ virtual FogParameters* GetFogParameters(FogParameters* out) = 0;
  /* 132 */ virtual bool IsSpecularEnabled() = 0;
  /* 133 */ virtual bool SetSpecularEnabled(uint8_t enabled) = 0;
  /* 134 */ virtual bool IsSpecularSupported() = 0;
  /* 135 */ virtual int32_t GetBlendMode() = 0;
  /* 136 */ virtual bool SetBlendMode(int32_t mode) = 0;
  /* 137 */ virtual bool IsBlendModeSupported(int32_t mode) = 0;
  /* 138 */ virtual bool FillTextureRect(TextureRecord* record, const RECT* rect, uint32_t colour) = 0;
  /* 139 */ virtual void IgnoreOptionA(int32_t value) = 0;
  /* 140 */ virtual bool IsOptionASupported() = 0;
  /* 141 */ virtual bool IsStencilEnabled() = 0;
  /* 142 */ virtual bool SetStencilEnabled(uint8_t enabled) = 0;
  /* 143 */ virtual bool IsStencilSupported() = 0;
  /* 144 */ virtual int32_t GetStencilBitDepth() = 0;
  /* 145 */ virtual bool SetStencilParameters(const StencilParameters* parameters) = 0;
  /* 146 */ virtual bool GetStencilParameters(StencilParameters* out) = 0;
  /* 147 */ virtual bool IsAlphaTestEnabled() = 0;
  /* 148 */ virtual bool SetAlphaTestEnabled(uint8_t enabled) = 0;
  /* 149 */ virtual bool SetAlphaFunction(int32_t function, float reference) = 0;
  /* 150 */ virtual bool GetAlphaFunction(int32_t* function, float* reference) = 0;
  /* 151 */ virtual bool IsVertexBlendSupported() = 0;
  /* 152 */ virtual int32_t GetMaxBlendMatrices() = 0;
  /* 153 */ virtual bool SetBlendMatrix(int32_t index, const Matrix43* matrix) = 0;
  /* 154 */ virtual bool GetBlendMatrix(int32_t index, Matrix43* out) = 0;
  /* 155 */ virtual bool SetBlendMatrixCount(int32_t count) = 0;
  /* 156 */ virtual int32_t GetBlendMatrixCount() = 0;
  /* 157 */ virtual bool IsAntialiasSupported() = 0;
  /* 158 */ virtual bool IsAntialiasEnabled() = 0;
  /* 159 */ virtual bool SetAntialiasEnabled(uint8_t enabled) = 0;
  /* 160 */ virtual void IgnoreOptionB(int32_t value) = 0;
  /* 161 */ virtual bool IsGammaSupported() = 0;
  /* 162 */ virtual bool IsGammaCalibrationSupported() = 0;
  /* 163 */ virtual bool SetGammaRamp(const DDGAMMARAMP* ramp, bool calibrate) = 0;
  /* 164 */ virtual bool GetGammaRamp(DDGAMMARAMP* out) = 0;
  /* 165 */ virtual const D3DMATRIX* GetViewTransform() = 0;
  /* 166 */ virtual const D3DMATRIX* GetProjectionTransform() = 0;
  /* 167 */ virtual const D3DMATRIX* GetScreenTransform() = 0;
  /* 168 */ virtual bool IsVSyncEnabled() = 0;
  /* 169 */ virtual bool SetVSyncEnabled(uint8_t enabled) = 0;
  /* 170 */ virtual bool IsClippingEnabled() = 0;
  /* 171 */ virtual bool SetClippingEnabled(uint8_t enabled) = 0;

 protected:
  // Protected, as only a derived device is ever constructed. There are no members to initialise
  // here; state belongs to the implementation.
  CGFXDevice() = default;
  // Deliberately not virtual: a virtual destructor would claim a table entry of its own and push
  // the numbered slots out of place. Being protected, it also stops outside code from writing
  // delete on an interface pointer, which would bypass the implementation's teardown. Destruction
  // goes through slot 0 instead, where kFreeDeviceMemory in the flags asks for the memory to be
  // freed as well.
  ~CGFXDevice() = default;
};

static_assert(sizeof(CGFXDevice) == sizeof(void*), "the interface holds only its table pointer");
static_assert(!std::has_virtual_destructor_v<CGFXDevice>, "a compiler-made virtual destructor would take two slots");

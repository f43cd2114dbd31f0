// The library's device: the one implementation of CGFXDevice, driving
// DirectDraw 7 and Direct3D 7 for one adapter. Its state is the composition
// of one struct per concern; each operation lives in the file of its concern
// (device/startup.cpp, resources/texture_records.cpp,
// pipeline/render_states.cpp, ...).
#pragma once

#include <cstdint>

#include "device/device_state.h"
#include "device/gfx_device.h"
#include "pipeline/cached_states.h"
#include "pipeline/pipeline_state.h"
#include "platform/platform.h"
#include "resources/resource_state.h"
#include "support/step_sequence.h"

class CGFXD3DDevice final : public CGFXDevice {
 public:
  // The table is kept by pointer and must outlive the device. The index is used at once to fetch
  // the adapter, without a range check, so it must be valid. A DirectDraw failure is not reported:
  // the listing is skipped and the object is still constructed. An exception during the listing is
  // passed on after both interfaces are released. In each case m_directDraw is null afterwards.
  CGFXD3DDevice(AdapterTableArray* table, int32_t adapterIndex);
  // Releases no DirectDraw or Direct3D interface, so Shutdown has to come first on a started
  // device. DeletingDestructor calls this explicitly and passes the memory to MemFree only when
  // kFreeDeviceMemory is set; an object that was not allocated to match MemFree must be destroyed
  // without that flag.
  ~CGFXD3DDevice();
  // The destructor frees the texture format entries through a raw pointer, so two copies of one
  // device would free the same block twice.
  CGFXD3DDevice(const CGFXD3DDevice&) = delete;
  CGFXD3DDevice& operator=(const CGFXD3DDevice&) = delete;

  // The interface, in slot order.
  /*   0 */ void* DeletingDestructor(uint32_t flags) override;
  /*   1 */ bool Configure(bool enable3D, int32_t bufferCount, bool fullScreen, HWND window) override;
  /*   2 */ void Shutdown() override;
  /*   3 */ void RecreateWindowSurfaces(HWND window) override;
  /*   4 */ void ReleaseDisplayResources() override;
  /*   5 */ bool IsStarted() override;
  /*   6 */ uint32_t GetTextureMemory(bool total) override;
  /*   7 */ void SetWindow(HWND window) override;
  /*   8 */ DisplayModeList* GetDisplayModes() override;
  /*   9 */ DisplayModeList* GetDeviceDisplayModes() override;
  /*  10 */ bool StartDevice(const DisplayMode* mode) override;
  /*  11 */ bool StartDeviceWithMode(int32_t index) override;
  /*  12 */ bool SetFullScreen(bool fullScreen) override;
  /*  13 */ bool SwitchMode(HWND window, bool fullScreen, const DisplayMode* mode) override;
  /*  14 */ bool GetCurrentDisplayMode(DisplayMode* out) override;
  /*  15 */ bool PresentRect(const RECT* rect) override;
  /*  16 */ bool Present() override;
  /*  17 */ bool SetWindowClipper(bool enable) override;
  /*  18 */ HDC GetSurfaceDC(TextureRecord* record) override;
  /*  19 */ int32_t ReleaseSurfaceDC(TextureRecord* record, HDC dc) override;
  /*  20 */ bool CheckSurfacesLost() override;
  /*  21 */ TextureRecord* GetBackBufferTexture() override;
  /*  22 */ TextureRecord* CreateImageSurface(const TextureDesc* desc) override;
  /*  23 */ bool IsSurfaceOptionSupported(uint32_t option) override;
  /*  24 */ void DestroyTexture(TextureRecord* record) override;
  /*  25 */ TextureDesc* GetTextureDesc(TextureDesc* result, const TextureRecord* record) override;
  /*  26 */ bool LockAndDescribeTexture(TextureRecord* record, TextureDesc* out) override;
  /*  27 */ bool LockTexture(TextureRecord* record) override;
  /*  28 */ void UnlockTexture(TextureRecord* record) override;
  /*  29 */ void SetTexturePalette(TextureRecord* record, const uint32_t* colours) override;
  /*  30 */ void UpdateTexturePalette(TextureRecord* record, int32_t first, int32_t count) override;
  /*  31 */ void IgnoreSurfaceRequest(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) override;
  /*  32 */ SurfaceInfo* GetSurfaceInfoA(SurfaceInfo* result) override;
  /*  33 */ SurfaceInfo* GetSurfaceInfoB(SurfaceInfo* result) override;
  /*  34 */ SurfaceInfo* GetSurfaceInfoC(SurfaceInfo* result) override;
  /*  35 */ bool BlitTexture(TextureRecord* destination, const RECT* destinationRect, TextureRecord* source, const RECT* sourceRect, uint32_t unused) override;
  /*  36 */ bool StretchBlitTexture(TextureRecord* destination, const RECT* destinationRect, TextureRecord* source, const RECT* sourceRect, uint32_t unused) override;
  /*  37 */ bool SetLocalMatrixEnabled(bool enable) override;
  /*  38 */ bool IsLocalMatrixEnabled() override;
  /*  39 */ bool ApplyWorldTransforms() override;
  /*  40 */ bool SetMatrix(const Matrix43* matrix, MatrixTarget target) override;
  /*  41 */ bool GetMatrix(Matrix43* out, MatrixTarget target) override;
  /*  42 */ const float* GetFrustumPlanes(int32_t unused) override;
  /*  43 */ bool SetFrustumPlanesEnabled(int32_t enable) override;
  /*  44 */ const Matrix43* GetObjectToCameraMatrix() override;
  /*  45 */ bool SetCamera(const float* position, float yaw, float pitch, float roll, float zoom) override;
  /*  46 */ bool ProjectPoints(const float* source, int32_t sourceStride, float* destination, int32_t destinationStride, int32_t count) override;
  /*  47 */ bool DrawIndexedVertexBuffer(int32_t primitiveType, VertexBufferRecord* buffer, const uint16_t* indices, uint32_t indexCount, int32_t startVertex, int32_t vertexCount, uint32_t unused) override;
  /*  48 */ bool DrawIndexedVertices(int32_t primitiveType, uint32_t vertexFormat, const void* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t unused) override;
  /*  49 */ bool BeginFrame() override;
  /*  50 */ bool IsFrameReady() override;
  /*  51 */ bool EndFrame() override;
  /*  52 */ bool ClearFrame() override;
  /*  53 */ bool SetZFunction(int32_t function) override;
  /*  54 */ bool EnableZBuffer() override;
  /*  55 */ bool DisableZBuffer() override;
  /*  56 */ bool IsZBufferEnabled() override;
  /*  57 */ int32_t GetZBias() override;
  /*  58 */ bool SetZBias(const int32_t* bias) override;
  /*  59 */ const TextureFormatList* GetTextureFormats() override;
  /*  60 */ TextureRecord* CreateTexture(const TextureDesc* desc, int32_t usage, int32_t levels) override;
  /*  61 */ bool LockTextureLevel(TextureRecord* record, TextureDesc* out, int32_t level) override;
  /*  62 */ bool GenerateMipLevels(TextureRecord* record) override;
  /*  63 */ bool BindTexture(TextureRecord* record) override;
  /*  64 */ bool PreloadTexture(TextureRecord* record) override;
  /*  65 */ bool SetTextureColorKey(TextureRecord* record, uint32_t key) override;
  /*  66 */ TextureRecord* GetBoundTexture() override;
  /*  67 */ int32_t GetDefaultMipLevels() override;
  /*  68 */ bool SetDefaultMipLevels(int32_t levels) override;
  /*  69 */ bool IsTextureFilterSupported(int32_t filter) override;
  /*  70 */ bool SetTextureFilter(int32_t filter) override;
  /*  71 */ int32_t GetTextureFilter() override;
  /*  72 */ VertexBufferRecord* CreateVertexBufferWithData(const VertexBufferDesc* desc, const void* data) override;
  /*  73 */ VertexBufferRecord* CreateEmptyVertexBuffer(const VertexBufferDesc* desc, uint8_t systemMemory) override;
  /*  74 */ bool DestroyVertexBuffer(VertexBufferRecord* record) override;
  /*  75 */ VertexBufferDesc* GetVertexBufferDesc(VertexBufferDesc* result, const VertexBufferRecord* record) override;
  /*  76 */ bool LockVertexBuffer(VertexBufferRecord* record, VertexBufferDesc* out) override;
  /*  77 */ bool LockVertexBufferWriteOnly(VertexBufferRecord* record, VertexBufferDesc* out, uint8_t noOverwrite, uint8_t discard) override;
  /*  78 */ bool UnlockVertexBuffer(VertexBufferRecord* record) override;
  /*  79 */ bool OptimizeVertexBuffer(VertexBufferRecord* record) override;
  /*  80 */ bool ProcessVertexBuffer(uint32_t destinationIndex, uint32_t sourceIndex, uint32_t count, VertexBufferRecord* source, VertexBufferRecord* destination, uint8_t clip) override;
  /*  81 */ MaterialRecord* CreateMaterial(const MaterialDesc* desc) override;
  /*  82 */ bool DestroyMaterial(MaterialRecord* record) override;
  /*  83 */ bool UpdateMaterial(MaterialRecord* record, const MaterialDesc* desc) override;
  /*  84 */ bool GetMaterialDesc(const MaterialRecord* record, MaterialDesc* out) override;
  /*  85 */ bool SelectMaterial(MaterialRecord* record) override;
  /*  86 */ MaterialRecord* GetSelectedMaterial() override;
  /*  87 */ bool SelectDefaultMaterial() override;
  /*  88 */ bool SetAmbientEnabled(uint8_t enabled) override;
  /*  89 */ bool IsAmbientEnabled() override;
  /*  90 */ bool SetAmbientColor(float red, float green, float blue) override;
  /*  91 */ float* GetAmbientColor(float* out) override;
  /*  92 */ LightRecord* CreateLight(const LightDesc* desc, uint8_t enabled) override;
  /*  93 */ bool DestroyLight(LightRecord* record) override;
  /*  94 */ bool UpdateLight(LightRecord* record, const LightDesc* desc) override;
  /*  95 */ bool GetLightDesc(const LightRecord* record, LightDesc* out) override;
  /*  96 */ bool SetLightEnabled(LightRecord* record, uint8_t enabled) override;
  /*  97 */ bool IsLightEnabled(const LightRecord* record) override;
  /*  98 */ bool IsLightTypeSupported(int32_t type) override;
  /*  99 */ bool SetViewport(const ViewportDesc* viewport) override;
  /* 100 */ bool GetViewport(ViewportDesc* out) override;
  /* 101 */ bool IsPerspectiveCorrectionEnabled() override;
  /* 102 */ bool SetPerspectiveCorrectionEnabled(uint8_t enabled) override;
  /* 103 */ bool IsPerspectiveCorrectionSupported() override;
  /* 104 */ bool IsColorKeyEnabled() override;
  /* 105 */ bool SetColorKeyEnabled(uint8_t enabled) override;
  /* 106 */ bool IsColorKeySupported() override;
  /* 107 */ bool IsAlphaBlendEnabled() override;
  /* 108 */ bool SetAlphaBlendEnabled(uint8_t enabled) override;
  /* 109 */ bool IsAlphaBlendSupported() override;
  /* 110 */ int32_t GetShadeMode() override;
  /* 111 */ bool SetShadeMode(int32_t mode) override;
  /* 112 */ bool IsShadeModeSupported(int32_t mode) override;
  /* 113 */ bool IsDitherEnabled() override;
  /* 114 */ bool SetDitherEnabled(uint8_t enabled) override;
  /* 115 */ bool IsDitherSupported() override;
  /* 116 */ int32_t GetFillMode() override;
  /* 117 */ bool SetFillMode(int32_t mode) override;
  /* 118 */ bool IsFillModeSupported(int32_t mode) override;
  /* 119 */ int32_t GetCullMode() override;
  /* 120 */ bool SetCullMode(int32_t mode) override;
  /* 121 */ bool IsCullModeSupported(int32_t mode) override;
  /* 122 */ bool IsZWriteEnabled() override;
  /* 123 */ bool SetZWriteEnabled(uint8_t enabled) override;
  /* 124 */ int32_t GetTextureAddressMode() override;
  /* 125 */ bool SetTextureAddressMode(int32_t mode) override;
  /* 126 */ bool IsTextureAddressModeSupported(int32_t mode) override;
  /* 127 */ bool IsFogEnabled() override;
  /* 128 */ bool SetFogEnabled(uint8_t enabled) override;
  /* 129 */ bool IsFogSupported() override;
  /* 130 */ bool SetFogParameters(const FogParameters* parameters) override;
  /* 131 */ FogParameters* GetFogParameters(FogParameters* out) override;
  /* 132 */ bool IsSpecularEnabled() override;
  /* 133 */ bool SetSpecularEnabled(uint8_t enabled) override;
  /* 134 */ bool IsSpecularSupported() override;
  /* 135 */ int32_t GetBlendMode() override;
  /* 136 */ bool SetBlendMode(int32_t mode) override;
  /* 137 */ bool IsBlendModeSupported(int32_t mode) override;
  /* 138 */ bool FillTextureRect(TextureRecord* record, const RECT* rect, uint32_t colour) override;
  /* 139 */ void IgnoreOptionA(int32_t value) override;
  /* 140 */ bool IsOptionASupported() override;
  /* 141 */ bool IsStencilEnabled() override;
  /* 142 */ bool SetStencilEnabled(uint8_t enabled) override;
  /* 143 */ bool IsStencilSupported() override;
  /* 144 */ int32_t GetStencilBitDepth() override;
  /* 145 */ bool SetStencilParameters(const StencilParameters* parameters) override;
  /* 146 */ bool GetStencilParameters(StencilParameters* out) override;
  /* 147 */ bool IsAlphaTestEnabled() override;
  /* 148 */ bool SetAlphaTestEnabled(uint8_t enabled) override;
  /* 149 */ bool SetAlphaFunction(int32_t function, float reference) override;
  /* 150 */ bool GetAlphaFunction(int32_t* function, float* reference) override;
  /* 151 */ bool IsVertexBlendSupported() override;
  /* 152 */ int32_t GetMaxBlendMatrices() override;
  /* 153 */ bool SetBlendMatrix(int32_t index, const Matrix43* matrix) override;
  /* 154 */ bool GetBlendMatrix(int32_t index, Matrix43* out) override;
  /* 155 */ bool SetBlendMatrixCount(int32_t count) override;
  /* 156 */ int32_t GetBlendMatrixCount() override;
  /* 157 */ bool IsAntialiasSupported() override;
  /* 158 */ bool IsAntialiasEnabled() override;
  /* 159 */ bool SetAntialiasEnabled(uint8_t enabled) override;
  /* 160 */ void IgnoreOptionB(int32_t value) override;
  /* 161 */ bool IsGammaSupported() override;
  /* 162 */ bool IsGammaCalibrationSupported() override;
  /* 163 */ bool SetGammaRamp(const DDGAMMARAMP* ramp, bool calibrate) override;
  /* 164 */ bool GetGammaRamp(DDGAMMARAMP* out) override;
  /* 165 */ const D3DMATRIX* GetViewTransform() override;
  /* 166 */ const D3DMATRIX* GetProjectionTransform() override;
  /* 167 */ const D3DMATRIX* GetScreenTransform() override;
  /* 168 */ bool IsVSyncEnabled() override;
  /* 169 */ bool SetVSyncEnabled(uint8_t enabled) override;
  /* 170 */ bool IsClippingEnabled() override;
  /* 171 */ bool SetClippingEnabled(uint8_t enabled) override;

  // Not part of the engine's interface.
  /* 172 */ virtual void DrawTestQuad();

  // The device's state by concern, each with its fields under their own
  // names; values are those after construction.
  DisplayState display;
  PresentationState presentation;
  GammaState gamma;
  // Owns the entries of m_textureFormats, which the destructor gives to MemFree; whatever fills
  // the list must allocate it to match.
  TextureState textures;
  VertexBufferState vertexBuffers;
  TransformState transforms;
  // Holds the values last set, so that a setter can compare and leave out a call that changes
  // nothing. Code that changes a render state behind the cache's back makes later comparisons
  // wrong.
  RenderStateCache renderStates;
  FogState fog;
  // The ambient colour is sent with each call, without a comparison against the stored value.
  LightState lights;
  MaterialState materials;
  ProjectionBuffers projection;

  // The 3D-device record of this device's adapter; null without one.
  DeviceRecord* ChosenDevice() const;
  // The info line of a start-up that succeeded.
  void LogStartedDevice(const DisplayMode& mode) const;

  // Steps shared by start-up, the window rebuild and the mode switch; open
  // to tests, which drive the variants whose callers come later.
  enum class InitialStateVariant { StartUp, Restore, ModeSwitch };

  void ResetStartupState();
  void ResetModeSwitchState();
  void TearDownForModeSwitch(StepSequence& steps);
  bool ChooseRebuildDepthFormat(DDPIXELFORMAT& format);
  HRESULT CheckWindowedRendering();
  DWORD DescribePrimarySurface();
  void ApplyAntialiasHint(const DisplayMode& mode);
  void CreatePresentationSurfaces(StepSequence& steps, const DisplayMode& mode, HWND window);
  HRESULT ObtainGammaControl();
  void UsePrimaryAsBackBuffer();
  HRESULT CreateBackBuffer();
  HRESULT AttachWindowClipper(HWND window);
  bool ChooseDepthFormat(const DisplayMode& mode, DDPIXELFORMAT& format);
  HRESULT Build3DDevice(const DDPIXELFORMAT& depthFormat);
  void SetInitialViewport(StepSequence& steps);
  bool ApplyInitialState(InitialStateVariant variant, bool ready);
  bool StartFromPresentationSurfaces(StepSequence& steps, const DisplayMode& mode, InitialStateVariant variant);
  bool Start3D(StepSequence& steps, const DisplayMode& mode, InitialStateVariant variant);

  // Taking down what start-up made, in the order shutdown and release share.
  void EvictAndReleaseVertexBuffers();
  void DetachDepthBuffer();
  void LeaveFullScreen();
  void FreeBackBufferTexture();
  void ResetMaterialAndAmbient();
  void RestartLightIndices();
  void ReleaseProjectionBuffers();
  void ReleaseSurfacesAndDevice();
  void ReleaseDirectDraw();
  void ReleaseStartupObjects();

  bool SendFilterStates();

  // Vertex buffers and the device list of the hardware transform device.
  D3DVERTEXBUFFERDESC DescribeVertexBuffer(const VertexBufferDesc& desc, bool systemMemory) const;
  VertexBufferRecord* NewVertexBufferRecord(const VertexBufferDesc& desc, bool systemMemory);
  void FreeVertexBufferRecord(VertexBufferRecord* record);
  void ListVertexBuffer(VertexBufferRecord* record);
  void UnlistVertexBuffer(VertexBufferRecord* record);
  void ForgetListedVertexBuffers();
  bool LockForFilling(VertexBufferRecord* record);
  // The system copy takes what write-only locks wrote into the Direct3D
  // buffer; false when the buffer could not be read.
  bool CatchUpSystemCopy(VertexBufferRecord* record);
  // Releases the Direct3D buffer, its copy caught up first.
  void ReleaseKeepingCopy(VertexBufferRecord* record);
  // Makes every listed buffer again after its Direct3D buffer was released
  // (a mode switch); false when any could not be made or filled.
  bool RebuildListedVertexBuffers();

  // D3DRENDERSTATE_LIGHTING follows whether the vertices carry normals; the
  // cache takes the value whatever the device answered.
  HRESULT SwitchLighting(bool normals);

  HRESULT SendMaterial(const D3DMATERIAL7& material);
  HRESULT SendRenderState(D3DRENDERSTATETYPE state, DWORD value);
  // The one cached setter, for the states whose rows carry setter rules.
  template <CachedState Id>
  bool SetCachedState(int32_t value);
  HRESULT SendCachedState(const CachedStateRow& row, DWORD value);
  // Sends what the caches say the state holds.
  HRESULT SendCachedState(CachedState id);
  // After the initial state of a new 3D device: every cached state it did
  // not leave as the caches say, the selected material, the bound texture
  // and the transforms.
  HRESULT SendAsTheGetterAnswers(CachedState id);
  void ResendCachedStates(StepSequence& steps);
  void ReselectMaterial(StepSequence& steps);
  void RebindTexture(StepSequence& steps);
  bool SetZBufferState(bool enabled);
  void SendChangedFogParameters(const FogParameters& held, const FogParameters& wanted);
  bool DeviceHasCaps(DWORD devCaps);
  void ComputeFrustumPlanes(const float* position);

  bool HasSeparateBackBuffer() const;
  // Restoring a lost DirectDraw surface brings back its memory but not its contents, so a frame
  // presented after a loss has to be drawn again.
  bool FlipRestoringLostSurfaces();
  void PresentIntoWindow();
  // Driver capabilities are DirectDraw's, from the dwCaps2 field of DDCAPS, and separate from the
  // 3D capabilities kept in the device record.
  bool DriverHasCaps2(DWORD bit);

 private:
  // Releases the argument and display.m_directDraw, either of which may be null, and nulls the
  // field. The constructor calls it on both its normal and its exception path. On a started device
  // it would drop the DirectDraw object in use, so it belongs to construction only.
  void ReleaseTemporaryDirectDraw(IDirectDraw* temporary);
};

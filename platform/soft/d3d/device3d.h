// The 3D device: IDirect3DDevice7 of a render target, made by
// IDirect3D7::CreateDevice. It keeps the fixed-function state that drawing
// reads (render states, texture stages and their textures, transforms,
// viewport, material, lights) in a DeviceState, and clears the render
// target and the depth buffer attached to it in their real memory.
//
// Reference rules, as Direct3D 7 keeps them:
//  - the device holds one reference on its render target and one on the
//    DirectDraw object it was made from, released when the device dies;
//  - the depth buffer is the one attached to the render target; the device
//    holds no reference of its own on it (the render target does);
//  - SetTexture holds one reference on the texture of each stage until the
//    stage gets another texture or the device dies; GetTexture,
//    GetRenderTarget and GetDirect3D hand out a reference the caller
//    releases.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/core/com_object.h"

namespace soft {

class DirectDraw;
class Surface;

inline constexpr DWORD kTextureStageCount = 8;

// The groups of state that drawing derives data from. Every change that
// alters a value marks its group dirty; the drawing pipeline rebuilds what
// it derives from the dirty groups once per draw and then clears them.
enum StateGroup : uint32_t {
  // fill, shade, cull, last pixel, line pattern, dither, anti-aliasing, stippling, perspective
  kRasterGroup = 1u << 0,
  kDepthGroup = 1u << 1,          // z enable, z write, z function, z bias
  kStencilGroup = 1u << 2,        // stencil enable, operations, function, reference, masks
  kAlphaTestGroup = 1u << 3,      // alpha test enable, reference, function
  kBlendGroup = 1u << 4,          // alpha blending, source and destination blend, colour keying
  kFogGroup = 1u << 5,            // fog enable, colour, modes, start, end, density, range fog
  // lighting, ambient, colour vertex, local viewer, normalization, material sources, specular
  kLightingGroup = 1u << 6,
  kMaterialGroup = 1u << 7,
  kLightsGroup = 1u << 8,         // lights and which are enabled
  kTransformGroup = 1u << 9,      // world, world1..3, view, projection
  kTextureTransformGroup = 1u << 10,
  kViewportGroup = 1u << 11,
  kTextureStageGroup = 1u << 12,  // stage states, texture factor, wrapping
  kTextureGroup = 1u << 13,       // the textures bound to the stages
  kClippingGroup = 1u << 14,      // clipping, user clip planes, extents
  kVertexBlendGroup = 1u << 15,
  kAllGroups = (1u << 16) - 1,
};

struct LightSlot {
  D3DLIGHT7 light{};
  bool enabled = false;
};

// Plain state with Direct3D 7's defaults. Validation of what the program
// passes is the device's duty; the state takes whatever it is given.
class DeviceState {
 public:
  // The render target's size bounds the first viewport; depth is enabled
  // when a depth buffer is attached.
  DeviceState(DWORD targetWidth, DWORD targetHeight, bool hasDepthBuffer);

  static bool IsRenderState(DWORD state);        // a D3DRENDERSTATE_ value
  static bool IsTextureStageState(DWORD state);  // a D3DTSS_ value
  static bool IsTransformState(DWORD state);     // a D3DTRANSFORMSTATE_ value
  // The value a fresh device has, for any render state IsRenderState knows.
  static DWORD DefaultRenderState(DWORD state, bool hasDepthBuffer);
  static DWORD DefaultTextureStageState(DWORD stage, DWORD state);

  // ---- Reading (states must be valid) -----------------------------------
  DWORD renderState(DWORD state) const { return renderStates_[state]; }
  // Render states that hold a float (fog start, end and density) by bits.
  float renderStateFloat(DWORD state) const;
  DWORD textureStageState(DWORD stage, DWORD state) const { return stages_[stage][state]; }
  const D3DMATRIX& transform(DWORD state) const { return transforms_[state]; }
  const D3DVIEWPORT7& viewport() const { return viewport_; }
  const D3DMATERIAL7& material() const { return material_; }
  // Every light ever set or enabled, by index.
  const std::map<DWORD, LightSlot>& lights() const { return lights_; }
  const LightSlot* light(DWORD index) const;
  // The textures of the stages; the device holds a reference on each.
  Surface* texture(DWORD stage) const { return textures_[stage]; }

  // ---- Changing ---------------------------------------------------------
  void SetRenderState(DWORD state, DWORD value);
  // D3DTSS_ADDRESS sets D3DTSS_ADDRESSU and D3DTSS_ADDRESSV with it.
  void SetTextureStageState(DWORD stage, DWORD state, DWORD value);
  void SetTransform(DWORD state, const D3DMATRIX& matrix);
  void SetViewport(const D3DVIEWPORT7& viewport);
  void SetMaterial(const D3DMATERIAL7& material);
  // Keeps the light's enabled state; a new light starts disabled.
  void SetLight(DWORD index, const D3DLIGHT7& light);
  // A light never set becomes the default light first.
  void EnableLight(DWORD index, bool enable);
  // Only swaps the pointer; references are the device's business.
  void SetTexture(DWORD stage, Surface* texture);

  // The light a LightEnable of an index never set creates: white,
  // directional, shining along +z.
  static D3DLIGHT7 DefaultLight();

  // ---- Dirty groups -------------------------------------------------------
  // All groups start dirty, so the first draw derives everything.
  uint32_t dirtyGroups() const { return dirty_; }
  bool IsDirty(uint32_t groups) const { return (dirty_ & groups) != 0; }
  void MarkDirty(uint32_t groups) { dirty_ |= groups; }
  void ClearDirty(uint32_t groups = kAllGroups) { dirty_ &= ~groups; }

 private:
  static constexpr DWORD kRenderStateLimit = 256;  // D3DRENDERSTATE_ values are below this
  static constexpr DWORD kStageStateLimit = 32;     // D3DTSS_ values are below this
  static constexpr DWORD kTransformLimit = 24;      // D3DTRANSFORMSTATE_ values are below this

  std::array<DWORD, kRenderStateLimit> renderStates_{};
  std::array<std::array<DWORD, kStageStateLimit>, kTextureStageCount> stages_{};
  std::array<D3DMATRIX, kTransformLimit> transforms_{};
  D3DVIEWPORT7 viewport_{};
  D3DMATERIAL7 material_{};
  std::map<DWORD, LightSlot> lights_;
  std::array<Surface*, kTextureStageCount> textures_{};
  uint32_t dirty_ = kAllGroups;
};

struct DeviceSpec3D;

class Device3D final : public ComObject {
 public:
  static constexpr const char* kKind = "IDirect3DDevice7";

  // The device behind an interface pointer the platform handed out, or null.
  static Device3D* From(const void* interfacePointer);

  // Made by IDirect3D7::CreateDevice, which has checked the target; the
  // device takes its references on the target and the DirectDraw object.
  Device3D(DirectDraw& directDraw, IDirect3D7* direct3d, const DeviceSpec3D& spec, Surface& target);

  IDirect3DDevice7* version7() { return &version7_; }

  const DeviceState& state() const { return state_; }
  // The drawing pipeline clears the dirty groups through this.
  DeviceState& state() { return state_; }
  Surface& renderTarget() const { return target_; }
  // The depth buffer attached to the render target now, or null.
  Surface* depthBuffer() const;
  const D3DDEVICEDESC7& caps() const { return caps_; }
  bool inScene() const { return inScene_; }

 private:
  ~Device3D() override;
  IUnknown* InterfaceFor(REFIID iid) override;

  // device3d.cpp
  HRESULT GetCaps(LPD3DDEVICEDESC7 desc);
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT GetDirect3D(LPDIRECT3D7* direct3d);
  HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* surface);
  HRESULT PreLoad(LPDIRECTDRAWSURFACE7 texture);
  HRESULT GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture);
  HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture);
  // clear.cpp
  HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil);
  // device3d_state.cpp
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value);
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix);
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix);
  HRESULT SetViewport(LPD3DVIEWPORT7 viewport);
  HRESULT GetViewport(LPD3DVIEWPORT7 viewport);
  HRESULT SetMaterial(LPD3DMATERIAL7 material);
  HRESULT GetMaterial(LPD3DMATERIAL7 material);
  HRESULT SetLight(DWORD index, LPD3DLIGHT7 light);
  HRESULT GetLight(DWORD index, LPD3DLIGHT7 light);
  HRESULT LightEnable(DWORD index, BOOL enable);
  HRESULT GetLightEnable(DWORD index, BOOL* enabled);

  class Version7 final : public IDirect3DDevice7 {
   public:
    explicit Version7(Device3D& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPD3DDEVICEDESC7 desc) override;
    HRESULT STDMETHODCALLTYPE EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback,
                                                 LPVOID context) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE GetDirect3D(LPDIRECT3D7* direct3d) override;
    HRESULT STDMETHODCALLTYPE SetRenderTarget(LPDIRECTDRAWSURFACE7 surface, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetRenderTarget(LPDIRECTDRAWSURFACE7* surface) override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color,
                                    D3DVALUE z, DWORD stencil) override;
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(LPD3DVIEWPORT7 viewport) override;
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state,
                                                LPD3DMATRIX matrix) override;
    HRESULT STDMETHODCALLTYPE GetViewport(LPD3DVIEWPORT7 viewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(LPD3DMATERIAL7 material) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(LPD3DMATERIAL7 material) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD index, LPD3DLIGHT7 light) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD index, LPD3DLIGHT7 light) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override;
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
    HRESULT STDMETHODCALLTYPE EndStateBlock(LPDWORD block) override;
    HRESULT STDMETHODCALLTYPE PreLoad(LPDIRECTDRAWSURFACE7 texture) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                            DWORD vertexCount, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf,
                                                   LPVOID vertices, DWORD vertexCount,
                                                   LPWORD indices, DWORD indexCount,
                                                   DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetClipStatus(LPD3DCLIPSTATUS status) override;
    HRESULT STDMETHODCALLTYPE GetClipStatus(LPD3DCLIPSTATUS status) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf,
                                                   LPD3DDRAWPRIMITIVESTRIDEDDATA data,
                                                   DWORD vertexCount, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf,
                                                          LPD3DDRAWPRIMITIVESTRIDEDDATA data,
                                                          DWORD vertexCount, LPWORD indices,
                                                          DWORD indexCount, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer,
                                              DWORD startVertex, DWORD vertexCount,
                                              DWORD flags) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type,
                                                     LPDIRECT3DVERTEXBUFFER7 buffer,
                                                     DWORD startVertex, DWORD vertexCount,
                                                     LPWORD indices, DWORD indexCount,
                                                     DWORD flags) override;
    HRESULT STDMETHODCALLTYPE ComputeSphereVisibility(LPD3DVECTOR centers, LPD3DVALUE radii,
                                                      DWORD count, DWORD flags,
                                                      LPDWORD results) override;
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                                   LPDWORD value) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                                   DWORD value) override;
    HRESULT STDMETHODCALLTYPE ValidateDevice(LPDWORD passes) override;
    HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD block) override;
    HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD block) override;
    HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD block) override;
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type, LPDWORD block) override;
    HRESULT STDMETHODCALLTYPE Load(LPDIRECTDRAWSURFACE7 destination, LPPOINT destPoint,
                                   LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect,
                                   DWORD flags) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override;
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, D3DVALUE* plane) override;
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, D3DVALUE* plane) override;
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, LPVOID info, DWORD size) override;

   private:
    Device3D& owner_;
  };

  DirectDraw& directDraw_;
  IDirect3D7* direct3d_;  // the interface the device was made through
  D3DDEVICEDESC7 caps_;
  std::vector<DDPIXELFORMAT> textureFormats_;
  Surface& target_;
  DeviceState state_;
  bool inScene_ = false;

  Version7 version7_{*this};
};

}  // namespace soft

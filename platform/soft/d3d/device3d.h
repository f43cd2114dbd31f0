// The 3D device: IDirect3DDevice7 of a render target, made by
// IDirect3D7::CreateDevice. It owns the fixed-function state that drawing
// reads (render states, texture stages and their textures, transforms,
// viewport, material, lights) in a DeviceState (device3d_state.h), and clears
// the render target and the depth buffer attached to it in their real memory.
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

#include <vector>

#include "platform/platform.h"
#include "platform/soft/core/com_object.h"
#include "platform/soft/d3d/device3d_state.h"

namespace soft {

class DirectDraw;
class Surface;
class VertexBuffer;

struct DeviceSpec3D;
struct DrawRecord;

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
  // The renderer clears the dirty stages through this.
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
  // device3d_draw.cpp
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, DWORD flags);
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                               LPWORD indices, DWORD indexCount, DWORD flags);
  HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD startVertex,
                          DWORD vertexCount, DWORD flags);
  HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD startVertex,
                                 DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags);
  // The range of a buffer a draw reads, and whether it can be read now.
  HRESULT CheckSource(const VertexBuffer& source, DWORD startVertex, DWORD vertexCount) const;
  // Whether the device can draw now: in a scene, on a target not lost.
  HRESULT CheckScene() const;
  // What every draw does once it was checked: copy what it draws from into
  // its record, rasterize it, keep the record (while the trace is recorded;
  // otherwise it only rasterizes).
  HRESULT Draw(DrawRecord& draw, const BYTE* vertices, const WORD* indices);
  // The renderer's entry point: every accepted draw ends here.
  void Rasterize(const DrawRecord& draw, const BYTE* vertices, const WORD* indices);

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

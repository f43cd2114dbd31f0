// IDirect3D7 of a DirectDraw object: Direct3D is aggregated into DirectDraw,
// so this interface shares the DirectDraw object's reference count and
// answers for the DirectDraw object's adapter.
#pragma once

#include "platform/platform.h"

namespace soft {

class DirectDraw;

class Direct3D final : public IDirect3D7 {
 public:
  static constexpr const char* kInterfaceName = "IDirect3D7";

  explicit Direct3D(DirectDraw& owner) : owner_(owner) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) override;
  HRESULT STDMETHODCALLTYPE CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE7 renderTarget,
                                         LPDIRECT3DDEVICE7* device) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc,
                                               LPDIRECT3DVERTEXBUFFER7* buffer, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE EnumZBufferFormats(REFCLSID deviceGuid,
                                               LPD3DENUMPIXELFORMATSCALLBACK callback,
                                               LPVOID context) override;
  HRESULT STDMETHODCALLTYPE EvictManagedTextures() override;

 private:
  DirectDraw& owner_;
};

}  // namespace soft

// IDirect3DVertexBuffer7: vertices of one flexible vertex format in memory
// the program locks to fill, made by IDirect3D7::CreateVertexBuffer.
//
// Reference rules, as Direct3D 7 keeps them: a vertex buffer holds a
// reference on the DirectDraw object it was made from, so DirectDraw lives
// until its last vertex buffer is gone.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "platform/soft/core/com_object.h"

namespace soft {

class DirectDraw;

// Bytes one vertex of a flexible vertex format takes, or 0 when the format
// names no position (such a format describes no vertex).
DWORD VertexSize(DWORD fvf);

class VertexBuffer final : public ComObject {
 public:
  static constexpr const char* kKind = "IDirect3DVertexBuffer7";

  static VertexBuffer* From(const void* interfacePointer);

  // The caller has checked the description and made the memory for its
  // vertices (VertexSize(fvf) bytes for each).
  VertexBuffer(DirectDraw& directDraw, const D3DVERTEXBUFFERDESC& desc, std::vector<BYTE> memory);

  IDirect3DVertexBuffer7* version7() { return &version7_; }

  DWORD fvf() const { return desc_.dwFVF; }
  DWORD vertexCount() const { return desc_.dwNumVertices; }
  DWORD vertexSize() const { return vertexSize_; }
  const BYTE* vertices() const { return memory_.data(); }
  bool locked() const { return locked_; }
  bool optimized() const { return (desc_.dwCaps & D3DVBCAPS_OPTIMIZED) != 0; }

 private:
  ~VertexBuffer() override;
  IUnknown* InterfaceFor(REFIID iid) override;

  HRESULT Lock(DWORD flags, LPVOID* data, LPDWORD size);
  HRESULT Unlock();
  HRESULT GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc);
  HRESULT Optimize(LPDIRECT3DDEVICE7 device, DWORD flags);

  class Version7 final : public IDirect3DVertexBuffer7 {
   public:
    explicit Version7(VertexBuffer& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Lock(DWORD flags, LPVOID* data, LPDWORD size) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE ProcessVertices(DWORD operations, DWORD destIndex, DWORD count,
                                              LPDIRECT3DVERTEXBUFFER7 source, DWORD sourceIndex,
                                              LPDIRECT3DDEVICE7 device, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) override;
    HRESULT STDMETHODCALLTYPE Optimize(LPDIRECT3DDEVICE7 device, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE ProcessVerticesStrided(DWORD operations, DWORD destIndex, DWORD count,
                                                     LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD fvf,
                                                     LPDIRECT3DDEVICE7 device, DWORD flags) override;

   private:
    VertexBuffer& owner_;
  };

  DirectDraw& directDraw_;
  D3DVERTEXBUFFERDESC desc_;
  DWORD vertexSize_;
  std::vector<BYTE> memory_;
  bool locked_ = false;

  Version7 version7_{*this};
};

}  // namespace soft

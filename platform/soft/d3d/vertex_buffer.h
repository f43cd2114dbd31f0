// IDirect3DVertexBuffer7: vertices of one flexible vertex format in memory
// the program locks to fill, made by IDirect3D7::CreateVertexBuffer, and
// ProcessVertices, which runs the renderer's vertex stage (transform,
// vertex blending, lighting, vertex fog, clip flags) over another buffer's
// vertices into this one, as a draw of the device would run it.
//
// A buffer made without D3DVBCAPS_DONOTCLIP keeps one D3DCLIP_ word per
// vertex beside its vertices, as Direct3D 7 does, for ProcessVertices with
// D3DVOP_CLIP to fill (clipFlags()); the program never sees them.
//
// Reference rules, as Direct3D 7 keeps them: a vertex buffer holds a
// reference on the DirectDraw object it was made from, so DirectDraw lives
// until its last vertex buffer is gone.
//
// Lock flags as the platform honours them:
//  - DDLOCK_READONLY: what the program writes during the lock is dropped at
//    Unlock, so a write through a read-only lock shows;
//  - DDLOCK_DISCARDCONTENTS: the buffer keeps its vertices, as Windows'
//    drivers keep them, wherever the buffer lives;
//  - DDLOCK_WRITEONLY, NOOVERWRITE, WAIT, DONOTWAIT, NOSYSLOCK: recorded;
//    drawing is done when the draw call returns, so no buffer is ever busy;
//  - READONLY with WRITEONLY or DISCARDCONTENTS contradicts itself, and any
//    other bit (DDLOCK_EVENT among them) is not a vertex buffer's: refused.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "platform/soft/core/com_object.h"
#include "platform/soft/d3d/vertex_format.h"

namespace soft {

class DirectDraw;

class VertexBuffer final : public ComObject {
 public:
  static constexpr const char* kKind = "IDirect3DVertexBuffer7";

  static VertexBuffer* From(const void* interfacePointer);

  // The caller has checked the description and made the memory for its
  // vertices (VertexSize(fvf) bytes for each).
  VertexBuffer(DirectDraw& directDraw, const D3DVERTEXBUFFERDESC& desc, std::vector<BYTE> memory);

  IDirect3DVertexBuffer7* version7() { return &version7_; }

  DWORD fvf() const { return desc_.dwFVF; }
  DWORD caps() const { return desc_.dwCaps; }
  const VertexLayout& layout() const { return layout_; }
  DWORD vertexCount() const { return desc_.dwNumVertices; }
  DWORD vertexSize() const { return layout_.stride; }
  const BYTE* vertices() const { return memory_.data(); }
  const BYTE* vertex(DWORD index) const { return memory_.data() + std::size_t{index} * layout_.stride; }
  bool locked() const { return locked_; }
  // The flags of the lock held now, or of the last one.
  DWORD lockFlags() const { return lockFlags_; }
  bool optimized() const { return (desc_.dwCaps & D3DVBCAPS_OPTIMIZED) != 0; }
  // The D3DCLIP_ flags of each vertex as the last ProcessVertices into the
  // buffer left them (0 until then, and where it ran without D3DVOP_CLIP);
  // empty for a buffer made with D3DVBCAPS_DONOTCLIP.
  const std::vector<DWORD>& clipFlags() const { return clipFlags_; }

 private:
  ~VertexBuffer() override;
  IUnknown* InterfaceFor(REFIID iid) override;

  HRESULT Lock(DWORD flags, LPVOID* data, LPDWORD size);
  HRESULT Unlock();
  HRESULT GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc);
  HRESULT Optimize(LPDIRECT3DDEVICE7 device, DWORD flags);
  HRESULT ProcessVertices(DWORD operations, DWORD destIndex, DWORD count, LPDIRECT3DVERTEXBUFFER7 source,
                          DWORD sourceIndex, LPDIRECT3DDEVICE7 device, DWORD flags);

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
  VertexLayout layout_;
  std::vector<BYTE> memory_;
  std::vector<DWORD> clipFlags_;
  bool locked_ = false;
  DWORD lockFlags_ = 0;
  // The vertices as a read-only lock found them, put back at Unlock.
  std::vector<BYTE> readOnlyCopy_;

  Version7 version7_{*this};
};

}  // namespace soft

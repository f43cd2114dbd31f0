#include "platform/soft/d3d/vertex_buffer.h"

#include "platform/soft/core/call.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/names/ddraw_names.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

constexpr const char* kInterfaceName = VertexBuffer::kKind;

// Floats in texture coordinate set `index`, from its two size bits.
DWORD TextureCoordinateFloats(DWORD fvf, DWORD index) {
  switch ((fvf >> (16 + 2 * index)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;  // D3DFVF_TEXTUREFORMAT2
  }
}

}  // namespace

DWORD VertexSize(DWORD fvf) {
  DWORD size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_RESERVED1) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  for (DWORD set = 0; set < sets && set < 8; ++set) size += 4 * TextureCoordinateFloats(fvf, set);
  return size;
}

VertexBuffer* VertexBuffer::From(const void* interfacePointer) {
  return ObjectBehind<VertexBuffer>(interfacePointer);
}

VertexBuffer::VertexBuffer(DirectDraw& directDraw, const D3DVERTEXBUFFERDESC& desc, std::vector<BYTE> memory)
    : ComObject(kKind),
      directDraw_(directDraw),
      desc_(desc),
      vertexSize_(VertexSize(desc.dwFVF)),
      memory_(std::move(memory)) {
  desc_.dwCaps &= ~DWORD{D3DVBCAPS_OPTIMIZED};
  RegisterInterface(&version7_, kInterfaceName);
  directDraw_.AddInternalReference();
}

VertexBuffer::~VertexBuffer() { directDraw_.ReleaseInternalReference(); }

IUnknown* VertexBuffer::InterfaceFor(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDirect3DVertexBuffer7) return &version7_;
  return nullptr;
}

HRESULT VertexBuffer::Lock(DWORD flags, LPVOID* data, LPDWORD size) {
  Call call(kInterfaceName, id(), "Lock");
  call.Arg("flags", FlagsText(flags, LockFlags()));
  SOFT_RETURN_IF_FAULTED(call);
  if (data == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (optimized()) return call.Return(D3DERR_VERTEXBUFFEROPTIMIZED);
  if (locked_) return call.Return(D3DERR_VERTEXBUFFERLOCKED);
  locked_ = true;
  *data = memory_.data();
  if (size != nullptr) *size = static_cast<DWORD>(memory_.size());
  call.Arg("size", Decimal(static_cast<long long>(memory_.size())));
  return call.Return(D3D_OK);
}

HRESULT VertexBuffer::Unlock() {
  Call call(kInterfaceName, id(), "Unlock");
  SOFT_RETURN_IF_FAULTED(call);
  if (!locked_) return call.Return(D3DERR_VERTEXBUFFERUNLOCKFAILED);
  locked_ = false;
  return call.Return(D3D_OK);
}

HRESULT VertexBuffer::GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) {
  Call call(kInterfaceName, id(), "GetVertexBufferDesc");
  call.Arg("desc", SizedText(desc));
  SOFT_RETURN_IF_FAULTED(call);
  if (desc == nullptr || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC)) return call.Return(DDERR_INVALIDPARAMS);
  *desc = desc_;
  return call.Return(D3D_OK);
}

// An optimized buffer is the driver's: it can be drawn from but no longer
// locked or optimized again.
HRESULT VertexBuffer::Optimize(LPDIRECT3DDEVICE7 device, DWORD flags) {
  Call call(kInterfaceName, id(), "Optimize");
  call.Arg("device", ObjectText(device)).Arg("flags", Hex(flags));
  SOFT_RETURN_IF_FAULTED(call);
  if (Device3D::From(device) == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (locked_) return call.Return(D3DERR_VERTEXBUFFERLOCKED);
  if (optimized()) return call.Return(D3DERR_VERTEXBUFFEROPTIMIZED);
  desc_.dwCaps |= D3DVBCAPS_OPTIMIZED;
  return call.Return(D3D_OK);
}

// ---- The interface ---------------------------------------------------------

HRESULT VertexBuffer::Version7::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kInterfaceName, iid, object);
}
ULONG VertexBuffer::Version7::AddRef() { return owner_.AddRef(kInterfaceName); }
ULONG VertexBuffer::Version7::Release() { return owner_.Release(kInterfaceName); }
HRESULT VertexBuffer::Version7::Lock(DWORD flags, LPVOID* data, LPDWORD size) {
  return owner_.Lock(flags, data, size);
}
HRESULT VertexBuffer::Version7::Unlock() { return owner_.Unlock(); }
HRESULT VertexBuffer::Version7::GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) {
  return owner_.GetVertexBufferDesc(desc);
}
HRESULT VertexBuffer::Version7::Optimize(LPDIRECT3DDEVICE7 device, DWORD flags) {
  return owner_.Optimize(device, flags);
}

// Not yet supported by the platform: transforming vertices waits for the
// drawing pipeline.

HRESULT VertexBuffer::Version7::ProcessVertices(DWORD, DWORD, DWORD, LPDIRECT3DVERTEXBUFFER7, DWORD,
                                                LPDIRECT3DDEVICE7, DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "ProcessVertices");
}
HRESULT VertexBuffer::Version7::ProcessVerticesStrided(DWORD, DWORD, DWORD, LPD3DDRAWPRIMITIVESTRIDEDDATA, DWORD,
                                                       LPDIRECT3DDEVICE7, DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "ProcessVerticesStrided");
}

}  // namespace soft

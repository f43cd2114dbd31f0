#include "platform/soft/d3d/vertex_buffer.h"

#include <algorithm>
#include <cstdint>

#include "platform/soft/control.h"
#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/names/d3d_names.h"
#include "platform/soft/names/ddraw_names.h"
#include "platform/soft/names/readable.h"
#include "platform/soft/render/renderer.h"

namespace soft {
namespace {

constexpr const char* kInterfaceName = VertexBuffer::kKind;

// Lock refuses any bit outside this set. Being listed does not mean having an effect: the wait
// flags are accepted, yet a buffer already locked is refused at once.
constexpr DWORD kLockFlags = DDLOCK_WAIT | DDLOCK_DONOTWAIT | DDLOCK_READONLY | DDLOCK_WRITEONLY |
                             DDLOCK_NOSYSLOCK | DDLOCK_NOOVERWRITE | DDLOCK_DISCARDCONTENTS;
constexpr DWORD kVertexOperations = D3DVOP_TRANSFORM | D3DVOP_LIGHT | D3DVOP_CLIP | D3DVOP_EXTENTS;

// Read-only cannot go with write-only, nor with discarding, which would destroy what the reader
// came for. Read-only with DDLOCK_NOOVERWRITE passes.
bool LockFlagsContradict(DWORD flags) {
  return (flags & DDLOCK_READONLY) != 0 && (flags & (DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS)) != 0;
}

}  // namespace

VertexBuffer* VertexBuffer::From(const void* interfacePointer) {
  return ObjectBehind<VertexBuffer>(interfacePointer);
}

// The memory must already have the size the description calls for, format size times vertex count,
// because nothing here resizes it.
VertexBuffer::VertexBuffer(DirectDraw& directDraw, const D3DVERTEXBUFFERDESC& desc, std::vector<BYTE> memory)
    : ComObject(kKind),
      directDraw_(directDraw),
      desc_(desc),
      layout_(LayoutOf(desc.dwFVF)),
      memory_(std::move(memory)) {
  // This bit records whether Optimize has run, so a creator's request for it is dropped; otherwise
  // the new buffer could never be locked and filled.
  desc_.dwCaps &= ~DWORD{D3DVBCAPS_OPTIMIZED};
  // One clip entry per vertex. An empty array stands for a buffer that does not clip, and
  // ProcessVertices relies on that.
  if ((desc_.dwCaps & D3DVBCAPS_DONOTCLIP) == 0) clipFlags_.assign(desc_.dwNumVertices, 0);
  RegisterInterface(&version7_, kInterfaceName);
  // Balanced by the release in the destructor.
  directDraw_.AddInternalReference();
}

VertexBuffer::~VertexBuffer() { directDraw_.ReleaseInternalReference(); }

IUnknown* VertexBuffer::InterfaceFor(REFIID iid) {
  // IUnknown gets the same pointer as the buffer's interface, as COM identity requires.
  if (iid == IID_IUnknown || iid == IID_IDirect3DVertexBuffer7) return &version7_;
  return nullptr;
}

// A second lock is refused as DirectDraw refuses locking a locked surface.
HRESULT VertexBuffer::Lock(DWORD flags, LPVOID* data, LPDWORD size) {
  Call call(kInterfaceName, id(), "Lock");
  call.Arg("flags", [&] { return FlagsText(flags, LockFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (data == nullptr || (flags & ~kLockFlags) != 0 || LockFlagsContradict(flags))
    return call.Return(DDERR_INVALIDPARAMS);
  if (optimized()) return call.Return(D3DERR_VERTEXBUFFEROPTIMIZED);
  if (locked_) return call.Return(DDERR_SURFACEBUSY);
  if ((flags & DDLOCK_READONLY) != 0 && !TryAllocating([&] { readOnlyCopy_ = memory_; }))
    return call.Return(DDERR_OUTOFMEMORY);
  locked_ = true;
  lockFlags_ = flags;
  *data = memory_.data();
  if (size != nullptr) *size = static_cast<DWORD>(memory_.size());
  call.Arg("size", [&] { return Decimal(static_cast<long long>(memory_.size())); });
  return call.Return(D3D_OK);
}

HRESULT VertexBuffer::Unlock() {
  Call call(kInterfaceName, id(), "Unlock");
  SOFT_RETURN_IF_FAULTED(call);
  if (!locked_) return call.Return(D3DERR_VERTEXBUFFERUNLOCKFAILED);
  if (lockFlags_ & DDLOCK_READONLY) {
    // Undoes whatever was written during a read-only lock. Both blocks have the same size, since
    // the copy was taken from this memory.
    std::copy(readOnlyCopy_.begin(), readOnlyCopy_.end(), memory_.begin());
    readOnlyCopy_ = {};
  }
  locked_ = false;
  return call.Return(D3D_OK);
}

HRESULT VertexBuffer::GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) {
  Call call(kInterfaceName, id(), "GetVertexBufferDesc");
  call.Arg("desc", [&] { return SizedText(desc); });
  SOFT_RETURN_IF_FAULTED(call);
  if (desc == nullptr || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC)) return call.Return(DDERR_INVALIDPARAMS);
  *desc = desc_;
  return call.Return(D3D_OK);
}

// An optimized buffer is the driver's: it can be drawn from and processed
// from but no longer locked, written by ProcessVertices or optimized again.
HRESULT VertexBuffer::Optimize(LPDIRECT3DDEVICE7 device, DWORD flags) {
  Call call(kInterfaceName, id(), "Optimize");
  call.Arg("device", [&] { return ObjectText(device); }).Arg("flags", [&] { return Hex(flags); });
  SOFT_RETURN_IF_FAULTED(call);
  if (Device3D::From(device) == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (locked_) return call.Return(D3DERR_VERTEXBUFFERLOCKED);
  if (optimized()) return call.Return(D3DERR_VERTEXBUFFEROPTIMIZED);
  desc_.dwCaps |= D3DVBCAPS_OPTIMIZED;
  return call.Return(D3D_OK);
}

// This buffer is the destination. Its format carries screen positions
// (D3DFVF_XYZRHW), or, as Windows accepts, plain positions that take the
// screen x, y and z; in strict mode (control.h) only D3DFVF_XYZRHW. The
// source's must not be pre-transformed. The renderer's vertex stage
// does the work with the device's state (render/renderer.h says what each
// operation writes); the device's lights, material, ambient light and
// material sources light the vertices as the device's draws light them.
HRESULT VertexBuffer::ProcessVertices(DWORD operations, DWORD destIndex, DWORD count,
                                      LPDIRECT3DVERTEXBUFFER7 source, DWORD sourceIndex,
                                      LPDIRECT3DDEVICE7 device, DWORD flags) {
  Call call(kInterfaceName, id(), "ProcessVertices");
  call.Arg("operations", [&] { return FlagsText(operations, VertexOperationFlags()); })
      .Arg("destIndex", [&] { return Decimal(destIndex); })
      .Arg("count", [&] { return Decimal(count); })
      .Arg("source", [&] { return ObjectText(source); })
      .Arg("sourceIndex", [&] { return Decimal(sourceIndex); })
      .Arg("device", [&] { return ObjectText(device); })
      .Arg("flags", [&] { return FlagsText(flags, ProcessVerticesFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  VertexBuffer* from = From(source);
  Device3D* processor = Device3D::From(device);
  if (from == nullptr || processor == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if ((operations & D3DVOP_TRANSFORM) == 0 || (operations & ~kVertexOperations) != 0 ||
      (flags & ~DWORD{D3DPV_DONOTCOPYDATA}) != 0)
    return call.Return(DDERR_INVALIDPARAMS);
  if ((StrictMode() && !layout_.transformed()) || from->layout_.transformed())
    return call.Return(D3DERR_INVALIDVERTEXFORMAT);
  // Clip codes need the room a buffer made with D3DVBCAPS_DONOTCLIP went without.
  if ((operations & D3DVOP_CLIP) != 0 && (desc_.dwCaps & D3DVBCAPS_DONOTCLIP) != 0)
    return call.Return(DDERR_INVALIDPARAMS);
  if (uint64_t{sourceIndex} + count > from->vertexCount() || uint64_t{destIndex} + count > vertexCount())
    return call.Return(DDERR_INVALIDPARAMS);
  if (locked_ || from->locked_) return call.Return(D3DERR_VERTEXBUFFERLOCKED);
  if (optimized()) return call.Return(D3DERR_VERTEXBUFFEROPTIMIZED);

  if (count == 0) return call.Return(D3D_OK);
  const render::VertexSource input{from->vertex(sourceIndex), from->fvf(), from->vertexSize(), count};
  const render::VertexDestination output{memory_.data() + std::size_t{destIndex} * layout_.stride, fvf(),
                                         vertexSize(),
                                         clipFlags_.empty() ? nullptr : clipFlags_.data() + destIndex};
  // The stage's buffers may find no memory; the destination is then as it was.
  if (!TryAllocating([&] { render::SharedRenderer().ReserveVertices(count); })) return call.Return(DDERR_OUTOFMEMORY);
  render::SharedRenderer().ProcessVertices(processor->state(), operations, input, output, flags);
  return call.Return(D3D_OK);
}

// ---- The interface ---------------------------------------------------------

HRESULT VertexBuffer::Version7::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kInterfaceName, iid, object);
}
ULONG VertexBuffer::Version7::AddRef() { return owner_.AddRef(kInterfaceName); }
// The last release may destroy the owner and this object with it, so nothing may use a member
// afterwards.
ULONG VertexBuffer::Version7::Release() { return owner_.Release(kInterfaceName); }
// No Call is opened here; the owner's method does that, so the trace shows the call once.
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
HRESULT VertexBuffer::Version7::ProcessVertices(DWORD operations, DWORD destIndex, DWORD count,
                                                LPDIRECT3DVERTEXBUFFER7 source, DWORD sourceIndex,
                                                LPDIRECT3DDEVICE7 device, DWORD flags) {
  return owner_.ProcessVertices(operations, destIndex, count, source, sourceIndex, device, flags);
}

// Not yet supported by the platform: the library gives its vertices in
// buffers, never by strides.

HRESULT VertexBuffer::Version7::ProcessVerticesStrided(DWORD, DWORD, DWORD, LPD3DDRAWPRIMITIVESTRIDEDDATA, DWORD,
                                                       LPDIRECT3DDEVICE7, DWORD) {
  // The arguments are neither checked nor traced.
  return NotYetSupported(kInterfaceName, owner_.id(), "ProcessVerticesStrided");
}

}  // namespace soft

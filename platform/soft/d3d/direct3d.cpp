#include "platform/soft/d3d/direct3d.h"

#include <string>

#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/d3d/vertex_buffer.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/names/d3d_names.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

// The result points into the adapter's own list, so it is good only as long as that list; an
// unknown GUID gives null.
const DeviceSpec3D* FindDevice(const AdapterSpec& adapter, REFCLSID deviceGuid) {
  for (const DeviceSpec3D& device : adapter.devices)
    if (device.desc.deviceGUID == deviceGuid) return &device;
  return nullptr;
}

// DDBD_ bit of a render target's colour depth.
DWORD RenderDepthBit(DWORD bitsPerPixel) {
  // A depth without a bit gives 0, which makes the mask test in CreateDevice fail for any device.
  // A 16-bit target gives DDBD_16, so a device offering DDBD_16 | DDBD_32 takes it and one
  // offering only DDBD_32 does not.
  switch (bitsPerPixel) {
    case 8: return DDBD_8;
    case 16: return DDBD_16;
    case 24: return DDBD_24;
    case 32: return DDBD_32;
    default: return 0;
  }
}

}  // namespace

HRESULT Direct3D::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kInterfaceName, iid, object);
}

ULONG Direct3D::AddRef() { return owner_.AddRef(kInterfaceName); }

ULONG Direct3D::Release() { return owner_.Release(kInterfaceName); }

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) {
  Call call(kInterfaceName, owner_.id(), "EnumDevices");
  SOFT_RETURN_IF_FAULTED(call);
  if (callback == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  int reported = 0;
  for (const DeviceSpec3D& device : owner_.adapter().devices) {
    // The callback gets copies: what it writes stays with it.
    std::string description = device.description;
    std::string name = device.name;
    D3DDEVICEDESC7 desc = device.desc;
    ++reported;
    if (callback(description.data(), name.data(), &desc, context) == D3DENUMRET_CANCEL) break;
  }
  call.Arg("reported", [&] { return Decimal(reported); });
  return call.Return(D3D_OK);
}

HRESULT Direct3D::EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                     LPVOID context) {
  Call call(kInterfaceName, owner_.id(), "EnumZBufferFormats");
  call.Arg("device", [&] { return GuidText(&deviceGuid); });
  SOFT_RETURN_IF_FAULTED(call);
  const DeviceSpec3D* device = FindDevice(owner_.adapter(), deviceGuid);
  if (callback == nullptr || device == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  int reported = 0;
  for (const DDPIXELFORMAT& format : device->zBufferFormats) {
    DDPIXELFORMAT offered = format;
    ++reported;
    if (callback(&offered, context) == D3DENUMRET_CANCEL) break;
  }
  call.Arg("reported", [&] { return Decimal(reported); });
  return call.Return(D3D_OK);
}

HRESULT Direct3D::CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE7 renderTarget,
                               LPDIRECT3DDEVICE7* device) {
  Call call(kInterfaceName, owner_.id(), "CreateDevice");
  call.Arg("guid", [&] { return GuidText(&deviceGuid); }).Arg("target", [&] { return ObjectText(renderTarget); });
  if (device != nullptr) *device = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (device == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  const DeviceSpec3D* spec = FindDevice(owner_.adapter(), deviceGuid);
  if (spec == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  Surface* target = Surface::From(renderTarget);
  if (target == nullptr || &target->directDraw() != &owner_) return call.Return(DDERR_INVALIDPARAMS);
  if ((target->caps().dwCaps & DDSCAPS_3DDEVICE) == 0) return call.Return(DDERR_INVALIDCAPS);
  if ((spec->desc.dwDeviceRenderBitDepth & RenderDepthBit(target->pixelFormat().dwRGBBitCount)) == 0)
    return call.Return(DDERR_INVALIDPIXELFORMAT);
  if (target->IsLost()) return call.Return(DDERR_SURFACELOST);

  Device3D* made = nullptr;
  if (!TryAllocating([&] { made = new Device3D(owner_, this, *spec, *target); }))
    return call.Return(DDERR_OUTOFMEMORY);
  *device = made->version7();
  call.Arg("device", [&] { return ObjectText(*device); });
  return call.Return(D3D_OK);
}

// Managed textures keep their pixels; they give back their texture memory
// and are loaded again when next used.
HRESULT Direct3D::EvictManagedTextures() {
  Call call(kInterfaceName, owner_.id(), "EvictManagedTextures");
  SOFT_RETURN_IF_FAULTED(call);
  Surface::EvictManagedTextures(owner_);
  return call.Return(D3D_OK);
}

HRESULT Direct3D::CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER7* buffer, DWORD flags) {
  Call call(kInterfaceName, owner_.id(), "CreateVertexBuffer");
  if (desc != nullptr) {
    call.Arg("caps", [&] { return FlagsText(desc->dwCaps, VertexBufferCapsFlags()); })
        .Arg("fvf", [&] { return FvfText(desc->dwFVF); })
        .Arg("vertices", [&] { return Decimal(desc->dwNumVertices); });
  } else {
    call.Arg("desc", [&] { return "null"; });
  }
  call.Arg("flags", [&] { return Hex(flags); });
  if (buffer != nullptr) *buffer = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (buffer == nullptr || desc == nullptr || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC) ||
      desc->dwNumVertices > D3DMAXNUMVERTICES)
    return call.Return(DDERR_INVALIDPARAMS);
  if (VertexSize(desc->dwFVF) == 0) return call.Return(D3DERR_INVALIDVERTEXFORMAT);

  std::vector<BYTE> vertices;
  if (!MakeResourceMemory(vertices, static_cast<std::size_t>(VertexSize(desc->dwFVF)) * desc->dwNumVertices))
    return call.Return(DDERR_OUTOFMEMORY);
  VertexBuffer* made = nullptr;
  if (!TryAllocating([&] { made = new VertexBuffer(owner_, *desc, std::move(vertices)); }))
    return call.Return(DDERR_OUTOFMEMORY);
  *buffer = made->version7();
  call.Arg("buffer", [&] { return ObjectText(*buffer); });
  return call.Return(D3D_OK);
}

}  // namespace soft

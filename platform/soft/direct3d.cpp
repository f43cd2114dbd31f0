/*
 * Implements the Direct3D interface that a DirectDraw object offers. It has no identity of its
 * own: reference counting, interface queries, the id in the trace and the adapter description are
 * all taken from owner_. The two enumerations walk the adapter's device list, hand copies to the
 * callback, stop early when it cancels and trace how many items were offered.
 */
#include "platform/soft/direct3d.h"

#include <string>

#include "platform/soft/call.h"
#include "platform/soft/ddraw_object.h"
#include "platform/soft/readable.h"

namespace soft {
namespace {

// Gives a pointer into the adapter's own device list, not a copy, so it must not outlive that
// list. Null means that no device has this GUID.
const DeviceSpec3D* FindDevice(const AdapterSpec& adapter, REFCLSID deviceGuid) {
  for (const DeviceSpec3D& device : adapter.devices)
    if (device.desc.deviceGUID == deviceGuid) return &device;
  return nullptr;
}

}  // namespace

HRESULT Direct3D::QueryInterface(REFIID iid, void** object) {
  // Passing the request to the owner lets a caller go from this interface to the DirectDraw ones
  // and back, as COM expects of interfaces on one object.
  return owner_.QueryInterface(kInterfaceName, iid, object);
}

ULONG Direct3D::AddRef() { return owner_.AddRef(kInterfaceName); }

// References taken through this interface count on the owner, so a Release here can be the one
// that drops the owner's last reference. Nothing in this object should be touched after it.
ULONG Direct3D::Release() { return owner_.Release(kInterfaceName); }

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) {
  Call call(kInterfaceName, owner_.id(), "EnumDevices");
  if (call.Faulted()) return call.ReturnFault();
  if (callback == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  int reported = 0;
  for (const DeviceSpec3D& device : owner_.adapter().devices) {
    // The callback gets copies: what it writes stays with it.
    std::string description = device.description;
    std::string name = device.name;
    D3DDEVICEDESC7 desc = device.desc;
    ++reported;
    // The callback takes writable strings, hence data() on the local copies. They last for one
    // turn of the loop, so a callback that wants to keep a name has to copy it.
    if (callback(description.data(), name.data(), &desc, context) == D3DENUMRET_CANCEL) break;
  }
  call.Arg("reported", Decimal(reported));
  return call.Return(D3D_OK);
}

HRESULT Direct3D::EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                     LPVOID context) {
  Call call(kInterfaceName, owner_.id(), "EnumZBufferFormats");
  call.Arg("device", GuidText(&deviceGuid));
  if (call.Faulted()) return call.ReturnFault();
  const DeviceSpec3D* device = FindDevice(owner_.adapter(), deviceGuid);
  // An unknown device is an error, while a known device with an empty format list succeeds with
  // reported=0.
  if (callback == nullptr || device == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  int reported = 0;
  for (const DDPIXELFORMAT& format : device->zBufferFormats) {
    DDPIXELFORMAT offered = format;
    ++reported;
    if (callback(&offered, context) == D3DENUMRET_CANCEL) break;
  }
  call.Arg("reported", Decimal(reported));
  return call.Return(D3D_OK);
}

// Not yet supported by the platform.

HRESULT Direct3D::CreateDevice(REFCLSID, LPDIRECTDRAWSURFACE7, LPDIRECT3DDEVICE7*) {
  return NotYetSupported(kInterfaceName, owner_.id(), "CreateDevice");
}

HRESULT Direct3D::CreateVertexBuffer(LPD3DVERTEXBUFFERDESC, LPDIRECT3DVERTEXBUFFER7*, DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "CreateVertexBuffer");
}

HRESULT Direct3D::EvictManagedTextures() {
  return NotYetSupported(kInterfaceName, owner_.id(), "EvictManagedTextures");
}

}  // namespace soft

// IDirectDrawSurface7 of a surface: forwards what the platform implements
// to the surface, and answers the rest through the call seam as not yet
// supported.
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/surface.h"

namespace soft {
namespace {
// Gives callers the COM face of a surface: each call arrives on the Version7 member embedded in a
// Surface and passes through owner_ to the surface, which holds all the state. Reference calls and
// unsupported calls also pass this name, so they are identified by interface. Nothing is checked
// or stored on the way, so argument checks and busy or lost rules belong in the Surface methods.
constexpr const char* kName = "IDirectDrawSurface7";
}  // namespace

// The lookup is done by the owner, not here, because the surface answers to more than one
// interface and they must share one identity and one count.
HRESULT Surface::Version7::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kName, iid, object);
}

ULONG Surface::Version7::AddRef() { return owner_.AddRef(kName); }

// Version7 is a member of the surface, so the last release can destroy this object along with its
// owner. Nothing here may touch owner_ after the call.
ULONG Surface::Version7::Release() { return owner_.Release(kName); }

HRESULT Surface::Version7::AddAttachedSurface(LPDIRECTDRAWSURFACE7 surface) {
  return owner_.AddAttachedSurface(surface);
}

// The call through owner_ picks the private Surface method of the same name; without the qualifier
// this would call itself forever.
HRESULT Surface::Version7::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect, DWORD flags,
                               LPDDBLTFX fx) {
  return owner_.Blt(destRect, source, sourceRect, flags, fx);
}

HRESULT Surface::Version7::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect,
                                   DWORD flags) {
  return owner_.BltFast(x, y, source, sourceRect, flags);
}

HRESULT Surface::Version7::DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE7 surface) {
  return owner_.DeleteAttachedSurface(flags, surface);
}

// A flip exchanges pixel memory between buffers while the interface pointers stay put, so a pixel
// address taken before it may belong to another buffer afterwards.
HRESULT Surface::Version7::Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) {
  return owner_.Flip(target, flags);
}

// The surface handed back carries an added reference, which the caller must release even though
// the chain's root holds its own.
HRESULT Surface::Version7::GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* surface) {
  return owner_.GetAttachedSurface(caps, surface);
}

HRESULT Surface::Version7::GetCaps(LPDDSCAPS2 caps) { return owner_.GetCaps(caps); }

HRESULT Surface::Version7::GetClipper(LPDIRECTDRAWCLIPPER* clipper) { return owner_.GetClipper(clipper); }

HRESULT Surface::Version7::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
  return owner_.GetColorKey(flags, key);
}

HRESULT Surface::Version7::GetDC(HDC* dc) { return owner_.GetDC(dc); }

HRESULT Surface::Version7::GetPalette(LPDIRECTDRAWPALETTE* palette) { return owner_.GetPalette(palette); }

HRESULT Surface::Version7::GetPixelFormat(LPDDPIXELFORMAT format) { return owner_.GetPixelFormat(format); }

HRESULT Surface::Version7::GetSurfaceDesc(LPDDSURFACEDESC2 desc) { return owner_.GetSurfaceDesc(desc); }

// Surface::IsLost() is a bool accessor, hence the separate IsLostCall. Returning the bool here
// would compile but mislead: true would become HRESULT 1, which SUCCEEDED accepts, so a lost
// surface would look usable.
HRESULT Surface::Version7::IsLost() { return owner_.IsLostCall(); }

// A successful lock makes the surface busy, which refuses blits, flips and further locks until
// Unlock.
HRESULT Surface::Version7::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) {
  return owner_.Lock(rect, desc, flags, event);
}

// Pairs with GetDC: while the device context is out, the surface counts as busy just as if it were
// locked.
HRESULT Surface::Version7::ReleaseDC(HDC dc) { return owner_.ReleaseDC(dc); }

HRESULT Surface::Version7::Restore() { return owner_.Restore(); }

HRESULT Surface::Version7::SetClipper(LPDIRECTDRAWCLIPPER clipper) { return owner_.SetClipper(clipper); }

HRESULT Surface::Version7::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
  return owner_.SetColorKey(flags, key);
}

HRESULT Surface::Version7::SetPalette(LPDIRECTDRAWPALETTE palette) { return owner_.SetPalette(palette); }

HRESULT Surface::Version7::Unlock(LPRECT rect) { return owner_.Unlock(rect); }

HRESULT Surface::Version7::GetDDInterface(LPVOID* directDraw) { return owner_.GetDDInterface(directDraw); }

// Not yet supported by the platform.

HRESULT Surface::Version7::AddOverlayDirtyRect(LPRECT) {
  // The interface's methods are pure virtual, so even an unsupported one needs a body for Version7
  // to be instantiated. The method name is a plain string and must be changed by hand if the
  // method is.
  return NotYetSupported(kName, owner_.id(), "AddOverlayDirtyRect");
}

HRESULT Surface::Version7::BltBatch(LPDDBLTBATCH, DWORD, DWORD) {
  return NotYetSupported(kName, owner_.id(), "BltBatch");
}

// The callback is never invoked, so a caller cannot take the absence of callbacks to mean that
// nothing is attached.
HRESULT Surface::Version7::EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK7) {
  return NotYetSupported(kName, owner_.id(), "EnumAttachedSurfaces");
}

HRESULT Surface::Version7::EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK7) {
  return NotYetSupported(kName, owner_.id(), "EnumOverlayZOrders");
}

HRESULT Surface::Version7::GetBltStatus(DWORD) { return NotYetSupported(kName, owner_.id(), "GetBltStatus"); }

HRESULT Surface::Version7::GetFlipStatus(DWORD) {
  return NotYetSupported(kName, owner_.id(), "GetFlipStatus");
}

// Neither coordinate is written, so callers must look at the result before reading them.
HRESULT Surface::Version7::GetOverlayPosition(LPLONG, LPLONG) {
  return NotYetSupported(kName, owner_.id(), "GetOverlayPosition");
}

HRESULT Surface::Version7::Initialize(LPDIRECTDRAW, LPDDSURFACEDESC2) {
  return NotYetSupported(kName, owner_.id(), "Initialize");
}

HRESULT Surface::Version7::SetOverlayPosition(LONG, LONG) {
  return NotYetSupported(kName, owner_.id(), "SetOverlayPosition");
}

HRESULT Surface::Version7::UpdateOverlay(LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD, LPDDOVERLAYFX) {
  return NotYetSupported(kName, owner_.id(), "UpdateOverlay");
}

HRESULT Surface::Version7::UpdateOverlayDisplay(DWORD) {
  return NotYetSupported(kName, owner_.id(), "UpdateOverlayDisplay");
}

HRESULT Surface::Version7::UpdateOverlayZOrder(DWORD, LPDIRECTDRAWSURFACE7) {
  return NotYetSupported(kName, owner_.id(), "UpdateOverlayZOrder");
}

HRESULT Surface::Version7::PageLock(DWORD) { return NotYetSupported(kName, owner_.id(), "PageLock"); }

HRESULT Surface::Version7::PageUnlock(DWORD) { return NotYetSupported(kName, owner_.id(), "PageUnlock"); }

HRESULT Surface::Version7::SetSurfaceDesc(LPDDSURFACEDESC2, DWORD) {
  return NotYetSupported(kName, owner_.id(), "SetSurfaceDesc");
}

HRESULT Surface::Version7::SetPrivateData(REFGUID, LPVOID, DWORD, DWORD) {
  return NotYetSupported(kName, owner_.id(), "SetPrivateData");
}

// Both the buffer and the size are left as the caller passed them.
HRESULT Surface::Version7::GetPrivateData(REFGUID, LPVOID, LPDWORD) {
  return NotYetSupported(kName, owner_.id(), "GetPrivateData");
}

HRESULT Surface::Version7::FreePrivateData(REFGUID) {
  return NotYetSupported(kName, owner_.id(), "FreePrivateData");
}

HRESULT Surface::Version7::GetUniquenessValue(LPDWORD) {
  return NotYetSupported(kName, owner_.id(), "GetUniquenessValue");
}

HRESULT Surface::Version7::ChangeUniquenessValue() {
  return NotYetSupported(kName, owner_.id(), "ChangeUniquenessValue");
}

// Priority plays no part in eviction: MakeResident picks the lowest residentSince_, so of textures
// stamped 3 and 7 the one stamped 3 leaves first.
HRESULT Surface::Version7::SetPriority(DWORD) { return NotYetSupported(kName, owner_.id(), "SetPriority"); }

HRESULT Surface::Version7::GetPriority(LPDWORD) { return NotYetSupported(kName, owner_.id(), "GetPriority"); }

HRESULT Surface::Version7::SetLOD(DWORD) { return NotYetSupported(kName, owner_.id(), "SetLOD"); }

HRESULT Surface::Version7::GetLOD(LPDWORD) { return NotYetSupported(kName, owner_.id(), "GetLOD"); }

}  // namespace soft

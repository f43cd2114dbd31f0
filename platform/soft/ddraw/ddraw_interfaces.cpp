// The three DirectDraw interfaces of the DirectDraw object: each forwards
// what the platform implements to the object under its own interface name,
// and answers the rest through the call seam as not yet supported.
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/ddraw_object.h"

namespace soft {

// ---- IDirectDraw -------------------------------------------------

namespace {
// Spelled exactly as the name the DirectDraw constructor gives RegisterInterface for original_.
// The forwards below pass it on, so a change here has to be made there too.
constexpr const char* kOriginalName = "IDirectDraw";
}  // namespace

// Which facet answers an IID is decided in DirectDraw::InterfaceFor, not per interface. IUnknown
// maps to original_ there, which keeps the COM rule that all interfaces of one object give the
// same IUnknown pointer.
HRESULT DirectDraw::Original::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kOriginalName, iid, object);
}

ULONG DirectDraw::Original::AddRef() {
  return owner_.AddRef(kOriginalName);
}

// Must pass the same name as AddRef, since the owner is told of references by interface name.
// Nothing of the facet may be touched after the owner returns, because the last release can
// destroy the object that contains it.
ULONG DirectDraw::Original::Release() {
  return owner_.Release(kOriginalName);
}

// The level is kept in the object and in the adapter's runtime state, not in the facet, so one set
// here also holds for calls made through IDirectDraw4 and IDirectDraw7 of the same object.
HRESULT DirectDraw::Original::SetCooperativeLevel(HWND window, DWORD flags) {
  return owner_.SetCooperativeLevel(kOriginalName, window, flags);
}

// This version of the method has no refresh rate or flags, so both go on as 0. A rate of 0 matches
// any rate: asking for 640, 480, 16 takes the first listed 640 x 480 mode of 16 bits, be it at 60
// or 85 Hz. Flags of 0 pass the owner's flag check.
HRESULT DirectDraw::Original::SetDisplayMode(DWORD width, DWORD height, DWORD bpp) {
  return owner_.SetDisplayMode(kOriginalName, width, height, bpp, 0, 0);
}

// Takes back a mode set through any of the three interfaces, because the owner keeps a single
// changed-mode flag for them.
HRESULT DirectDraw::Original::RestoreDisplayMode() {
  return owner_.RestoreDisplayMode(kOriginalName);
}

HRESULT DirectDraw::Original::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  return owner_.CreateClipper(kOriginalName, flags, clipper, outer);
}

HRESULT DirectDraw::Original::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) {
  return owner_.GetCaps(kOriginalName, driverCaps, emulationCaps);
}

// Not yet supported by the platform.
HRESULT DirectDraw::Original::Compact() {
  return NotYetSupported(kOriginalName, owner_.id(), "Compact");
}

// Only IDirectDraw7 forwards palette creation. Here the arguments are unnamed because none is
// read, and the caller's palette pointer is left as it was.
HRESULT DirectDraw::Original::CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE*, IUnknown*) {
  return NotYetSupported(kOriginalName, owner_.id(), "CreatePalette");
}

// The owner's CreateSurface takes a DDSURFACEDESC2 and hands back an IDirectDrawSurface7. The
// older description and surface types of this signature can't be passed on as they are.
HRESULT DirectDraw::Original::CreateSurface(LPDDSURFACEDESC, LPDIRECTDRAWSURFACE*, IUnknown*) {
  return NotYetSupported(kOriginalName, owner_.id(), "CreateSurface");
}

HRESULT DirectDraw::Original::DuplicateSurface(LPDIRECTDRAWSURFACE, LPDIRECTDRAWSURFACE*) {
  return NotYetSupported(kOriginalName, owner_.id(), "DuplicateSurface");
}

HRESULT DirectDraw::Original::EnumDisplayModes(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMMODESCALLBACK) {
  return NotYetSupported(kOriginalName, owner_.id(), "EnumDisplayModes");
}

HRESULT DirectDraw::Original::EnumSurfaces(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMSURFACESCALLBACK) {
  return NotYetSupported(kOriginalName, owner_.id(), "EnumSurfaces");
}

HRESULT DirectDraw::Original::FlipToGDISurface() {
  return NotYetSupported(kOriginalName, owner_.id(), "FlipToGDISurface");
}

// The owner checks dwSize against sizeof(DDSURFACEDESC2) and writes that many bytes, so the
// smaller DDSURFACEDESC of this signature must not be handed to it by a cast.
HRESULT DirectDraw::Original::GetDisplayMode(LPDDSURFACEDESC) {
  return NotYetSupported(kOriginalName, owner_.id(), "GetDisplayMode");
}

HRESULT DirectDraw::Original::GetFourCCCodes(LPDWORD, LPDWORD) {
  return NotYetSupported(kOriginalName, owner_.id(), "GetFourCCCodes");
}

HRESULT DirectDraw::Original::GetGDISurface(LPDIRECTDRAWSURFACE*) {
  return NotYetSupported(kOriginalName, owner_.id(), "GetGDISurface");
}

HRESULT DirectDraw::Original::GetMonitorFrequency(LPDWORD) {
  return NotYetSupported(kOriginalName, owner_.id(), "GetMonitorFrequency");
}

HRESULT DirectDraw::Original::GetScanLine(LPDWORD) {
  return NotYetSupported(kOriginalName, owner_.id(), "GetScanLine");
}

HRESULT DirectDraw::Original::GetVerticalBlankStatus(BOOL*) {
  return NotYetSupported(kOriginalName, owner_.id(), "GetVerticalBlankStatus");
}

// An object from DirectDrawCreate or DirectDrawCreateEx gets its adapter in its constructor, so it
// does not depend on this call.
HRESULT DirectDraw::Original::Initialize(GUID*) {
  return NotYetSupported(kOriginalName, owner_.id(), "Initialize");
}

HRESULT DirectDraw::Original::WaitForVerticalBlank(DWORD, HANDLE) {
  return NotYetSupported(kOriginalName, owner_.id(), "WaitForVerticalBlank");
}


// ---- IDirectDraw4 ------------------------------------------------

namespace {
// Also the name registered for version4_ in the DirectDraw constructor; the two strings have to
// stay the same.
constexpr const char* kVersion4Name = "IDirectDraw4";
}  // namespace

// The creation functions return the original or the IDirectDraw7 interface, so a program gets its
// IDirectDraw4 pointer by QueryInterface on one of those.
HRESULT DirectDraw::Version4::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kVersion4Name, iid, object);
}

ULONG DirectDraw::Version4::AddRef() {
  return owner_.AddRef(kVersion4Name);
}

ULONG DirectDraw::Version4::Release() {
  return owner_.Release(kVersion4Name);
}

// Acts on the same object as the other versions: if IDirectDraw took exclusive mode, DDSCL_NORMAL
// given here ends it, because the owner compares DirectDraw objects and not interfaces.
HRESULT DirectDraw::Version4::SetCooperativeLevel(HWND window, DWORD flags) {
  return owner_.SetCooperativeLevel(kVersion4Name, window, flags);
}

// Unlike IDirectDraw, this version can name a rate. With refreshRate 75 the size and depth must be
// listed at exactly 75 Hz, otherwise the owner answers DDERR_INVALIDMODE; 0 accepts any rate.
HRESULT DirectDraw::Version4::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate,
                                             DWORD flags) {
  return owner_.SetDisplayMode(kVersion4Name, width, height, bpp, refreshRate, flags);
}

HRESULT DirectDraw::Version4::RestoreDisplayMode() {
  return owner_.RestoreDisplayMode(kVersion4Name);
}

HRESULT DirectDraw::Version4::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  return owner_.CreateClipper(kVersion4Name, flags, clipper, outer);
}

HRESULT DirectDraw::Version4::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context, LPDDENUMMODESCALLBACK2 callback) {
  return owner_.EnumDisplayModes(kVersion4Name, flags, desc, context, callback);
}

HRESULT DirectDraw::Version4::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) {
  return owner_.GetCaps(kVersion4Name, driverCaps, emulationCaps);
}

HRESULT DirectDraw::Version4::GetDisplayMode(LPDDSURFACEDESC2 desc) {
  return owner_.GetDisplayMode(kVersion4Name, desc);
}

HRESULT DirectDraw::Version4::GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) {
  return owner_.GetAvailableVidMem(kVersion4Name, caps, total, free);
}

// Not yet supported by the platform.
HRESULT DirectDraw::Version4::Compact() {
  return NotYetSupported(kVersion4Name, owner_.id(), "Compact");
}

HRESULT DirectDraw::Version4::CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE*, IUnknown*) {
  return NotYetSupported(kVersion4Name, owner_.id(), "CreatePalette");
}

// The description type matches the owner's, but the surface type does not: the owner hands back an
// IDirectDrawSurface7, and this signature promises an IDirectDrawSurface4.
HRESULT DirectDraw::Version4::CreateSurface(LPDDSURFACEDESC2, LPDIRECTDRAWSURFACE4*, IUnknown*) {
  return NotYetSupported(kVersion4Name, owner_.id(), "CreateSurface");
}

HRESULT DirectDraw::Version4::DuplicateSurface(LPDIRECTDRAWSURFACE4, LPDIRECTDRAWSURFACE4*) {
  return NotYetSupported(kVersion4Name, owner_.id(), "DuplicateSurface");
}

HRESULT DirectDraw::Version4::EnumSurfaces(DWORD, LPDDSURFACEDESC2, LPVOID, LPDDENUMSURFACESCALLBACK2) {
  return NotYetSupported(kVersion4Name, owner_.id(), "EnumSurfaces");
}

HRESULT DirectDraw::Version4::FlipToGDISurface() {
  return NotYetSupported(kVersion4Name, owner_.id(), "FlipToGDISurface");
}

HRESULT DirectDraw::Version4::GetFourCCCodes(LPDWORD, LPDWORD) {
  return NotYetSupported(kVersion4Name, owner_.id(), "GetFourCCCodes");
}

HRESULT DirectDraw::Version4::GetGDISurface(LPDIRECTDRAWSURFACE4*) {
  return NotYetSupported(kVersion4Name, owner_.id(), "GetGDISurface");
}

HRESULT DirectDraw::Version4::GetMonitorFrequency(LPDWORD) {
  return NotYetSupported(kVersion4Name, owner_.id(), "GetMonitorFrequency");
}

HRESULT DirectDraw::Version4::GetScanLine(LPDWORD) {
  return NotYetSupported(kVersion4Name, owner_.id(), "GetScanLine");
}

HRESULT DirectDraw::Version4::GetVerticalBlankStatus(BOOL*) {
  return NotYetSupported(kVersion4Name, owner_.id(), "GetVerticalBlankStatus");
}

HRESULT DirectDraw::Version4::Initialize(GUID*) {
  return NotYetSupported(kVersion4Name, owner_.id(), "Initialize");
}

HRESULT DirectDraw::Version4::WaitForVerticalBlank(DWORD, HANDLE) {
  return NotYetSupported(kVersion4Name, owner_.id(), "WaitForVerticalBlank");
}

HRESULT DirectDraw::Version4::GetSurfaceFromDC(HDC, LPDIRECTDRAWSURFACE4*) {
  return NotYetSupported(kVersion4Name, owner_.id(), "GetSurfaceFromDC");
}

HRESULT DirectDraw::Version4::RestoreAllSurfaces() {
  return NotYetSupported(kVersion4Name, owner_.id(), "RestoreAllSurfaces");
}

HRESULT DirectDraw::Version4::TestCooperativeLevel() {
  return NotYetSupported(kVersion4Name, owner_.id(), "TestCooperativeLevel");
}

HRESULT DirectDraw::Version4::GetDeviceIdentifier(LPDDDEVICEIDENTIFIER, DWORD) {
  return NotYetSupported(kVersion4Name, owner_.id(), "GetDeviceIdentifier");
}


// ---- IDirectDraw7 ------------------------------------------------

namespace {
// Has to equal the name registered for version7_ in the DirectDraw constructor.
constexpr const char* kVersion7Name = "IDirectDraw7";
}  // namespace

// IID_IDirect3D7 has a facet in the same object, so this is the way from DirectDraw to Direct3D.
HRESULT DirectDraw::Version7::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kVersion7Name, iid, object);
}

ULONG DirectDraw::Version7::AddRef() {
  return owner_.AddRef(kVersion7Name);
}

ULONG DirectDraw::Version7::Release() {
  return owner_.Release(kVersion7Name);
}

// Also opens the way to CreatePalette below, which the owner refuses with
// DDERR_NOCOOPERATIVELEVELSET until a level has been set successfully through any interface of the
// object.
HRESULT DirectDraw::Version7::SetCooperativeLevel(HWND window, DWORD flags) {
  return owner_.SetCooperativeLevel(kVersion7Name, window, flags);
}

HRESULT DirectDraw::Version7::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate,
                                             DWORD flags) {
  return owner_.SetDisplayMode(kVersion7Name, width, height, bpp, refreshRate, flags);
}

HRESULT DirectDraw::Version7::RestoreDisplayMode() {
  return owner_.RestoreDisplayMode(kVersion7Name);
}

// The one CreateSurface that reaches the owner, so a program holding an older interface must query
// for this one to make a surface. On refusal *surface is null, not left as it was.
HRESULT DirectDraw::Version7::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                            IUnknown* outer) {
  return owner_.CreateSurface(kVersion7Name, desc, surface, outer);
}

HRESULT DirectDraw::Version7::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  return owner_.CreateClipper(kVersion7Name, flags, clipper, outer);
}

// The one CreatePalette that is forwarded. The flags and entries go to Palette::Create after the
// owner has checked the output pointer, aggregation and cooperative level.
HRESULT DirectDraw::Version7::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                            IUnknown* outer) {
  return owner_.CreatePalette(kVersion7Name, flags, entries, palette, outer);
}

// The callback runs before this call returns, and each mode it receives is a copy on the owner's
// stack, so it must not keep the pointer.
HRESULT DirectDraw::Version7::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context, LPDDENUMMODESCALLBACK2 callback) {
  return owner_.EnumDisplayModes(kVersion7Name, flags, desc, context, callback);
}

HRESULT DirectDraw::Version7::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) {
  return owner_.GetCaps(kVersion7Name, driverCaps, emulationCaps);
}

// Gives the mode in force now, including one set by another object on the same adapter, as it is
// read from the adapter's runtime state.
HRESULT DirectDraw::Version7::GetDisplayMode(LPDDSURFACEDESC2 desc) {
  return owner_.GetDisplayMode(kVersion7Name, desc);
}

HRESULT DirectDraw::Version7::GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) {
  return owner_.GetAvailableVidMem(kVersion7Name, caps, total, free);
}

// Not yet supported by the platform.
HRESULT DirectDraw::Version7::Compact() {
  return NotYetSupported(kVersion7Name, owner_.id(), "Compact");
}

HRESULT DirectDraw::Version7::DuplicateSurface(LPDIRECTDRAWSURFACE7, LPDIRECTDRAWSURFACE7*) {
  return NotYetSupported(kVersion7Name, owner_.id(), "DuplicateSurface");
}

HRESULT DirectDraw::Version7::EnumSurfaces(DWORD, LPDDSURFACEDESC2, LPVOID, LPDDENUMSURFACESCALLBACK7) {
  return NotYetSupported(kVersion7Name, owner_.id(), "EnumSurfaces");
}

HRESULT DirectDraw::Version7::FlipToGDISurface() {
  return NotYetSupported(kVersion7Name, owner_.id(), "FlipToGDISurface");
}

HRESULT DirectDraw::Version7::GetFourCCCodes(LPDWORD, LPDWORD) {
  return NotYetSupported(kVersion7Name, owner_.id(), "GetFourCCCodes");
}

HRESULT DirectDraw::Version7::GetGDISurface(LPDIRECTDRAWSURFACE7*) {
  return NotYetSupported(kVersion7Name, owner_.id(), "GetGDISurface");
}

HRESULT DirectDraw::Version7::GetMonitorFrequency(LPDWORD) {
  return NotYetSupported(kVersion7Name, owner_.id(), "GetMonitorFrequency");
}

HRESULT DirectDraw::Version7::GetScanLine(LPDWORD) {
  return NotYetSupported(kVersion7Name, owner_.id(), "GetScanLine");
}

HRESULT DirectDraw::Version7::GetVerticalBlankStatus(BOOL*) {
  return NotYetSupported(kVersion7Name, owner_.id(), "GetVerticalBlankStatus");
}

HRESULT DirectDraw::Version7::Initialize(GUID*) {
  return NotYetSupported(kVersion7Name, owner_.id(), "Initialize");
}

HRESULT DirectDraw::Version7::WaitForVerticalBlank(DWORD, HANDLE) {
  return NotYetSupported(kVersion7Name, owner_.id(), "WaitForVerticalBlank");
}

HRESULT DirectDraw::Version7::GetSurfaceFromDC(HDC, LPDIRECTDRAWSURFACE7*) {
  return NotYetSupported(kVersion7Name, owner_.id(), "GetSurfaceFromDC");
}

// Surfaces lost when another object takes exclusive mode are not brought back through here.
HRESULT DirectDraw::Version7::RestoreAllSurfaces() {
  return NotYetSupported(kVersion7Name, owner_.id(), "RestoreAllSurfaces");
}

HRESULT DirectDraw::Version7::TestCooperativeLevel() {
  return NotYetSupported(kVersion7Name, owner_.id(), "TestCooperativeLevel");
}

HRESULT DirectDraw::Version7::GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2, DWORD) {
  return NotYetSupported(kVersion7Name, owner_.id(), "GetDeviceIdentifier");
}

HRESULT DirectDraw::Version7::StartModeTest(LPSIZE, DWORD, DWORD) {
  return NotYetSupported(kVersion7Name, owner_.id(), "StartModeTest");
}

HRESULT DirectDraw::Version7::EvaluateMode(DWORD, DWORD*) {
  return NotYetSupported(kVersion7Name, owner_.id(), "EvaluateMode");
}

}  // namespace soft

// What every probe section needs: the window, the 3D devices DirectDraw
// offers, the depth format the library would choose, and small helpers for
// surfaces and reference counts.
#pragma once

#include <d3d.h>
#include <ddraw.h>
#include <windows.h>

#include <string>
#include <vector>

#include "probe_log.h"

struct Size {
  DWORD width;
  DWORD height;
};

struct OfferedDevice {
  GUID guid;
  std::string name;
  D3DDEVICEDESC7 desc;
};

struct ProbeContext {
  ProbeLog log;
  HWND window = nullptr;
  Size client{};
  Size screen{};
  DWORD screenBits = 0;
  std::vector<OfferedDevice> devices;
  // The T&L HAL device when offered, else the HAL device, as the library chooses.
  const OfferedDevice* chosen = nullptr;
};

// A shown top-level window with the given client size; null on failure.
HWND create_probe_window(int clientWidth, int clientHeight);
void pump_messages();
RECT client_on_screen(HWND window);

// The name the probe prints for a device identifier.
std::string device_name(const GUID& guid);
std::vector<OfferedDevice> enumerate_devices(IDirect3D7* direct3D, HRESULT& result);
std::vector<DDPIXELFORMAT> enumerate_depth_formats(IDirect3D7* direct3D, const GUID& device, HRESULT& result);
// The library's choice: a format with stencil first when the device has
// stencil caps; a plain one of at least 16 bits when that one's depth
// differs from the mode's colour depth. Answers false when none fits.
bool choose_depth_format(const std::vector<DDPIXELFORMAT>& formats, const D3DDEVICEDESC7& caps, DWORD modeBits,
                         DDPIXELFORMAT& chosen);
std::string describe(const DDPIXELFORMAT& format);

HRESULT create_primary(IDirectDraw7* directDraw, DWORD caps, DWORD caps2, IDirectDrawSurface7** out);
// DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT with
// DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, as the library asks.
HRESULT create_zbuffer(IDirectDraw7* directDraw, Size size, const DDPIXELFORMAT& format, IDirectDrawSurface7** out);
// DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH with DDSCAPS_OFFSCREENPLAIN and extra caps.
HRESULT create_offscreen(IDirectDraw7* directDraw, Size size, DWORD extraCaps, IDirectDrawSurface7** out);

// GetSurfaceDesc's answer; dwSize 0 when the call failed.
DDSURFACEDESC2 surface_desc(IDirectDrawSurface7* surface, HRESULT& result);
// "WxH, caps 0x..., caps2 0x..., N bits"
std::string describe(const DDSURFACEDESC2& desc);

// The object's reference count, read by an AddRef and Release pair.
ULONG references(IUnknown* object);

// Releases and clears the pointer; answers the count Release returned.
template <typename Interface>
ULONG release(Interface*& object) {
  if (object == nullptr) return 0;
  const ULONG left = object->Release();
  object = nullptr;
  return left;
}

/*
 * Wraps the raw window, DirectDraw and Direct3D calls that the probe sections share. Enumerations
 * pass a vector through the callback's context pointer and return it, with the call's HRESULT in a
 * separate out parameter. The surface helpers fill in a description and hand back CreateSurface's
 * result unjudged, so that the caller can check it through the log. Surfaces they create belong to
 * the caller, who gives them back with release.
 */
#include "probe_objects.h"

namespace {

constexpr char kWindowClass[] = "gfx_ddraw_probe_window";

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The context must point to a vector of OfferedDevice, as the cast cannot check it. The
// description is copied because the pointer is good only during the callback; a null name becomes
// an empty one.
HRESULT CALLBACK collect_device(LPSTR, LPSTR name, LPD3DDEVICEDESC7 desc, LPVOID context) {
  auto& devices = *static_cast<std::vector<OfferedDevice>*>(context);
  devices.push_back(OfferedDevice{desc->deviceGUID, name != nullptr ? name : "", *desc});
  return D3DENUMRET_OK;
}

HRESULT CALLBACK collect_depth_format(LPDDPIXELFORMAT format, LPVOID context) {
  static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
  // Asks for the next format; D3DENUMRET_CANCEL would end the list here.
  return D3DENUMRET_OK;
}

}  // namespace

HWND create_probe_window(int clientWidth, int clientHeight) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = window_procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kWindowClass;
  // The class stays registered, so a second call in the same process fails here and answers null.
  if (RegisterClassA(&windowClass) == 0) return nullptr;
  RECT frame{0, 0, clientWidth, clientHeight};
  // Grows the rectangle by borders and title bar, which moves left and top below zero. The
  // window's size is therefore right minus left: edges at -8 and 648 would give 656 for a client
  // width of 640.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowExA(0, kWindowClass, "ddraw probe", WS_OVERLAPPEDWINDOW, 32, 32, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  pump_messages();
  return window;
}

void pump_messages() {
  MSG message;
  // PeekMessage does not wait, so the loop ends once the queue is empty. The null window takes
  // messages for all windows of this thread.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// GetClientRect answers relative to the client area, with left and top at 0, so both corners are
// moved to screen coordinates. The size stays the same.
RECT client_on_screen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT leftTop{client.left, client.top};
  POINT rightBottom{client.right, client.bottom};
  ClientToScreen(window, &leftTop);
  ClientToScreen(window, &rightBottom);
  return RECT{leftTop.x, leftTop.y, rightBottom.x, rightBottom.y};
}

std::string device_name(const GUID& guid) {
  if (guid == IID_IDirect3DTnLHalDevice) return "IID_IDirect3DTnLHalDevice";
  if (guid == IID_IDirect3DHALDevice) return "IID_IDirect3DHALDevice";
  if (guid == IID_IDirect3DRGBDevice) return "IID_IDirect3DRGBDevice";
  if (guid == IID_IDirect3DRefDevice) return "IID_IDirect3DRefDevice";
  // Any other device is shown by the first eight hex digits of its identifier.
  return format("{%08lX-...}", static_cast<unsigned long>(guid.Data1));
}

std::vector<OfferedDevice> enumerate_devices(IDirect3D7* direct3D, HRESULT& result) {
  std::vector<OfferedDevice> devices;
  result = direct3D->EnumDevices(collect_device, &devices);
  return devices;
}

std::vector<DDPIXELFORMAT> enumerate_depth_formats(IDirect3D7* direct3D, const GUID& device, HRESULT& result) {
  std::vector<DDPIXELFORMAT> formats;
  result = direct3D->EnumZBufferFormats(device, collect_depth_format, &formats);
  return formats;
}

bool choose_depth_format(const std::vector<DDPIXELFORMAT>& formats, const D3DDEVICEDESC7& caps, DWORD modeBits,
                         DDPIXELFORMAT& chosen) {
  // Takes the first fit in enumeration order and leaves out untouched when there is none.
  auto first = [&](bool stencil, DDPIXELFORMAT& out) {
    for (const DDPIXELFORMAT& format : formats) {
      // A plain format must have DDPF_ZBUFFER as its only flag, which leaves out formats that also
      // carry the stencil flag.
      const bool fits = stencil ? format.dwZBufferBitDepth >= 16 && format.dwStencilBitDepth > 0
                                : format.dwFlags == DDPF_ZBUFFER && format.dwZBufferBitDepth >= 16;
      if (fits) {
        out = format;
        return true;
      }
    }
    return false;
  };
  const bool stencilWanted = caps.dwStencilCaps != 0;
  if (!first(stencilWanted, chosen)) return false;
  // dwZBufferBitDepth includes the stencil bits. A format of 32 bits with 8 of stencil is kept in
  // a 32-bit mode, but in a 16-bit mode 32 differs from 16 and a plain format is looked for
  // instead.
  if (stencilWanted && chosen.dwZBufferBitDepth != modeBits && chosen.dwStencilBitDepth != 0)
    return first(false, chosen);
  return true;
}

std::string describe(const DDPIXELFORMAT& depth) {
  // The total includes stencil, so 32 bits with 8 of stencil are printed as depth 24.
  return format("flags 0x%04lX, %lu bits: depth %lu, stencil %lu, depth mask 0x%08lX, stencil mask 0x%08lX",
                depth.dwFlags, depth.dwZBufferBitDepth, depth.dwZBufferBitDepth - depth.dwStencilBitDepth,
                depth.dwStencilBitDepth, depth.dwZBitMask, depth.dwStencilBitMask);
}

HRESULT create_primary(IDirectDraw7* directDraw, DWORD caps, DWORD caps2, IDirectDrawSurface7** out) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // Only the caps are marked as valid: a primary takes its size and format from the display mode.
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = caps;
  desc.ddsCaps.dwCaps2 = caps2;
  return directDraw->CreateSurface(&desc, out, nullptr);
}

HRESULT create_zbuffer(IDirectDraw7* directDraw, Size size, const DDPIXELFORMAT& format, IDirectDrawSurface7** out) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.dwWidth = size.width;
  desc.dwHeight = size.height;
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  desc.ddpfPixelFormat = format;
  return directDraw->CreateSurface(&desc, out, nullptr);
}

HRESULT create_offscreen(IDirectDraw7* directDraw, Size size, DWORD extraCaps, IDirectDrawSurface7** out) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // No pixel format is given, so the surface takes the display's.
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = size.width;
  desc.dwHeight = size.height;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | extraCaps;
  return directDraw->CreateSurface(&desc, out, nullptr);
}

DDSURFACEDESC2 surface_desc(IDirectDrawSurface7* surface, HRESULT& result) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  result = surface->GetSurfaceDesc(&desc);
  // Clears the whole description, including the dwSize set before the call, so that callers can
  // tell a failure by it.
  if (FAILED(result)) desc = DDSURFACEDESC2{};
  return desc;
}

std::string describe(const DDSURFACEDESC2& desc) {
  // The two bit counts share a union in DDPIXELFORMAT; the caps tell which of them is meant.
  const DWORD bits = (desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) ? desc.ddpfPixelFormat.dwZBufferBitDepth
                                                             : desc.ddpfPixelFormat.dwRGBBitCount;
  return format("%lux%lu, caps 0x%08lX, caps2 0x%08lX, %lu bits, pitch %ld", desc.dwWidth, desc.dwHeight,
                desc.ddsCaps.dwCaps, desc.ddsCaps.dwCaps2, bits, desc.lPitch);
}

// Release answers the count after its own decrement, which is the count before the call: 2 goes to
// 3 and back to 2. The object must not be null.
ULONG references(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

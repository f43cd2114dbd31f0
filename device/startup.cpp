// Configuring and starting a device: DirectDraw object, cooperative level,
// display mode, primary surface and back buffer, window clipper, gamma
// control, then the depth buffer, the 3D device, the viewport and the
// initial state. Each platform step runs only while every earlier one
// succeeded; the bookkeeping between them runs whatever happened.
#include <algorithm>
#include <iterator>
#include <limits>

#include "device/d3d_device.h"
#include "device/window_rect.h"
#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"
#include "diagnostics/names/guid_names.h"

namespace {

constexpr DWORD kFullScreenCooperation = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX;
constexpr DWORD kWindowCooperation = DDSCL_NORMAL | DDSCL_ALLOWREBOOT;

// Candidate depth formats, in the driver's order; the first acceptable one
// is copied over the request and ends the enumeration.
HRESULT CALLBACK AcceptDepthFormat(LPDDPIXELFORMAT candidate, LPVOID context) {
  auto& request = *static_cast<DDPIXELFORMAT*>(context);
  const bool stencilAsked = request.dwFlags != 0;
  const bool accepted = stencilAsked
                            ? candidate->dwZBufferBitDepth >= 16 && candidate->dwStencilBitDepth > 0
                            : candidate->dwFlags == DDPF_ZBUFFER && candidate->dwZBufferBitDepth >= 16;
  if (!accepted) return DDENUMRET_OK;
  request = *candidate;
  return DDENUMRET_CANCEL;
}

LONG SaturatedLong(int64_t value) {
  return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(),
                                               std::numeric_limits<LONG>::max()));
}

// {0, 0, width, height} of a screen rectangle.
RECT SizeOf(const RECT& rect) {
  return RECT{0, 0, SaturatedLong(int64_t{rect.right} - rect.left), SaturatedLong(int64_t{rect.bottom} - rect.top)};
}

// A surface description of the render rectangle's size. A window whose
// client area is empty or inverted gives no surface: the step fails before
// the platform is asked for one.
HRESULT CreateSurfaceOfSize(IDirectDraw7* directDraw, DDSURFACEDESC2& desc, const RECT& size,
                            IDirectDrawSurface7** surface) {
  if (!HasArea(size)) return DDERR_INVALIDPARAMS;
  desc.dwWidth = WidthOf(size);
  desc.dwHeight = HeightOf(size);
  return directDraw->CreateSurface(&desc, surface, nullptr);
}

}  // namespace

bool CGFXD3DDevice::Configure(bool enable3D, int32_t bufferCount, bool fullScreen, HWND window) {
  display.m_enable3D = enable3D;
  display.m_bufferCount = bufferCount;
  display.m_fullScreen = fullScreen;
  display.m_window = window;
  return display.m_adapterTable->count > 0;
}

// A window whose client area cannot be read keeps the rectangle it had.
void CGFXD3DDevice::SetWindow(HWND window) {
  display.m_window = window;
  WindowClientRectOnScreen(window, presentation.m_windowRect);
}

bool CGFXD3DDevice::SetFullScreen(bool fullScreen) {
  display.m_fullScreen = fullScreen;
  return true;
}

// An index outside the list would read past its end: such a request fails
// instead of starting with an undefined mode.
bool CGFXD3DDevice::StartDeviceWithMode(int32_t index) {
  DisplayModeList* modes = display.m_enable3D ? GetDeviceDisplayModes() : GetDisplayModes();
  if (!modes->Contains(index)) return false;
  return StartDevice(&modes->entries[index]);
}

// A device still holding the objects of an earlier start-up lets them go
// first, and only them: the engine's requests and records stay.
bool CGFXD3DDevice::StartDevice(const DisplayMode* mode) {
  if (mode == nullptr) return false;
  if (display.m_directDraw != nullptr) ReleaseStartupObjects();
  ResetStartupState();

  StepSequence steps;
  steps.Run([&] {
    return DirectDrawCreateEx(DriverGuidOf((*display.m_adapterTable)[display.m_adapterIndex]),
                              reinterpret_cast<void**>(&display.m_directDraw), IID_IDirectDraw7, nullptr);
  });
  if (!display.m_fullScreen) steps.Run([&] { return CheckWindowedRendering(); });
  steps.Run([&] { return display.m_directDraw->GetDisplayMode(&display.m_desktopMode); });
  if (steps.ok() && !display.m_fullScreen && display.m_desktopMode.ddpfPixelFormat.dwRGBBitCount != mode->bitsPerPixel)
    display.m_fullScreen = true;

  return StartFromPresentationSurfaces(steps, *mode, InitialStateVariant::StartUp);
}

// From the presentation surfaces to the answer, as start-up and a mode
// switch share it; what each does before (the caps and the desktop's mode,
// in their own orders) stays with each.
bool CGFXD3DDevice::StartFromPresentationSurfaces(StepSequence& steps, const DisplayMode& mode,
                                                   InitialStateVariant variant) {
  CreatePresentationSurfaces(steps, mode, display.m_window);
  if (display.m_enable3D && !Start3D(steps, mode, variant)) {
    display.m_started = false;
    return false;
  }
  if (presentation.m_clipperCount > 0) steps.Run([&] { return AttachWindowClipper(display.m_window); });
  display.m_started = steps.ok();
  if (display.m_started && LogEnabled(LogLevel::Info)) LogStartedDevice(mode);
  return display.m_started;
}

// The 3D part that start-up and a mode switch share, after the
// presentation surfaces: Direct3D (asked for when none is held: a start-up
// let the last one go, a mode switch keeps it unless none was made), the
// depth format, the 3D device, its viewport, the initial state and the
// listed vertex buffers. False when no depth format was found; nothing 3D
// is made then.
bool CGFXD3DDevice::Start3D(StepSequence& steps, const DisplayMode& mode, InitialStateVariant variant) {
  if (display.m_direct3D == nullptr)
    steps.Run([&] {
      return display.m_directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&display.m_direct3D));
    });
  DDPIXELFORMAT depthFormat{};
  steps.Run([&] { return ChooseDepthFormat(mode, depthFormat); });
  if (!steps.ok()) return false;
  steps.Run([&] { return Build3DDevice(depthFormat); });
  SetInitialViewport(steps);
  // Viewport values the engine reads back after a mode switch.
  constexpr float kModeSwitchViewportValues[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
  if (variant == InitialStateVariant::ModeSwitch)
    std::copy(std::begin(kModeSwitchViewportValues), std::end(kModeSwitchViewportValues),
              transforms.m_viewport.reserved);
  steps.Record(ApplyInitialState(variant, steps.ok()));
  // The one difference of the two: start-up makes every listed buffer
  // again and answers for it; a mode switch makes them again only on the
  // transform-and-lighting device, whatever else went wrong, and answers
  // for the switch alone, so a buffer that could not be made shows only in
  // the calls that use it.
  if (variant == InitialStateVariant::StartUp) {
    if (vertexBuffers.m_vertexBufferList != nullptr) steps.Run([&] { return RebuildListedVertexBuffers(); });
  } else if (vertexBuffers.m_hardwareTransform) {
    RebuildListedVertexBuffers();
  }
  return true;
}

void CGFXD3DDevice::LogStartedDevice(const DisplayMode& mode) const {
  const DeviceRecord* device = display.m_enable3D ? ChosenDevice() : nullptr;
  const char* deviceName = device != nullptr ? soft::GuidName(device->deviceGuid) : nullptr;
  WriteLogLine(LogLevel::Info, "started at %ux%ux%u %s, %d buffer(s), %s%s, texture memory %u bytes",
               static_cast<unsigned>(mode.width), static_cast<unsigned>(mode.height),
               static_cast<unsigned>(mode.bitsPerPixel), display.m_fullScreen ? "full screen" : "in a window",
               static_cast<int>(display.m_bufferCount), display.m_enable3D ? "3D device " : "without 3D",
               deviceName != nullptr ? deviceName : "", device != nullptr ? static_cast<unsigned>(device->textureMemory) : 0u);
}

void CGFXD3DDevice::ResetStartupState() {
  display.Reset();
  presentation.Reset();
  textures.Reset();
  vertexBuffers.Reset();
  transforms.Reset();
  renderStates.Reset();
  fog.Reset();
  lights.Reset();
  materials.Reset();
}

// A driver that cannot render into a window forces full screen; a failed
// question leaves the capability bit clear and so forces it too.
HRESULT CGFXD3DDevice::CheckWindowedRendering() {
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  const HRESULT result = display.m_directDraw->GetCaps(&caps, nullptr);
  if (!(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED)) display.m_fullScreen = true;
  return result;
}

DWORD CGFXD3DDevice::DescribePrimarySurface() {
  DDSURFACEDESC2& desc = display.m_primaryDesc;
  desc = DDSURFACEDESC2{};
  desc.dwSize = sizeof desc;
  if (display.m_fullScreen && display.m_bufferCount > 1) {
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    desc.dwBackBufferCount = static_cast<DWORD>(display.m_bufferCount - 1);
  } else {
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // With a single buffer the 3D device renders into the primary surface,
    // and DirectDraw makes a 3D device only on a surface asked for as one.
    if (display.m_enable3D && display.m_bufferCount <= 1) desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
  }
  return display.m_fullScreen ? kFullScreenCooperation : kWindowCooperation;
}

void CGFXD3DDevice::ApplyAntialiasHint(const DisplayMode& mode) {
  display.m_antialiasHint = true;
  const bool smallMode = static_cast<int32_t>(mode.width) <= 640 && static_cast<int32_t>(mode.height) <= 480;
  if (display.m_enable3D && IsAntialiasSupported() && smallMode)
    display.m_primaryDesc.ddsCaps.dwCaps2 |= DDSCAPS2_HINTANTIALIASING;
  else
    display.m_antialiasHint = false;
}

// From the primary description to the back buffer: the part that start-up
// and the mode switch share.
void CGFXD3DDevice::CreatePresentationSurfaces(StepSequence& steps, const DisplayMode& mode, HWND window) {
  const DWORD cooperation = DescribePrimarySurface();
  ApplyAntialiasHint(mode);
  steps.Run([&] { return display.m_directDraw->SetCooperativeLevel(window, cooperation); });
  if (display.m_fullScreen) {
    steps.Run([&] { return display.m_directDraw->SetDisplayMode(mode.width, mode.height, mode.bitsPerPixel, 0, 0); });
    display.m_renderRect = RECT{0, 0, static_cast<LONG>(mode.width), static_cast<LONG>(mode.height)};
    presentation.m_windowRect = display.m_renderRect;
    steps.Run([&] { return display.m_directDraw->CreateSurface(&display.m_primaryDesc, &display.m_primarySurface, nullptr); });
    steps.Run([&] { return ObtainGammaControl(); });
  } else {
    steps.Run([&] { return display.m_directDraw->CreateSurface(&display.m_primaryDesc, &display.m_primarySurface, nullptr); });
    steps.Record(WindowClientRectOnScreen(window, presentation.m_windowRect));
    display.m_renderRect = SizeOf(presentation.m_windowRect);
    steps.Run([&] { return AttachWindowClipper(window); });
  }
  if (display.m_bufferCount <= 1)
    UsePrimaryAsBackBuffer();
  else
    steps.Run([&] { return CreateBackBuffer(); });
}

// With one buffer the device renders into the primary surface and holds a
// second reference on it, so that both fields are released once later.
void CGFXD3DDevice::UsePrimaryAsBackBuffer() {
  display.m_backBuffer = display.m_primarySurface;
  if (display.m_backBuffer != nullptr) display.m_backBuffer->AddRef();
}

HRESULT CGFXD3DDevice::ObtainGammaControl() {
  if (!IsGammaSupported()) {
    gamma.m_gammaControl = nullptr;
    return DD_OK;
  }
  return display.m_primarySurface->QueryInterface(IID_IDirectDrawGammaControl,
                                                  reinterpret_cast<void**>(&gamma.m_gammaControl));
}

HRESULT CGFXD3DDevice::CreateBackBuffer() {
  const DWORD renderTarget = display.m_enable3D ? DDSCAPS_3DDEVICE : 0;
  if (display.m_fullScreen) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER | renderTarget;
    return display.m_primarySurface->GetAttachedSurface(&caps, &display.m_backBuffer);
  }
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | renderTarget;
  return CreateSurfaceOfSize(display.m_directDraw, desc, display.m_renderRect, &display.m_backBuffer);
}

// The device's own reference to the clipper goes at once: the primary
// surface keeps one of its own.
HRESULT CGFXD3DDevice::AttachWindowClipper(HWND window) {
  IDirectDrawClipper* clipper = nullptr;
  StepSequence steps;
  steps.Run([&] { return display.m_directDraw->CreateClipper(0, &clipper, nullptr); });
  steps.Run([&] { return clipper->SetHWnd(0, window); });
  steps.Run([&] { return display.m_primarySurface->SetClipper(clipper); });
  if (clipper != nullptr) clipper->Release();
  return steps.firstFailure();
}

// Prefers a depth format with stencil; when its depth differs from the
// colour depth of the mode, the first plain depth format of at least 16
// bits replaces it.
bool CGFXD3DDevice::ChooseDepthFormat(const DisplayMode& mode, DDPIXELFORMAT& format) {
  const DeviceRecord* device = ChosenDevice();
  if (device == nullptr) return false;
  format = DDPIXELFORMAT{};
  if (device->caps.dwStencilCaps != 0) format.dwFlags = DDPF_STENCILBUFFER;
  HRESULT result = display.m_direct3D->EnumZBufferFormats(device->deviceGuid, AcceptDepthFormat, &format);
  renderStates.m_stencilBitDepth = format.dwStencilBitDepth;
  if (format.dwZBufferBitDepth != mode.bitsPerPixel && IsStencilSupported()) {
    format = DDPIXELFORMAT{};
    result = display.m_direct3D->EnumZBufferFormats(device->deviceGuid, AcceptDepthFormat, &format);
    renderStates.m_stencilBitDepth = format.dwStencilBitDepth;
  }
  if (!CallSucceeded(result, "IDirect3D7::EnumZBufferFormats")) return false;
  if (format.dwSize != sizeof(DDPIXELFORMAT)) {
    GFX_LOG_ERROR("the 3D device offers no depth format of 16 bits or more%s",
                  device->caps.dwStencilCaps != 0 ? " with stencil" : "");
    return false;
  }
  GFX_LOG_INFO("depth format: %lu bits, stencil %lu bits", static_cast<unsigned long>(format.dwZBufferBitDepth),
               static_cast<unsigned long>(format.dwStencilBitDepth));
  return true;
}

HRESULT CGFXD3DDevice::Build3DDevice(const DDPIXELFORMAT& depthFormat) {
  const DeviceRecord* device = ChosenDevice();
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  desc.ddpfPixelFormat = depthFormat;
  StepSequence steps;
  steps.Run([&] { return CreateSurfaceOfSize(display.m_directDraw, desc, display.m_renderRect, &display.m_zBuffer); });
  steps.Run([&] { return display.m_backBuffer->AddAttachedSurface(display.m_zBuffer); });
  steps.Run([&] { return display.m_direct3D->CreateDevice(device->deviceGuid, display.m_backBuffer, &display.m_d3dDevice); });
  if (steps.ok() && device->deviceGuid == IID_IDirect3DTnLHalDevice) vertexBuffers.m_hardwareTransform = true;
  if (steps.ok() && device->deviceGuid == IID_IDirect3DHALDevice) vertexBuffers.m_hardwareTransform = false;
  return steps.firstFailure();
}

// The viewport fields are written whatever happened before; the platform
// calls run only after a successful build.
void CGFXD3DDevice::SetInitialViewport(StepSequence& steps) {
  const DWORD width = WidthOf(display.m_renderRect);
  const DWORD height = HeightOf(display.m_renderRect);
  ViewportDesc& viewport = transforms.m_viewport;
  viewport.x = 0;
  viewport.y = 0;
  viewport.width = width;
  viewport.height = height;
  viewport.minZ = 0.0f;
  viewport.maxZ = 1.0f;
  viewport.nearPlane = transforms.m_nearPlane;
  viewport.farPlane = transforms.m_defaultFarPlane;

  D3DVIEWPORT7 platformViewport{0, 0, width, height, 0.0f, 1.0f};
  D3DRECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  steps.Run([&] { return display.m_d3dDevice->SetViewport(&platformViewport); });
  steps.Run([&] { return display.m_d3dDevice->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); });
}

// Configuring and starting a device: DirectDraw object, cooperative level,
// display mode, primary surface and back buffer, window clipper, gamma
// control, then the depth buffer, the 3D device, the viewport and the
// initial state. Each platform step runs only while every earlier one
// succeeded (ok); the bookkeeping between them runs whatever ok is.
#include "device/d3d_device.h"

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

}  // namespace

bool CGFXD3DDevice::Configure(bool enable3D, int32_t bufferCount, bool fullScreen, HWND window) {
  m_enable3D = enable3D;
  m_bufferCount = bufferCount;
  m_fullScreen = fullScreen;
  m_window = window;
  return m_adapterTable->count > 0;
}

void CGFXD3DDevice::SetWindow(HWND window) {
  m_window = window;
  m_windowRect = ScreenClientRect(window);
}

bool CGFXD3DDevice::SetFullScreen(bool fullScreen) {
  m_fullScreen = fullScreen;
  return true;
}

// An index outside the list would read past its end: such a request fails
// instead of starting with an undefined mode.
bool CGFXD3DDevice::StartDeviceWithMode(int32_t index) {
  DisplayModeList* modes = m_enable3D ? GetDeviceDisplayModes() : GetDisplayModes();
  if (!modes->Contains(index)) return false;
  return StartDevice(&modes->entries[index]);
}

// A device still holding the objects of an earlier start-up lets them go
// first, as Shutdown does, so that a second start leaks nothing.
bool CGFXD3DDevice::StartDevice(const DisplayMode* mode) {
  if (mode == nullptr) return false;
  if (m_directDraw != nullptr) Shutdown();
  ResetStartupCaches();

  bool ok = SUCCEEDED(DirectDrawCreateEx(DriverGuidOf((*m_adapterTable)[m_adapterIndex]),
                                         reinterpret_cast<void**>(&m_directDraw), IID_IDirectDraw7, nullptr));
  if (ok && !m_fullScreen) ok = CheckWindowedRendering();
  ok = ok && SUCCEEDED(m_directDraw->GetDisplayMode(&m_desktopMode));
  if (ok && !m_fullScreen && m_desktopMode.ddpfPixelFormat.dwRGBBitCount != mode->bitsPerPixel)
    m_fullScreen = true;

  ok = CreatePresentationSurfaces(*mode, m_window, ok);

  if (m_enable3D) {
    ok = ok && SUCCEEDED(m_directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&m_direct3D)));
    DDPIXELFORMAT depthFormat{};
    ok = ok && ChooseDepthFormat(*mode, true, depthFormat);
    if (!ok) {
      m_started = false;
      return false;
    }
    ok = Build3DDevice(depthFormat);
    ok = SetInitialViewport(ok);
    ok = ApplyInitialState(InitialStateVariant::StartUp, ok);
  }

  if (ok && m_clipperCount > 0) ok = AttachWindowClipper(m_window);
  m_started = ok;
  return ok;
}

void CGFXD3DDevice::ResetStartupCaches() {
  m_hardwareTransform = false;
  m_surfacesLost = false;
  m_antialiasEnabled = 0;
  m_blendMatrixCount = 0;
  m_alphaTestEnabled = 0;
  m_alphaReference = 1.0f;
  m_alphaFunction = 7;
  m_stencilEnabled = 0;
  m_stencilBitDepth = 0;
  m_zBias = 0;
  m_boundTexture = nullptr;
  m_blendMode = 0;
  m_specularEnabled = 0;
  m_fogEnabled = 0;
  m_textureAddressMode = 0;
  m_fillMode = 2;
  m_alphaBlendEnabled = 0;
  m_colorKeyEnabled = 0;
  m_textureFilter = 0;
  m_lightList = nullptr;
  m_ambientColor = 0;
  m_selectedMaterial = nullptr;
  m_textureFilterStale = true;
  m_zWriteEnabled = 1;
  m_cullMode = 1;
  m_ditherEnabled = 1;
  m_shadeMode = 1;
  m_defaultMipLevels = 1;
  m_ambientEnabled = 1;
  m_magFilterState = m_minFilterState = m_mipFilterState = -1;
  m_localMatrix = kIdentity43;
  m_worldMatrix = kIdentity43;
  m_desktopMode = DDSURFACEDESC2{};
  m_desktopMode.dwSize = sizeof m_desktopMode;
}

// A driver that cannot render into a window forces full screen; a failed
// question leaves the capability bit clear and so forces it too.
bool CGFXD3DDevice::CheckWindowedRendering() {
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  const bool ok = SUCCEEDED(m_directDraw->GetCaps(&caps, nullptr));
  if (!(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED)) m_fullScreen = true;
  return ok;
}

// The left-top corner is converted first, then the right-bottom one.
RECT CGFXD3DDevice::ClientToScreenRect(HWND window, const RECT& rect) {
  POINT leftTop{rect.left, rect.top};
  POINT rightBottom{rect.right, rect.bottom};
  ClientToScreen(window, &leftTop);
  ClientToScreen(window, &rightBottom);
  return RECT{leftTop.x, leftTop.y, rightBottom.x, rightBottom.y};
}

RECT CGFXD3DDevice::ScreenClientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return ClientToScreenRect(window, rect);
}

DWORD CGFXD3DDevice::DescribePrimarySurface() {
  m_primaryDesc = DDSURFACEDESC2{};
  m_primaryDesc.dwSize = sizeof m_primaryDesc;
  if (m_fullScreen && m_bufferCount > 1) {
    m_primaryDesc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    m_primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    m_primaryDesc.dwBackBufferCount = static_cast<DWORD>(m_bufferCount - 1);
  } else {
    m_primaryDesc.dwFlags = DDSD_CAPS;
    m_primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // With a single buffer the 3D device renders into the primary surface,
    // and DirectDraw makes a 3D device only on a surface asked for as one.
    if (m_enable3D && m_bufferCount <= 1) m_primaryDesc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
  }
  return m_fullScreen ? kFullScreenCooperation : kWindowCooperation;
}

void CGFXD3DDevice::ApplyAntialiasHint(const DisplayMode& mode) {
  m_antialiasHint = true;
  const bool smallMode = static_cast<int32_t>(mode.width) <= 640 && static_cast<int32_t>(mode.height) <= 480;
  if (m_enable3D && IsAntialiasSupported() && smallMode)
    m_primaryDesc.ddsCaps.dwCaps2 |= DDSCAPS2_HINTANTIALIASING;
  else
    m_antialiasHint = false;
}

// From the primary description to the back buffer: the part that start-up
// and the mode switch share.
bool CGFXD3DDevice::CreatePresentationSurfaces(const DisplayMode& mode, HWND window, bool ok) {
  const DWORD cooperation = DescribePrimarySurface();
  ApplyAntialiasHint(mode);
  ok = ok && SUCCEEDED(m_directDraw->SetCooperativeLevel(window, cooperation));
  if (m_fullScreen) {
    ok = ok && SUCCEEDED(m_directDraw->SetDisplayMode(mode.width, mode.height, mode.bitsPerPixel, 0, 0));
    m_renderRect = RECT{0, 0, static_cast<LONG>(mode.width), static_cast<LONG>(mode.height)};
    m_windowRect = m_renderRect;
    ok = ok && SUCCEEDED(m_directDraw->CreateSurface(&m_primaryDesc, &m_primarySurface, nullptr));
    if (ok) ok = ObtainGammaControl();
  } else {
    ok = ok && SUCCEEDED(m_directDraw->CreateSurface(&m_primaryDesc, &m_primarySurface, nullptr));
    m_windowRect = ScreenClientRect(window);
    m_renderRect = RECT{0, 0, m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top};
    ok = ok && AttachWindowClipper(window);
  }
  return CreateBackBuffer(ok);
}

bool CGFXD3DDevice::ObtainGammaControl() {
  if (!IsGammaSupported()) {
    m_gammaControl = nullptr;
    return true;
  }
  return SUCCEEDED(
      m_primarySurface->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&m_gammaControl)));
}

bool CGFXD3DDevice::CreateBackBuffer(bool ok) {
  if (m_bufferCount <= 1) {
    m_backBuffer = m_primarySurface;
    if (m_backBuffer != nullptr) m_backBuffer->AddRef();
    return ok;
  }
  const DWORD renderTarget = m_enable3D ? DDSCAPS_3DDEVICE : 0;
  if (m_fullScreen) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER | renderTarget;
    return ok && SUCCEEDED(m_primarySurface->GetAttachedSurface(&caps, &m_backBuffer));
  }
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = static_cast<DWORD>(m_renderRect.right - m_renderRect.left);
  desc.dwHeight = static_cast<DWORD>(m_renderRect.bottom - m_renderRect.top);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | renderTarget;
  return ok && SUCCEEDED(m_directDraw->CreateSurface(&desc, &m_backBuffer, nullptr));
}

// The device's own reference to the clipper goes at once: the primary
// surface keeps one of its own.
bool CGFXD3DDevice::AttachWindowClipper(HWND window) {
  IDirectDrawClipper* clipper = nullptr;
  bool ok = SUCCEEDED(m_directDraw->CreateClipper(0, &clipper, nullptr));
  ok = ok && SUCCEEDED(clipper->SetHWnd(0, window));
  ok = ok && SUCCEEDED(m_primarySurface->SetClipper(clipper));
  if (clipper != nullptr) clipper->Release();
  return ok;
}

// Prefers a depth format with stencil; when its depth differs from the
// colour depth of the mode, the first plain depth format of at least 16
// bits replaces it.
bool CGFXD3DDevice::ChooseDepthFormat(const DisplayMode& mode, bool stencilWanted, DDPIXELFORMAT& format) {
  const DeviceRecord* device = ChooseDeviceRecord(m_adapterIndex);
  if (device == nullptr) return false;
  format = DDPIXELFORMAT{};
  if (stencilWanted && device->caps.dwStencilCaps != 0) format.dwFlags = DDPF_STENCILBUFFER;
  HRESULT result = m_direct3D->EnumZBufferFormats(device->deviceGuid, AcceptDepthFormat, &format);
  if (stencilWanted) {
    m_stencilBitDepth = format.dwStencilBitDepth;
    if (format.dwZBufferBitDepth != mode.bitsPerPixel && IsStencilSupported()) {
      format = DDPIXELFORMAT{};
      result = m_direct3D->EnumZBufferFormats(device->deviceGuid, AcceptDepthFormat, &format);
      m_stencilBitDepth = format.dwStencilBitDepth;
    }
  }
  return SUCCEEDED(result) && format.dwSize == sizeof(DDPIXELFORMAT);
}

bool CGFXD3DDevice::Build3DDevice(const DDPIXELFORMAT& depthFormat) {
  const DeviceRecord* device = ChooseDeviceRecord(m_adapterIndex);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(m_renderRect.right - m_renderRect.left);
  desc.dwHeight = static_cast<DWORD>(m_renderRect.bottom - m_renderRect.top);
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  desc.ddpfPixelFormat = depthFormat;
  bool ok = SUCCEEDED(m_directDraw->CreateSurface(&desc, &m_zBuffer, nullptr));
  ok = ok && SUCCEEDED(m_backBuffer->AddAttachedSurface(m_zBuffer));
  ok = ok && SUCCEEDED(m_direct3D->CreateDevice(device->deviceGuid, m_backBuffer, &m_d3dDevice));
  if (ok && device->deviceGuid == IID_IDirect3DTnLHalDevice) m_hardwareTransform = true;
  if (ok && device->deviceGuid == IID_IDirect3DHALDevice) m_hardwareTransform = false;
  return ok;
}

// The viewport fields are written whatever happened before; the platform
// calls run only after a successful build.
bool CGFXD3DDevice::SetInitialViewport(bool ok) {
  const DWORD width = static_cast<DWORD>(m_renderRect.right - m_renderRect.left);
  const DWORD height = static_cast<DWORD>(m_renderRect.bottom - m_renderRect.top);
  m_viewport.x = 0;
  m_viewport.y = 0;
  m_viewport.width = width;
  m_viewport.height = height;
  m_viewport.minZ = 0.0f;
  m_viewport.maxZ = 1.0f;
  m_viewport.nearPlane = m_nearPlane;
  m_viewport.farPlane = m_defaultFarPlane;

  D3DVIEWPORT7 viewport{0, 0, width, height, 0.0f, 1.0f};
  D3DRECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  ok = ok && SUCCEEDED(m_d3dDevice->SetViewport(&viewport));
  ok = ok && SUCCEEDED(m_d3dDevice->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
  return ok;
}

// Rebuilding the surfaces for a resized window, switching between a window
// and full screen or between two modes, and reading the desktop's mode.
// Both rebuilds keep the DirectDraw and Direct3D objects, the lights and
// the texture records, and reuse the steps of start-up.
#include "device/com_release.h"
#include "device/d3d_device.h"
#include "device/window_rect.h"
#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"

namespace {

HRESULT CALLBACK AcceptFirstDepthFormat(LPDDPIXELFORMAT candidate, LPVOID context) {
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

// Window only. The window handle serves this call and is not stored.
void CGFXD3DDevice::RecreateWindowSurfaces(HWND window) {
  if (display.m_fullScreen || display.m_directDraw == nullptr) return;
  FreeBackBufferTexture();
  RECT client{};
  if (!GetClientRect(window, &client)) return;
  display.m_renderRect = client;
  if (!HasArea(client)) return;
  WindowClientRectOnScreen(window, presentation.m_windowRect);
  GFX_LOG_INFO("rebuilding the window's surfaces at %ldx%ld", static_cast<long>(client.right - client.left),
               static_cast<long>(client.bottom - client.top));

  ReleaseField(gamma.m_gammaControl);
  ReleaseField(display.m_d3dDevice);
  DetachDepthBuffer();
  ReleaseField(display.m_zBuffer);
  ReleaseField(display.m_backBuffer);
  ReleaseField(display.m_primarySurface);

  StepSequence steps;
  steps.Run([&] { return display.m_directDraw->CreateSurface(&display.m_primaryDesc, &display.m_primarySurface, nullptr); });
  steps.Run([&] { return AttachWindowClipper(window); });
  if (display.m_bufferCount <= 1)
    UsePrimaryAsBackBuffer();
  else
    steps.Run([&] { return CreateBackBuffer(); });
  if (!display.m_enable3D || !steps.ok()) return;

  DDPIXELFORMAT depthFormat{};
  if (!ChooseRebuildDepthFormat(depthFormat)) return;
  steps.Run([&] { return Build3DDevice(depthFormat); });
  SetInitialViewport(steps);
  ApplyInitialState(InitialStateVariant::Restore, steps.ok());
  GFX_LOG_INFO("window's surfaces rebuilt%s", steps.ok() ? "" : ", 3D device incomplete");
}

// One enumeration. The buffer keeps the stencil start-up gave it, so that
// the stencil depth the device reports stays true of the buffer it has.
bool CGFXD3DDevice::ChooseRebuildDepthFormat(DDPIXELFORMAT& format) {
  const DeviceRecord* device = ChosenDevice();
  if (device == nullptr || display.m_direct3D == nullptr) return false;
  format = DDPIXELFORMAT{};
  if (renderStates.m_stencilBitDepth != 0) format.dwFlags = DDPF_STENCILBUFFER;
  const HRESULT result = display.m_direct3D->EnumZBufferFormats(device->deviceGuid, AcceptFirstDepthFormat, &format);
  if (!CallSucceeded(result, "IDirect3D7::EnumZBufferFormats") || format.dwSize != sizeof(DDPIXELFORMAT)) return false;
  renderStates.m_stencilBitDepth = format.dwStencilBitDepth;
  return true;
}

bool CGFXD3DDevice::SwitchMode(HWND window, bool fullScreen, const DisplayMode* mode) {
  if (mode == nullptr || display.m_directDraw == nullptr) return false;
  GFX_LOG_INFO("mode switch to %ux%ux%u %s", static_cast<unsigned>(mode->width), static_cast<unsigned>(mode->height),
               static_cast<unsigned>(mode->bitsPerPixel), fullScreen ? "full screen" : "in a window");
  StepSequence steps;
  TearDownForModeSwitch(steps);
  display.m_fullScreen = fullScreen;
  display.m_window = window;
  ResetModeSwitchState();

  steps.Run([&] { return display.m_directDraw->GetDisplayMode(&display.m_desktopMode); });
  if (steps.ok() && !display.m_fullScreen && display.m_desktopMode.ddpfPixelFormat.dwRGBBitCount != mode->bitsPerPixel)
    display.m_fullScreen = true;
  if (steps.ok() && !display.m_fullScreen) steps.Run([&] { return CheckWindowedRendering(); });

  return StartFromPresentationSurfaces(steps, *mode, InitialStateVariant::ModeSwitch);
}

// The surfaces always go, even when the display mode could not be restored.
void CGFXD3DDevice::TearDownForModeSwitch(StepSequence& steps) {
  textures.m_magFilterState = textures.m_minFilterState = textures.m_mipFilterState = -1;
  vertexBuffers.m_hardwareTransform = false;
  presentation.m_surfacesLost = false;
  FreeBackBufferTexture();
  if (display.m_direct3D != nullptr) {
    display.m_direct3D->EvictManagedTextures();
    ReleaseField(display.m_d3dDevice);
  }
  DetachDepthBuffer();
  steps.Run([&] { return display.m_directDraw->RestoreDisplayMode(); });
  steps.Run([&] { return display.m_directDraw->SetCooperativeLevel(display.m_window, DDSCL_NORMAL); });
  ReleaseField(display.m_zBuffer);
  ReleaseField(display.m_backBuffer);
  ReleaseField(display.m_primarySurface);
  ReleaseField(gamma.m_gammaControl);
}

// Unlike start-up, the alpha test, the stencil switch, the blend-matrix
// count and the lights stay.
void CGFXD3DDevice::ResetModeSwitchState() {
  display.Reset();
  textures.Reset();
  transforms.ResetForModeSwitch();
  renderStates.ResetForModeSwitch();
  fog.Reset();
  lights.ResetForModeSwitch();
  materials.Reset();
}

// Without a DirectDraw object a temporary one is asked, and let go again.
bool CGFXD3DDevice::GetCurrentDisplayMode(DisplayMode* out) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  StepSequence steps;
  if (display.m_directDraw == nullptr) {
    IDirectDraw* temporary = nullptr;
    IDirectDraw4* directDraw4 = nullptr;
    steps.Run([&] {
      return DirectDrawCreate(DriverGuidOf((*display.m_adapterTable)[display.m_adapterIndex]), &temporary, nullptr);
    });
    steps.Run([&] { return temporary->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw4)); });
    steps.Run([&] { return directDraw4->GetDisplayMode(&desc); });
    ReleaseField(directDraw4);
    ReleaseField(temporary);
  } else {
    steps.Run([&] { return display.m_directDraw->GetDisplayMode(&desc); });
  }
  if (out == nullptr) return steps.ok();
  if (!steps.ok()) desc = DDSURFACEDESC2{};
  const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
  out->bitsPerPixel = format.dwRGBBitCount;
  out->redMask = format.dwRBitMask;
  out->greenMask = format.dwGBitMask;
  out->blueMask = format.dwBBitMask;
  out->alphaMask = format.dwRGBAlphaBitMask;
  out->width = desc.dwWidth;
  out->height = desc.dwHeight;
  return steps.ok();
}

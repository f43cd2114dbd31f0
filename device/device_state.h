// The device core's state, one struct per concern: the display and its
// start-up, presentation, gamma. Initial values are those after
// construction; Reset puts back what each start-up and mode switch resets.
#pragma once

#include <cstdint>

#include "device/adapter_records.h"
#include "device/surface_info.h"
#include "platform/platform.h"

// A rectangle nobody set yet: left and top far right and below, right and
// bottom far left and above.
inline constexpr RECT kUnsetRect{0x70000000, 0x70000000, -0x70000000, -0x70000000};

// The adapter, the start-up settings and the platform objects start-up makes.
struct DisplayState {
  bool m_enable3D = true;
  int32_t m_bufferCount = -1;
  AdapterTableArray* m_adapterTable = nullptr;
  int32_t m_adapterIndex = 0;
  bool m_fullScreen = false;
  HWND m_window = nullptr;
  IDirectDraw7* m_directDraw = nullptr;
  DDSURFACEDESC2 m_primaryDesc{};
  IDirectDrawSurface7* m_primarySurface = nullptr;
  IDirectDrawSurface7* m_backBuffer = nullptr;   // the primary itself with one buffer
  IDirect3D7* m_direct3D = nullptr;
  IDirect3DDevice7* m_d3dDevice = nullptr;
  IDirectDrawSurface7* m_zBuffer = nullptr;
  DDSURFACEDESC2 m_desktopMode = EmptySurfaceDesc();
  RECT m_renderRect = kUnsetRect;
  bool m_started = false;
  bool m_antialiasHint = false;
  DisplayModeList m_displayModes;
  // Five words each that the queries answer; never changed. The engine's
  // record kept them in this order, C before B.
  SurfaceInfo m_surfaceInfoA{};
  SurfaceInfo m_surfaceInfoC{};
  SurfaceInfo m_surfaceInfoB{};

  void Reset();

  static DDSURFACEDESC2 EmptySurfaceDesc() {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    return desc;
  }
};

struct PresentationState {
  RECT m_windowRect = kUnsetRect;   // the destination of window presentation
  bool m_surfacesLost = true;        // lost or released since the engine last asked
  int32_t m_clipperCount = 0;        // balance of window-clipper requests

  // A start-up has fresh surfaces: none are lost.
  void Reset() { m_surfacesLost = false; }
};

struct GammaState {
  IDirectDrawGammaControl* m_gammaControl = nullptr;   // full screen only
};

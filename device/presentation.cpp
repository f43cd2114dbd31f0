// Showing the frame: a flip in full screen, a copy into the window's area of
// the primary surface otherwise; the counted window-clipper request, device
// contexts on surfaces, and the lost-surfaces flag.
#include "device/d3d_device.h"
#include "device/window_rect.h"

bool CGFXD3DDevice::HasSeparateBackBuffer() const {
  return display.m_primarySurface != nullptr && display.m_primarySurface != display.m_backBuffer;
}

// A lost primary surface is restored and the flip tried again; the engine
// learns of it through CheckSurfacesLost.
bool CGFXD3DDevice::Present() {
  if (!HasSeparateBackBuffer()) return false;
  if (display.m_fullScreen) {
    const DWORD flags = renderStates.m_vsyncEnabled ? DDFLIP_WAIT : DDFLIP_WAIT | DDFLIP_NOVSYNC;
    for (;;) {
      if (SUCCEEDED(display.m_primarySurface->Flip(nullptr, flags))) return true;
      if (display.m_primarySurface->IsLost() != DDERR_SURFACELOST) return false;
      if (FAILED(display.m_primarySurface->Restore())) return false;
      presentation.m_surfacesLost = true;
    }
  }
  if (display.m_renderRect.right - display.m_renderRect.left > 0)
    display.m_primarySurface->Blt(&presentation.m_windowRect, display.m_backBuffer, &display.m_renderRect, 0, nullptr);
  return true;
}

bool CGFXD3DDevice::PresentRect(const RECT* rect) {
  if (!HasSeparateBackBuffer() || rect == nullptr) return false;
  RECT source = *rect;
  if (!display.m_fullScreen) {
    RECT destination{};
    if (!ClientRectToScreen(display.m_window, *rect, destination)) return false;
    return SUCCEEDED(display.m_primarySurface->Blt(&destination, display.m_backBuffer, &source, DDBLT_WAIT, nullptr));
  }
  if (presentation.m_clipperCount != 0)
    return SUCCEEDED(display.m_primarySurface->Blt(&source, display.m_backBuffer, &source, DDBLT_WAIT, nullptr));
  return SUCCEEDED(display.m_primarySurface->BltFast(rect->left, rect->top, display.m_backBuffer, &source, DDBLTFAST_WAIT));
}

// Every request above zero makes and attaches a new clipper, replacing the
// one attached before.
bool CGFXD3DDevice::SetWindowClipper(bool enable) {
  presentation.m_clipperCount += enable ? 1 : -1;
  if (display.m_primarySurface == nullptr) return false;
  if (presentation.m_clipperCount > 0) return SUCCEEDED(AttachWindowClipper(display.m_window));
  return SUCCEEDED(display.m_primarySurface->SetClipper(nullptr));
}

HDC CGFXD3DDevice::GetSurfaceDC(TextureRecord* record) {
  if (record == nullptr || record->surface == nullptr) return nullptr;
  HDC dc = nullptr;
  if (FAILED(record->surface->GetDC(&dc))) return nullptr;
  return dc;
}

int32_t CGFXD3DDevice::ReleaseSurfaceDC(TextureRecord* record, HDC dc) {
  if (record == nullptr || record->surface == nullptr) return DDERR_INVALIDPARAMS;
  return record->surface->ReleaseDC(dc);
}

bool CGFXD3DDevice::CheckSurfacesLost() {
  const bool lost = presentation.m_surfacesLost;
  presentation.m_surfacesLost = false;
  return lost;
}

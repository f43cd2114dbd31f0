// Showing the frame: a flip in full screen, a copy into the window's area of
// the primary surface otherwise; the counted window-clipper request, device
// contexts on surfaces, and the lost-surfaces flag.
#include "device/d3d_device.h"

bool CGFXD3DDevice::HasSeparateBackBuffer() const {
  return m_primarySurface != nullptr && m_primarySurface != m_backBuffer;
}

// A lost primary surface is restored and the flip tried again; the engine
// learns of it through CheckSurfacesLost.
bool CGFXD3DDevice::Present() {
  if (!HasSeparateBackBuffer()) return false;
  if (m_fullScreen) {
    const DWORD flags = m_vsyncEnabled ? DDFLIP_WAIT : DDFLIP_WAIT | DDFLIP_NOVSYNC;
    for (;;) {
      if (SUCCEEDED(m_primarySurface->Flip(nullptr, flags))) return true;
      if (m_primarySurface->IsLost() != DDERR_SURFACELOST) return false;
      if (FAILED(m_primarySurface->Restore())) return false;
      m_surfacesLost = true;
    }
  }
  if (m_renderRect.right - m_renderRect.left > 0)
    m_primarySurface->Blt(&m_windowRect, m_backBuffer, &m_renderRect, 0, nullptr);
  return true;
}

bool CGFXD3DDevice::PresentRect(const RECT* rect) {
  if (!HasSeparateBackBuffer() || rect == nullptr) return false;
  RECT source = *rect;
  if (!m_fullScreen) {
    RECT destination = ClientToScreenRect(m_window, *rect);
    return SUCCEEDED(m_primarySurface->Blt(&destination, m_backBuffer, &source, DDBLT_WAIT, nullptr));
  }
  if (m_clipperCount != 0)
    return SUCCEEDED(m_primarySurface->Blt(&source, m_backBuffer, &source, DDBLT_WAIT, nullptr));
  return SUCCEEDED(m_primarySurface->BltFast(rect->left, rect->top, m_backBuffer, &source, DDBLTFAST_WAIT));
}

// Every request above zero makes and attaches a new clipper, replacing the
// one attached before.
bool CGFXD3DDevice::SetWindowClipper(bool enable) {
  m_clipperCount += enable ? 1 : -1;
  if (m_primarySurface == nullptr) return false;
  if (m_clipperCount > 0) return AttachWindowClipper(m_window);
  return SUCCEEDED(m_primarySurface->SetClipper(nullptr));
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
  const bool lost = m_surfacesLost;
  m_surfacesLost = false;
  return lost;
}

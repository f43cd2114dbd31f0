// Showing the frame: a flip in full screen, a copy into the window's area of
// the primary surface otherwise; the counted window-clipper request, device
// contexts on surfaces, and the lost-surfaces flag.
#include "device/d3d_device.h"
#include "device/window_rect.h"
#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"

bool CGFXD3DDevice::HasSeparateBackBuffer() const {
  return display.m_primarySurface != nullptr && display.m_primarySurface != display.m_backBuffer;
}

namespace {

// A driver that loses the surfaces again at once must not hold the engine
// in the restore-and-flip loop.
constexpr int kFlipAttempts = 4;

// Restores a surface that reports itself lost; DD_OK for one that is not.
HRESULT RestoreIfLost(IDirectDrawSurface7* surface, const char* which) {
  if (surface == nullptr || surface->IsLost() != DDERR_SURFACELOST) return DD_OK;
  const HRESULT restored = surface->Restore();
  if (CallSucceeded(restored, "IDirectDrawSurface7::Restore")) GFX_LOG_INFO("%s restored", which);
  return restored;
}

}  // namespace

bool CGFXD3DDevice::Present() {
  if (!HasSeparateBackBuffer()) return false;
  if (display.m_fullScreen) return FlipRestoringLostSurfaces();
  PresentIntoWindow();
  return true;
}

// A lost primary surface is restored with its chain and the depth buffer
// attached to it, and the flip tried again; the engine learns of it through
// CheckSurfacesLost.
bool CGFXD3DDevice::FlipRestoringLostSurfaces() {
  const DWORD flags = renderStates.m_vsyncEnabled ? DDFLIP_WAIT : DDFLIP_WAIT | DDFLIP_NOVSYNC;
  for (int attempt = 0; attempt < kFlipAttempts; ++attempt) {
    if (CallSucceeded(display.m_primarySurface->Flip(nullptr, flags), "IDirectDrawSurface7::Flip")) return true;
    if (display.m_primarySurface->IsLost() != DDERR_SURFACELOST) return false;
    GFX_LOG_INFO("surfaces lost at a flip (attempt %d of %d)", attempt + 1, kFlipAttempts);
    if (!CallSucceeded(display.m_primarySurface->Restore(), "IDirectDrawSurface7::Restore")) return false;
    GFX_LOG_INFO("primary surface and its flip chain restored");
    RestoreIfLost(display.m_zBuffer, "depth buffer");
    presentation.m_surfacesLost = true;
  }
  return false;
}

// The copy's failure is not the engine's to hear, but a loss is: what can be
// restored is, and CheckSurfacesLost tells the engine once.
void CGFXD3DDevice::PresentIntoWindow() {
  if (!HasArea(display.m_renderRect)) return;
  const HRESULT copied =
      display.m_primarySurface->Blt(&presentation.m_windowRect, display.m_backBuffer, &display.m_renderRect, 0, nullptr);
  if (!CallSucceeded(copied, "IDirectDrawSurface7::Blt(into the window)") && LogEnabled(LogLevel::Info) &&
      copied == DDERR_SURFACELOST)
    WriteLogLine(LogLevel::Info, "surfaces lost at the copy into the window");
  if (copied != DDERR_SURFACELOST) return;
  RestoreIfLost(display.m_primarySurface, "primary surface");
  RestoreIfLost(display.m_backBuffer, "back buffer");
  RestoreIfLost(display.m_zBuffer, "depth buffer");
  presentation.m_surfacesLost = true;
}

// The rectangle is clipped to the back buffer first, so that no corner
// from the engine reaches the platform's coordinate arithmetic outside it;
// nothing left of it is nothing to copy.
bool CGFXD3DDevice::PresentRect(const RECT* rect) {
  if (!HasSeparateBackBuffer() || rect == nullptr) return false;
  RECT source{};
  if (!ClipRect(*rect, display.m_renderRect, source)) return false;
  if (!display.m_fullScreen) {
    RECT destination{};
    if (!ClientRectToScreen(display.m_window, source, destination)) return false;
    return CallSucceeded(
        display.m_primarySurface->Blt(&destination, display.m_backBuffer, &source, DDBLT_WAIT, nullptr),
        "IDirectDrawSurface7::Blt");
  }
  if (presentation.m_clipperCount != 0)
    return CallSucceeded(display.m_primarySurface->Blt(&source, display.m_backBuffer, &source, DDBLT_WAIT, nullptr),
                         "IDirectDrawSurface7::Blt");
  return CallSucceeded(
      display.m_primarySurface->BltFast(source.left, source.top, display.m_backBuffer, &source, DDBLTFAST_WAIT),
      "IDirectDrawSurface7::BltFast");
}

// Every request above zero makes and attaches a new clipper, replacing the
// one attached before.
bool CGFXD3DDevice::SetWindowClipper(bool enable) {
  presentation.m_clipperCount += enable ? 1 : -1;
  if (display.m_primarySurface == nullptr) return false;
  if (presentation.m_clipperCount > 0) return SUCCEEDED(AttachWindowClipper(display.m_window));
  return CallSucceeded(display.m_primarySurface->SetClipper(nullptr), "IDirectDrawSurface7::SetClipper");
}

HDC CGFXD3DDevice::GetSurfaceDC(TextureRecord* record) {
  if (record == nullptr || record->surface == nullptr) return nullptr;
  HDC dc = nullptr;
  if (!CallSucceeded(record->surface->GetDC(&dc), "IDirectDrawSurface7::GetDC")) return nullptr;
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

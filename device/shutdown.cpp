// Taking down what start-up built. Every step checks what exists, so both
// operations work after a failed start-up and twice in a row; results of
// the platform calls are not looked at.
#include "device/com_release.h"
#include "device/d3d_device.h"

void CGFXD3DDevice::Shutdown() {
  presentation.m_surfacesLost = true;
  renderStates.m_antialiasEnabled = 0;
  RestartLightIndices();
  presentation.m_clipperCount = 0;
  if (display.m_direct3D != nullptr) {
    EvictAndReleaseVertexBuffers();
    ForgetListedVertexBuffers();
  }
  DetachDepthBuffer();
  LeaveFullScreen();
  FreeBackBufferTexture();
  ResetMaterialAndAmbient();
  ReleaseProjectionBuffers();
  ReleaseSurfacesAndDevice();
  ReleaseDirectDraw();
  display.m_started = false;
  display.m_antialiasHint = false;
}

// As Shutdown, but DirectDraw and Direct3D stay, the vertex-buffer records
// stay listed, and the flags the engine reads keep their values.
void CGFXD3DDevice::ReleaseDisplayResources() {
  RestartLightIndices();
  if (display.m_direct3D != nullptr) EvictAndReleaseVertexBuffers();
  DetachDepthBuffer();
  LeaveFullScreen();
  FreeBackBufferTexture();
  ResetMaterialAndAmbient();
  ReleaseProjectionBuffers();
  ReleaseSurfacesAndDevice();
  display.m_antialiasHint = false;
}

// Indices start from 0 again only when no light is listed: the listed ones
// keep theirs, and go to the next 3D device under them, so a new light must
// not take one of them.
void CGFXD3DDevice::RestartLightIndices() {
  if (lights.m_lightList == nullptr) lights.m_nextLightIndex = 0;
}

// What a second start-up lets go of before it starts again: the platform
// objects of the first, not the engine's requests, lights or records. The
// listed vertex buffers stay listed; start-up makes them again.
void CGFXD3DDevice::ReleaseStartupObjects() {
  for (VertexBufferRecord* record = vertexBuffers.m_vertexBufferList; record != nullptr; record = record->next)
    ReleaseKeepingCopy(record);
  DetachDepthBuffer();
  LeaveFullScreen();
  FreeBackBufferTexture();
  ReleaseProjectionBuffers();
  ReleaseSurfacesAndDevice();
  ReleaseDirectDraw();
}

// Managed textures leave video memory; on the hardware transform-and-lighting
// device the listed buffers go too (their records and copies stay).
void CGFXD3DDevice::EvictAndReleaseVertexBuffers() {
  display.m_direct3D->EvictManagedTextures();
  if (!vertexBuffers.m_hardwareTransform) return;
  for (VertexBufferRecord* record = vertexBuffers.m_vertexBufferList; record != nullptr; record = record->next)
    ReleaseKeepingCopy(record);
}

void CGFXD3DDevice::DetachDepthBuffer() {
  if (display.m_zBuffer != nullptr && display.m_backBuffer != nullptr)
    display.m_backBuffer->DeleteAttachedSurface(0, display.m_zBuffer);
}

void CGFXD3DDevice::LeaveFullScreen() {
  if (!display.m_fullScreen || display.m_directDraw == nullptr) return;
  display.m_directDraw->SetCooperativeLevel(display.m_window, DDSCL_NORMAL);
  display.m_directDraw->RestoreDisplayMode();
}

void CGFXD3DDevice::ResetMaterialAndAmbient() {
  materials.m_selectedMaterial = nullptr;
  lights.m_ambientEnabled = 1;
  lights.m_ambientColor = 0;
}

// Whatever exists goes: a failed creation can leave one buffer without a
// recorded capacity.
void CGFXD3DDevice::ReleaseProjectionBuffers() {
  ReleaseField(projection.m_projectSourceBuffer);
  ReleaseField(projection.m_projectResultBuffer);
  projection.m_projectCapacity = 0;
}

// With a single buffer the back buffer and the primary surface are the
// same surface holding two references, so each release drops one.
void CGFXD3DDevice::ReleaseSurfacesAndDevice() {
  ReleaseField(gamma.m_gammaControl);
  ReleaseField(display.m_d3dDevice);
  ReleaseField(display.m_zBuffer);
  ReleaseField(display.m_backBuffer);
  ReleaseField(display.m_primarySurface);
}

void CGFXD3DDevice::ReleaseDirectDraw() {
  ReleaseField(display.m_direct3D);
  ReleaseField(display.m_directDraw);
}

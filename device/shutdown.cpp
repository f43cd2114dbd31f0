// Taking down what start-up built. Every step checks what exists, so both
// operations work after a failed start-up and twice in a row; results of
// the platform calls are not looked at.
#include "device/com_release.h"
#include "device/d3d_device.h"

void CGFXD3DDevice::Shutdown() {
  m_surfacesLost = true;
  m_antialiasEnabled = 0;
  m_nextLightIndex = 0;
  m_clipperCount = 0;
  ReleaseDeviceObjects(VertexBufferListAfterRelease::Emptied);
  ReleaseField(m_direct3D);
  ReleaseField(m_directDraw);
  m_started = false;
  m_antialiasHint = false;
}

void CGFXD3DDevice::ReleaseDisplayResources() {
  m_nextLightIndex = 0;
  ReleaseDeviceObjects(VertexBufferListAfterRelease::Kept);
  m_antialiasHint = false;
}

// What both operations release: managed textures, hardware vertex buffers,
// the depth attachment, full screen, the back-buffer record, the projection
// buffers, the surfaces and the 3D device.
void CGFXD3DDevice::ReleaseDeviceObjects(VertexBufferListAfterRelease list) {
  if (m_direct3D != nullptr) {
    m_direct3D->EvictManagedTextures();
    if (m_hardwareTransform)
      for (VertexBufferRecord* record = m_vertexBufferList; record != nullptr; record = record->next)
        ReleaseField(record->buffer);
    if (list == VertexBufferListAfterRelease::Emptied) m_vertexBufferList = nullptr;
  }
  if (m_zBuffer != nullptr && m_backBuffer != nullptr) m_backBuffer->DeleteAttachedSurface(0, m_zBuffer);
  if (m_fullScreen && m_directDraw != nullptr) {
    m_directDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL);
    m_directDraw->RestoreDisplayMode();
  }
  FreeBackBufferTexture();
  m_selectedMaterial = nullptr;
  m_ambientEnabled = 1;
  m_ambientColor = 0;
  if (m_projectCapacity != 0) {
    ReleaseField(m_projectSourceBuffer);
    ReleaseField(m_projectResultBuffer);
    m_projectCapacity = 0;
  }
  ReleaseField(m_gammaControl);
  ReleaseField(m_d3dDevice);
  ReleaseField(m_zBuffer);
  ReleaseField(m_backBuffer);
  ReleaseField(m_primarySurface);
}

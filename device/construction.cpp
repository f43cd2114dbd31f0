// Making and destroying the device object.
#include "device/d3d_device.h"
#include "device/display_modes.h"
#include "support/memory.h"

const D3DMATRIX CGFXD3DDevice::kIdentity44 = [] {
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  return identity;
}();

// Lists the adapter's display modes through a temporary DirectDraw object
// and lets go of DirectDraw again: nothing is started here.
CGFXD3DDevice::CGFXD3DDevice(AdapterTableArray* table, int32_t adapterIndex)
    : m_adapterTable(table), m_adapterIndex(adapterIndex) {
  AdapterRecord& adapter = (*table)[adapterIndex];
  IDirectDraw* temporary = nullptr;
  bool ok = SUCCEEDED(DirectDrawCreate(DriverGuidOf(adapter), &temporary, nullptr));
  if (ok) ok = SUCCEEDED(temporary->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&m_directDraw)));
  try {
    if (ok) ListAdapterDisplayModes(m_directDraw, m_displayModes);
  } catch (...) {
    ReleaseTemporaryDirectDraw(temporary);
    throw;
  }
  ReleaseTemporaryDirectDraw(temporary);
}

void CGFXD3DDevice::ReleaseTemporaryDirectDraw(IDirectDraw* temporary) {
  if (temporary != nullptr) temporary->Release();
  if (m_directDraw != nullptr) m_directDraw->Release();
  m_directDraw = nullptr;
}

// Frees the two lists only: the engine shuts a started device down first.
CGFXD3DDevice::~CGFXD3DDevice() {
  m_displayModes.ReleaseStorage();
  MemFree(m_textureFormats.entries);
  m_textureFormats = TextureFormatList{nullptr, 0};
}

void* CGFXD3DDevice::DeletingDestructor(uint32_t flags) {
  this->~CGFXD3DDevice();
  if (flags & kFreeDeviceMemory) MemFree(this);
  return this;
}

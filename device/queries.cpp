// Small questions the engine asks of a device.
#include "device/d3d_device.h"
#include "diagnostics/platform_calls.h"

bool CGFXD3DDevice::IsStarted() { return display.m_started; }

// Before start-up the figure measured for the adapter at load time answers
// both questions; afterwards DirectDraw is asked.
uint32_t CGFXD3DDevice::GetTextureMemory(bool total) {
  if (display.m_directDraw == nullptr) {
    const DeviceRecord* device = ChosenDevice();
    return device != nullptr ? device->textureMemory : 0;
  }
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_TEXTURE;
  DWORD totalBytes = 0;
  DWORD freeBytes = 0;
  if (!CallSucceeded(display.m_directDraw->GetAvailableVidMem(&caps, &totalBytes, &freeBytes),
                     "IDirectDraw7::GetAvailableVidMem"))
    totalBytes = freeBytes = 0;
  return total ? totalBytes : freeBytes;
}

SurfaceInfo* CGFXD3DDevice::GetSurfaceInfoA(SurfaceInfo* result) {
  *result = display.m_surfaceInfoA;
  return result;
}

SurfaceInfo* CGFXD3DDevice::GetSurfaceInfoB(SurfaceInfo* result) {
  *result = display.m_surfaceInfoB;
  return result;
}

SurfaceInfo* CGFXD3DDevice::GetSurfaceInfoC(SurfaceInfo* result) {
  *result = display.m_surfaceInfoC;
  return result;
}

// Making and destroying the device object.
#include <cstdio>

#include "device/d3d_device.h"
#include "device/display_modes.h"
#include "diagnostics/log.h"
#include "diagnostics/mode_log.h"
#include "support/memory.h"

// Lists the adapter's display modes through a temporary DirectDraw object
// and lets go of DirectDraw again: nothing is started here.
CGFXD3DDevice::CGFXD3DDevice(AdapterTableArray* table, int32_t adapterIndex) {
  display.m_adapterTable = table;
  display.m_adapterIndex = adapterIndex;
  AdapterRecord& adapter = (*table)[adapterIndex];
  IDirectDraw* temporary = nullptr;
  StepSequence steps;
  steps.Run([&] { return DirectDrawCreate(DriverGuidOf(adapter), &temporary, nullptr); });
  steps.Run([&] { return temporary->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&display.m_directDraw)); });
  try {
    if (steps.ok()) ListAdapterDisplayModes(display.m_directDraw, display.m_displayModes);
  } catch (...) {
    ReleaseTemporaryDirectDraw(temporary);
    throw;
  }
  ReleaseTemporaryDirectDraw(temporary);
  if (LogEnabled(LogLevel::Info)) {
    char subject[32];
    std::snprintf(subject, sizeof subject, "adapter %d display", static_cast<int>(adapterIndex));
    LogDisplayModes(subject, display.m_displayModes);
  }
}

void CGFXD3DDevice::ReleaseTemporaryDirectDraw(IDirectDraw* temporary) {
  if (temporary != nullptr) temporary->Release();
  if (display.m_directDraw != nullptr) display.m_directDraw->Release();
  display.m_directDraw = nullptr;
}

// Frees the two lists only: the engine shuts a started device down first.
CGFXD3DDevice::~CGFXD3DDevice() {
  display.m_displayModes.ReleaseStorage();
  MemFree(textures.m_textureFormats.entries);
  textures.m_textureFormats = TextureFormatList{nullptr, 0};
}

void* CGFXD3DDevice::DeletingDestructor(uint32_t flags) {
  this->~CGFXD3DDevice();
  if (flags & kFreeDeviceMemory) MemFree(this);
  return this;
}

DeviceRecord* CGFXD3DDevice::ChosenDevice() const {
  return ChooseDeviceRecord(display.m_adapterTable, display.m_adapterIndex);
}

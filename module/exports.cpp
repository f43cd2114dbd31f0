#include "module/exports.h"

#include <new>

#include "capture/device_handout.h"
#include "device/d3d_device.h"
#include "module/adapter_table.h"

extern "C" CGFXDevice* CrearDevice(int32_t adapterIndex) {
  if (!AdapterTable.Contains(adapterIndex)) return nullptr;
  void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(CGFXD3DDevice));
  if (memory == nullptr) return nullptr;
  try {
    CGFXDevice* device = new (memory) CGFXD3DDevice(&AdapterTable, adapterIndex);
    return capture::DeviceForEngine(device, adapterIndex, &NumeroDispositivos, &DescripcionDispositivo);
  } catch (...) {
    HeapFree(GetProcessHeap(), 0, memory);
    throw;
  }
}

// Clearing the caller's pointer makes a second call harmless.
extern "C" void DestruirDevice(CGFXDevice** device) {
  if (device == nullptr) return;
  if (*device != nullptr) (*device)->DeletingDestructor(kFreeDeviceMemory);
  *device = nullptr;
}

extern "C" int32_t NumeroDispositivos() { return AdapterTable.count; }

extern "C" const char* DescripcionDispositivo(int32_t index) {
  return AdapterTable.Contains(index) ? AdapterTable[index].description : nullptr;
}

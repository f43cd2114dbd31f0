/*
 * Converts DirectDraw modes, manages the text that the records own, and picks the 3D device to
 * use. Descriptions are freed with MemFree, so whoever fills one in must allocate it to match. The
 * pointers handed out by the two lookup functions point into the records themselves and last no
 * longer than they do.
 */
#include <cstring>

#include "device/adapter_records.h"
#include "support/memory.h"

DisplayMode ToDisplayMode(const DDSURFACEDESC2& mode) {
  const bool hasMasks = mode.dwFlags != 0;
  const DDPIXELFORMAT& format = mode.ddpfPixelFormat;
  return DisplayMode{
      format.dwRGBBitCount,
      hasMasks ? format.dwRBitMask : 0u,
      hasMasks ? format.dwGBitMask : 0u,
      hasMasks ? format.dwBBitMask : 0u,
      hasMasks ? format.dwRGBAlphaBitMask : 0u,
      mode.dwWidth,
      mode.dwHeight,
      0u,
  };
}

DeviceRecord::DeviceRecord() : deviceGuid{}, description(nullptr), textureMemory(0), caps{} {}

DeviceRecord::~DeviceRecord() {
  modes.ReleaseStorage();
  MemFree(description);
}

AdapterRecord::AdapterRecord() : isPrimary(false), driverGuid{}, description(nullptr) {}

AdapterRecord& AdapterRecord::operator=(const AdapterRecord& other) {
  // Without this test a self-assignment would free the description and then have nothing left to
  // copy.
  if (this == &other) return *this;
  MemFree(description);
  description = nullptr;
  devices.SetSize(0);
  isPrimary = other.isPrimary;
  driverGuid = other.driverGuid;
  if (other.description != nullptr) description = CopyString(other.description);
  return *this;
}

AdapterRecord::~AdapterRecord() { MemFree(description); }

GUID* DriverGuidOf(AdapterRecord& adapter) {
  return adapter.isPrimary ? nullptr : &adapter.driverGuid;
}

DeviceRecord* ChooseDeviceRecord(AdapterTableArray* table, int32_t adapterIndex) {
  if (table == nullptr || !table->Contains(adapterIndex)) return nullptr;
  DynArray<DeviceRecord>& devices = (*table)[adapterIndex].devices;
  // Only a count of exactly two starts the search; with three devices and the T&L one last, index
  // 0 is still chosen.
  if (devices.count == 2) {
    for (int32_t index = 0; index < 2; ++index)
      if (devices[index].deviceGuid == IID_IDirect3DTnLHalDevice) return &devices[index];
  }
  return devices.count > 0 ? &devices[0] : nullptr;
}

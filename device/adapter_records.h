// The records of the machine's adapters, their accepted 3D devices and the
// display modes each device can render in. The module builds them once while
// it loads (module/adapter_enumeration.cpp); every device object reads them
// through the table it was made for.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "support/dyn_array.h"

// One display mode; also the element of a device object's own mode list.
struct DisplayMode {
  uint32_t bitsPerPixel;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t alphaMask;
  uint32_t width;
  uint32_t height;
  uint32_t reserved;
};

using DisplayModeList = DynArray<DisplayMode>;

// The mode as DirectDraw describes it; the masks are 0 when the description
// carries no flags.
DisplayMode ToDisplayMode(const DDSURFACEDESC2& mode);

// One accepted 3D device of an adapter. A new record is all zero.
struct DeviceRecord {
  DeviceRecord();
  DeviceRecord(const DeviceRecord&) = delete;
  DeviceRecord& operator=(const DeviceRecord&) = delete;
  ~DeviceRecord();

  GUID deviceGuid;
  char* description;        // null when the device reported an empty one
  uint32_t textureMemory;   // set once a mode passed the depth test
  D3DDEVICEDESC7 caps;
  DisplayModeList modes;
};

struct AdapterRecord {
  AdapterRecord();
  AdapterRecord(const AdapterRecord&) = delete;
  // Copies isPrimary, driverGuid and a fresh copy of the description; the
  // target's own description and devices are freed first.
  AdapterRecord& operator=(const AdapterRecord& other);
  ~AdapterRecord();

  bool isPrimary;           // reported without a GUID: the primary display driver
  GUID driverGuid;          // meaningful only when isPrimary is false
  char* description;
  DynArray<DeviceRecord> devices;
};

using AdapterTableArray = DynArray<AdapterRecord>;

// The GUID to hand to DirectDrawCreate(Ex) for an adapter: null for the
// primary display driver.
GUID* DriverGuidOf(AdapterRecord& adapter);

// The 3D device of an adapter that start-up and the capability queries use:
// the T&L HAL device when the adapter offers two, else the first. Null for
// an index outside the table or an adapter without an accepted 3D device.
DeviceRecord* ChooseDeviceRecord(AdapterTableArray* table, int32_t adapterIndex);

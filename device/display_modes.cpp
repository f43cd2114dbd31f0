#include "device/display_modes.h"

#include "device/d3d_device.h"
#include "support/exception.h"

namespace {

// The platform's enumeration is no place for an exception to pass through:
// the callback cancels instead and the caller throws once it is back.
struct ModeListing {
  DisplayModeList* list;
  bool outOfMemory;
  CGFXException failure{0, ""};
};

HRESULT WINAPI AdapterModeCallback(LPDDSURFACEDESC2 mode, LPVOID context) {
  auto& listing = *static_cast<ModeListing*>(context);
  if (mode->ddpfPixelFormat.dwRGBBitCount <= 8) return DDENUMRET_OK;
  try {
    listing.list->Append(ToDisplayMode(*mode));
  } catch (const CGFXException& failure) {
    listing.outOfMemory = true;
    listing.failure = failure;
    return DDENUMRET_CANCEL;
  }
  return DDENUMRET_OK;
}

// Handed out when the adapter has no accepted 3D device, so that the engine
// can always read a count. Never holds storage.
DisplayModeList noDisplayModes;

}  // namespace

void ListAdapterDisplayModes(IDirectDraw7* directDraw, DisplayModeList& list) {
  ModeListing listing{&list, false};
  directDraw->EnumDisplayModes(0, nullptr, &listing, AdapterModeCallback);
  if (listing.outOfMemory) throw listing.failure;
}

DisplayModeList* CGFXD3DDevice::GetDisplayModes() { return &display.m_displayModes; }

DisplayModeList* CGFXD3DDevice::GetDeviceDisplayModes() {
  DeviceRecord* device = ChosenDevice();
  return device != nullptr ? &device->modes : &noDisplayModes;
}

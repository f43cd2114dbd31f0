// The 3D devices DirectDraw offers, as the module sees them at load, and the
// one the library's start-up would use.
#include "probe_sections.h"

namespace {

// The module keeps devices that rasterize in hardware, and T&L devices
// other than the reference one.
bool library_accepts(const D3DDEVICEDESC7& desc) {
  if (desc.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) return true;
  return (desc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && desc.deviceGUID != IID_IDirect3DRefDevice;
}

}  // namespace

bool probe_enumeration(ProbeContext& probe) {
  ProbeLog& log = probe.log;
  log.section("enumeration at module load");
  IDirectDraw7* directDraw = nullptr;
  if (!log.expect("DirectDrawCreateEx(null driver, IID_IDirectDraw7)",
                  DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), DD_OK))
    return false;
  DDSURFACEDESC2 desktop{};
  desktop.dwSize = sizeof desktop;
  // Read before the line is formatted: the order of a call's arguments is the compiler's.
  const HRESULT modeRead = directDraw->GetDisplayMode(&desktop);
  log.expect("IDirectDraw7::GetDisplayMode", modeRead, DD_OK,
             format("%lux%lux%lu", desktop.dwWidth, desktop.dwHeight, desktop.ddpfPixelFormat.dwRGBBitCount));
  probe.screen = Size{desktop.dwWidth, desktop.dwHeight};
  probe.screenBits = desktop.ddpfPixelFormat.dwRGBBitCount;

  IDirect3D7* direct3D = nullptr;
  HRESULT result = directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D));
  if (!log.expect("IDirectDraw7::QueryInterface(IID_IDirect3D7)", result, DD_OK)) {
    release(directDraw);
    return false;
  }
  const std::vector<OfferedDevice> offered = enumerate_devices(direct3D, result);
  log.expect("IDirect3D7::EnumDevices", result, DD_OK, format("%u devices", static_cast<unsigned>(offered.size())));
  for (const OfferedDevice& device : offered) {
    const bool accepted = library_accepts(device.desc);
    log.note(format("%-28s \"%s\": devcaps 0x%08lX, stencil caps 0x%lX, raster caps 0x%08lX%s",
                    device_name(device.guid).c_str(), device.name.c_str(), device.desc.dwDevCaps,
                    device.desc.dwStencilCaps, device.desc.dpcTriCaps.dwRasterCaps,
                    accepted ? ", kept by the module" : ""));
    if (accepted) probe.devices.push_back(device);
  }
  release(direct3D);
  release(directDraw);

  if (!log.expect_value("the module keeps at least one device", !probe.devices.empty(), 1)) return false;
  probe.chosen = &probe.devices.front();
  if (probe.devices.size() == 2) {
    for (const OfferedDevice& device : probe.devices) {
      if (device.guid == IID_IDirect3DTnLHalDevice) probe.chosen = &device;
    }
  }
  log.note("start-up uses " + device_name(probe.chosen->guid));
  return true;
}

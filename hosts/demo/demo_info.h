// What `gfx_demo --info` prints: what the platform offers the device and
// what the device makes of it, without starting anything. The adapters and
// their 3D devices with their capabilities in words come from the platform's
// own enumeration; the chosen 3D device, the two mode lists, the texture
// memory and the capability answers come from a device of each adapter that
// is configured but never started; the texture formats are the chosen 3D
// device's, asked of a 3D device on a small off-screen surface.
#pragma once

#include <string>

#include "hosts/demo/demo_run.h"
#include "platform/platform.h"

// The index, among an adapter's 3D devices in the platform's order, of the
// one the device uses, or -1 when it accepts none. The device takes devices
// that rasterize in hardware, or that transform and light in hardware
// without being the reference device; of two it takes the T&L HAL device.
int ChosenDeviceIndex(const D3DDEVICEDESC7* devices, int count);

// The report; window is handed to the device and to DirectDraw's
// cooperative level, neither of which changes the display.
std::string DeviceInfoReport(const DemoModule& module, HWND window);

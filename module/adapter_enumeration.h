// Listing the machine's adapters and probing each for its 3D devices and
// their display modes, while the module loads.
#pragma once

#include "module/adapter_table.h"

// Handed to DirectDrawEnumerateExA: appends one AdapterRecord per adapter.
BOOL WINAPI AdapterCallback(GUID* guid, LPSTR driverDescription, LPSTR driverName, LPVOID context,
                            HMONITOR monitor);

// Fills the record's accepted 3D devices and their display modes. A failure
// anywhere is silent: the adapter keeps its record with no devices.
void ProbeAdapter(AdapterRecord& record);

// Callbacks of the probe, exposed for tests.
HRESULT CALLBACK DeviceCallback(LPSTR deviceDescription, LPSTR deviceName, LPD3DDEVICEDESC7 desc,
                                LPVOID context);
HRESULT WINAPI DeviceModeCallback(LPDDSURFACEDESC2 mode, LPVOID context);

// The memory budget test of the mode listing: three buffers of the mode must
// fit strictly within the local video memory (half of it when the device
// keeps textures in a separate memory).
bool ModeFitsVideoMemory(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                         uint32_t localVideoMemory, bool separateTextureMemory);

// Whether a callback found the heap exhausted since the last reset; the
// enumeration was then cancelled.
void ResetEnumerationOutOfMemory();
bool EnumerationRanOutOfMemory();

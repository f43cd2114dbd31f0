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

// Whether a callback found the heap exhausted since the last reset; the
// enumeration was then cancelled.
void ResetEnumerationOutOfMemory();
bool EnumerationRanOutOfMemory();

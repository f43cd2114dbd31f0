// The two display-mode lists a device hands the engine.
#pragma once

#include "device/adapter_records.h"

// Appends every mode of the adapter deeper than 8 bits, in DirectDraw's
// order, duplicates included. A failed enumeration leaves the list as far as
// it got.
void ListAdapterDisplayModes(IDirectDraw7* directDraw, DisplayModeList& list);

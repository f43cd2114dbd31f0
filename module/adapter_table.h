// The module-wide table of adapters, their accepted 3D devices and the
// display modes each device can render in. Built once while the module
// loads, read by every device object, emptied while the module unloads.
#pragma once

#include "device/adapter_records.h"

extern AdapterTableArray AdapterTable;

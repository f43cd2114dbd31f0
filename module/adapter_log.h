// Info lines about what the module found at load: adapters, their 3D
// devices and the one a device will use, the modes each offers.
#pragma once

#include "device/adapter_records.h"

void LogAdapterTable(AdapterTableArray& table);

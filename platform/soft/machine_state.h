// The machine as the platform's objects see it: adapters by DirectDraw GUID,
// and what changes while it runs.
#pragma once

#include "platform/soft/control.h"

namespace soft {

// What changes on an adapter while the machine runs. Reset by SetMachine.
struct AdapterRuntime {
  DDSURFACEDESC2 displayMode{};      // the current display mode
  bool exclusive = false;            // a DirectDraw object holds exclusive full screen
  HWND cooperativeWindow = nullptr;  // the window of the exclusive holder
};

// The index of the adapter a DirectDraw GUID names: null names the primary
// adapter. -1 when there is no such adapter.
int FindAdapter(const GUID* guid);
const AdapterSpec& Adapter(int index);
AdapterRuntime& RuntimeOf(int index);

}  // namespace soft

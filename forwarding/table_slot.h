// A call through one entry of a device's virtual table, as the engine makes
// it: for a slot that the interface does not declare (the test quad), and
// for any device behind the pointer, the library's own or another
// forwarding device.
#pragma once

#include "device/gfx_device.h"

namespace forwarding {

inline void CallVoidTableSlot(CGFXDevice* device, int slot) {
#if defined(_WIN32) && defined(__i386__)
  using Entry = void(__attribute__((thiscall)) *)(CGFXDevice*);  // member functions on 32-bit Windows
#else
  using Entry = void (*)(CGFXDevice*);
#endif
  void* const* table = *reinterpret_cast<void* const* const*>(device);
  reinterpret_cast<Entry>(table[slot])(device);
}

}  // namespace forwarding

// Slot 172, the test quad, is the Direct3D device's own and follows the
// engine's interface. The Windows demo holds the DLL's device through its
// virtual table alone: the device's class is final and lives in the DLL, so
// a call through that class would bind to a function the demo does not
// have. The call therefore goes through the slot of the table, as the
// engine calls every slot, on both platforms.
#pragma once

#include "device/gfx_device.h"

inline constexpr int kTestQuadSlot = 172;

inline void DrawTestQuad(CGFXDevice& device) {
#if defined(_WIN32) && defined(__i386__)
  using Slot = void(__attribute__((thiscall)) *)(CGFXDevice*);  // member functions on 32-bit Windows
#else
  using Slot = void (*)(CGFXDevice*);
#endif
  const void* const* table = *reinterpret_cast<const void* const* const*>(&device);
  reinterpret_cast<Slot>(table[kTestQuadSlot])(&device);
}

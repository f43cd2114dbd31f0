// Every row of the slot list against the member it names: the same name on
// the same class, with the same return type and parameter types, in the
// binary forms the interface declares. A row that drifts from the interface
// stops the build here.
#include <type_traits>

#include "device/d3d_device.h"
#include "forwarding/slot_list.h"

#define GFX_CHECK_SLOT_ROW(index, owner, name, answer, parameters, arguments)                              \
  static_assert(std::is_same_v<decltype(&owner::name), answer(owner::*) parameters>, "slot " #index " " #name \
                                                                                      " differs from its row");
GFX_DEVICE_SLOT_LIST(GFX_CHECK_SLOT_ROW)
#undef GFX_CHECK_SLOT_ROW

static_assert(kLibraryOwnSlot == kDeviceSlotCount - 1);

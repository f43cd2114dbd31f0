// A device that forwards every slot of the table to an inner device and lets
// an observer see each call: before it (the slot and the arguments) and
// after it (the slot, the answer and the arguments). It is generated from
// forwarding/slot_list.h, so it has the interface's slots in the
// interface's binary forms, plus slot 172.
//
// The observer is a type with two member templates (or overloads per slot):
//
//   template <int Index, typename... Arguments>
//   void Before(forwarding::Slot<Index>, Arguments&... arguments);
//   template <int Index, typename Answer, typename... Arguments>
//   void After(forwarding::Slot<Index>, Answer& answer, Arguments&... arguments);
//
// Slot<Index>::index and ::name name the slot; a slot that answers nothing
// passes a NoAnswer. Pointer arguments point at the engine's data: Before
// sees what goes in, After what came out. The forwarding device owns the
// observer and the inner device: slot 0 destroys the inner device (and frees
// it), then the observer, then itself.
//
// Nothing of this exists in the library unless a user instantiates it.
#pragma once

#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "device/gfx_device.h"
#include "forwarding/slot_list.h"
#include "forwarding/table_slot.h"
#include "platform/platform.h"

namespace forwarding {

// The answer of a slot that returns nothing.
struct NoAnswer {};

template <typename Observer>
class ForwardingDevice final : public CGFXDevice {
 public:
  // A forwarding device in a block of the process heap, or null when the
  // heap refuses (the inner device then stays the caller's).
  template <typename... ObserverArguments>
  static ForwardingDevice* Create(CGFXDevice* inner, ObserverArguments&&... observerArguments) {
    void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(ForwardingDevice));
    if (memory == nullptr) return nullptr;
    try {
      return new (memory) ForwardingDevice(inner, std::forward<ObserverArguments>(observerArguments)...);
    } catch (...) {
      HeapFree(GetProcessHeap(), 0, memory);
      throw;
    }
  }

  template <typename... ObserverArguments>
  explicit ForwardingDevice(CGFXDevice* inner, ObserverArguments&&... observerArguments)
      : inner_(inner), observer_(std::forward<ObserverArguments>(observerArguments)...) {}
  ForwardingDevice(const ForwardingDevice&) = delete;
  ForwardingDevice& operator=(const ForwardingDevice&) = delete;
  ~ForwardingDevice() = default;

  CGFXDevice* inner() const { return inner_; }
  Observer& observer() { return observer_; }

  // Slot 0 runs through the same hooks; what it does is Destroy's.
#define GFX_FORWARD_CGFXDevice(index, owner, name, answer, parameters, arguments)       \
  answer name parameters override {                                                    \
    return Forward<index, answer>([&]() -> answer { return inner_->name arguments; }, \
                                  std::forward_as_tuple arguments);                   \
  }
  // The library device's own slot, reached through the inner device's table.
#define GFX_FORWARD_CGFXD3DDevice(index, owner, name, answer, parameters, arguments)             \
  virtual answer name parameters {                                                              \
    return Forward<index, answer>([&]() -> answer { CallVoidTableSlot(inner_, index); }, \
                                  std::forward_as_tuple arguments);                            \
  }
#define GFX_FORWARD_ROW(index, owner, name, answer, parameters, arguments) \
  GFX_FORWARD_##owner(index, owner, name, answer, parameters, arguments)

  GFX_DEVICE_SLOT_LIST(GFX_FORWARD_ROW)

#undef GFX_FORWARD_ROW
#undef GFX_FORWARD_CGFXD3DDevice
#undef GFX_FORWARD_CGFXDevice

 private:
  template <int Index, typename Answer, typename Call, typename Arguments>
  Answer Forward(Call call, Arguments arguments) {
    std::apply([&](auto&... values) { observer_.Before(Slot<Index>{}, values...); }, arguments);
    if constexpr (Index == 0) {
      return Destroy(std::get<0>(arguments));
    } else if constexpr (std::is_void_v<Answer>) {
      call();
      NoAnswer answer;
      std::apply([&](auto&... values) { observer_.After(Slot<Index>{}, answer, values...); }, arguments);
    } else {
      Answer answer = call();
      std::apply([&](auto&... values) { observer_.After(Slot<Index>{}, answer, values...); }, arguments);
      return answer;
    }
  }

  // Slot 0: the inner device is this device's, so it goes too, memory and
  // all, whatever the flags; then the observer (its After hook has seen the
  // end), then this device, freed when bit 0 of the flags says so.
  void* Destroy(uint32_t flags) {
    if (inner_ != nullptr) inner_->DeletingDestructor(kFreeDeviceMemory);
    inner_ = nullptr;
    void* answer = this;
    observer_.After(Slot<0>{}, answer, flags);
    this->~ForwardingDevice();
    if (flags & kFreeDeviceMemory) HeapFree(GetProcessHeap(), 0, this);
    return answer;
  }

  CGFXDevice* inner_;
  Observer observer_;
};

}  // namespace forwarding

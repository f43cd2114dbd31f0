// What each slot's parameters and answer look like in a capture, derived
// from the slot list's types: the reader checks every recorded call against
// it, and the replay builds its arguments from it.
#pragma once

#include <array>
#include <cstdint>

#include "capture/value_types.h"
#include "forwarding/slot_list.h"

namespace capture {

enum class Shape : uint8_t {
  Scalar,   // a Scalar value
  Handle,   // a Handle value of one kind
  Input,    // Null or Data
  Output,   // Null or Output
  None,     // answers nothing
  Pointer,  // an answer that points at data: Null or Data
};

struct ValueShape {
  Shape shape = Shape::None;
  HandleKind kind = HandleKind::Texture;
};

struct SlotShape {
  uint8_t parameterCount = 0;
  std::array<ValueShape, kMaxArguments> parameters{};
  ValueShape answer;
};

template <typename T>
constexpr ValueShape ShapeOfType() {
  if constexpr (std::is_void_v<T>) return {Shape::None};
  else if constexpr (kIsScalar<T>) return {Shape::Scalar};
  else if constexpr (kIsHandle<T>) return {Shape::Handle, HandleOf<T>::handleKind};
  else if constexpr (kIsInputPointer<T>) return {Shape::Input};
  else return {Shape::Output};
}

template <typename Answer, typename... Parameters>
constexpr SlotShape ShapeOfFunction(Answer (*)(Parameters...)) {
  static_assert(sizeof...(Parameters) <= kMaxArguments);
  SlotShape slot;
  slot.parameterCount = sizeof...(Parameters);
  std::size_t i = 0;
  ((slot.parameters[i++] = ShapeOfType<Parameters>()), ...);
  slot.answer = ShapeOfType<Answer>();
  if (slot.answer.shape == Shape::Input || slot.answer.shape == Shape::Output) slot.answer.shape = Shape::Pointer;
  return slot;
}

#define GFX_SLOT_SHAPE_ROW(index, owner, name, answer, parameters, arguments) \
  ShapeOfFunction(static_cast<answer(*) parameters>(nullptr)),
inline constexpr SlotShape kSlotShapes[] = {GFX_DEVICE_SLOT_LIST(GFX_SLOT_SHAPE_ROW)};
#undef GFX_SLOT_SHAPE_ROW
static_assert(std::size(kSlotShapes) == kDeviceSlotCount);

}  // namespace capture

// How many bytes a pointer argument reaches, for the slots whose pointers
// reach arrays sized by other arguments. Every other pointer reaches one
// record of its type.
#pragma once

#include <cstdint>
#include <tuple>

#include "capture/value_types.h"
#include "resources/vertex_formats.h"

namespace capture {

// True for the (slot, argument) pairs whose pointer reaches an array.
constexpr bool IsArrayArgument(int slot, std::size_t argument) {
  return (slot == kSetTexturePaletteSlot && argument == 1) || (slot == kSetCameraSlot && argument == 0) ||
         (slot == kProjectPointsSlot && (argument == 0 || argument == 2)) ||
         (slot == kDrawIndexedVertexBufferSlot && argument == 2) ||
         (slot == kDrawIndexedVerticesSlot && (argument == 2 || argument == 4)) ||
         (slot == kCreateVertexBufferWithDataSlot && argument == 1) || (slot == kGetAmbientColorSlot && argument == 0);
}

inline uint32_t StridedBytes(int32_t count, int32_t stride, uint32_t lastElement) {
  if (count <= 0 || stride < 0) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(count) - 1) * static_cast<uint32_t>(stride) + lastElement);
}

// The bytes of an array argument; arguments is the call's tuple.
template <int Slot, std::size_t Argument, typename Arguments>
uint32_t ArrayExtent(const Arguments& arguments) {
  if constexpr (Slot == kSetTexturePaletteSlot) {
    return kPaletteEntries * 4;
  } else if constexpr (Slot == kSetCameraSlot || Slot == kGetAmbientColorSlot) {
    return 3 * sizeof(float);
  } else if constexpr (Slot == kProjectPointsSlot && Argument == 0) {
    return StridedBytes(std::get<4>(arguments), std::get<1>(arguments), 3 * sizeof(float));
  } else if constexpr (Slot == kProjectPointsSlot && Argument == 2) {
    return StridedBytes(std::get<4>(arguments), std::get<3>(arguments), 4 * sizeof(float));
  } else if constexpr (Slot == kDrawIndexedVertexBufferSlot) {
    return std::get<3>(arguments) * 2u;
  } else if constexpr (Slot == kDrawIndexedVerticesSlot && Argument == 2) {
    return std::get<3>(arguments) * VertexSize(std::get<1>(arguments));
  } else if constexpr (Slot == kDrawIndexedVerticesSlot && Argument == 4) {
    return std::get<5>(arguments) * 2u;
  } else if constexpr (Slot == kCreateVertexBufferWithDataSlot) {
    const VertexBufferDesc* desc = std::get<0>(arguments);
    return desc == nullptr ? 0 : desc->vertexCount * VertexSize(desc->vertexFormat);
  } else {
    static_assert(Slot < 0, "not an array argument");
    return 0;
  }
}

}  // namespace capture

// Tables that map an engine enumeration to what Direct3D takes: a row per
// engine value, labelled with it (a member named engine), in engine order.
// The order is checked at compile time; a lookup answers the row of a value
// the engine passed, or null for a value outside the table.
#pragma once

#include <cstddef>
#include <cstdint>

template <typename Engine, typename Value>
struct EngineRow {
  Engine engine;
  Value value;
};

template <typename Row, std::size_t Size>
constexpr bool InEngineOrder(const Row (&table)[Size]) {
  for (std::size_t index = 0; index < Size; ++index)
    if (static_cast<std::size_t>(table[index].engine) != index) return false;
  return true;
}

template <typename Row, std::size_t Size>
constexpr bool InTable(const Row (&)[Size], int32_t engineValue) {
  return engineValue >= 0 && static_cast<std::size_t>(engineValue) < Size;
}

template <typename Row, std::size_t Size>
constexpr const Row* RowOf(const Row (&table)[Size], int32_t engineValue) {
  return InTable(table, engineValue) ? &table[engineValue] : nullptr;
}

// The row's value, or fallback for a value outside the table.
template <typename Engine, typename Value, std::size_t Size>
constexpr Value ValueOf(const EngineRow<Engine, Value> (&table)[Size], int32_t engineValue, Value fallback) {
  const EngineRow<Engine, Value>* row = RowOf(table, engineValue);
  return row != nullptr ? row->value : fallback;
}

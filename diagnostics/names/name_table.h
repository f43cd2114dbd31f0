// The shape of every name table of the platform: one row per value, the
// value first and its spelling second, both written by SOFT_NAMED so that
// the name the trace prints is the constant's own.
#pragma once

#include <span>

#include "platform/platform.h"

namespace soft {

// The first two members of a table row, a constant and its spelling:
// {SOFT_NAMED(DDSCL_NORMAL)}, or with more columns after them,
// {SOFT_NAMED(D3DRENDERSTATE_ZENABLE), D3DZB_TRUE, ...}.
#define SOFT_NAMED(constant) constant, #constant

struct FlagName {
  DWORD value;  // one bit, or several bits that only mean something together
  const char* name;
};
using FlagTable = std::span<const FlagName>;

// The name of the row of a table whose value is `value`, or null.
template <class Rows, class Value>
const char* FindName(const Rows& rows, const Value& value) {
  for (const auto& row : rows)
    if (row.value == value) return row.name;
  return nullptr;
}

// No two rows of a table name the same value.
template <class Row, std::size_t Count>
constexpr bool ValuesAreDistinct(const Row (&rows)[Count]) {
  for (std::size_t i = 0; i < Count; ++i)
    for (std::size_t j = i + 1; j < Count; ++j)
      if (rows[i].value == rows[j].value) return false;
  return true;
}

}  // namespace soft

// Allocation inside entry points. A platform call answers E_OUTOFMEMORY or
// DDERR_OUTOFMEMORY when memory runs out; it never lets a C++ exception out
// to the program, so what an entry point allocates goes through these.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/platform.h"

namespace soft {

// Runs a step that allocates; false when memory ran out. The step must
// leave things as they were when it throws, as a single insertion into a
// standard container does.
template <class Step>
bool TryAllocating(Step&& step) noexcept {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Resource memory: the pixels of a surface or the vertices of a vertex
// buffer, zeroed. False, with `memory` left empty, when the C++ heap or a
// FailResourceMemory rule has none to give.
bool MakeResourceMemory(std::vector<BYTE>& memory, std::size_t bytes);

}  // namespace soft

// Storage of the trace and of the per-method call counts behind control.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace soft::trace {

// A line reserved when a call starts and written when it returns. A trace
// cleared in between makes the line go to the end of the new trace.
struct Slot {
  std::size_t index = 0;
  std::uint64_t generation = 0;
};

Slot Reserve();
void Write(const Slot& slot, std::string line);
void CountCall(const std::string& method);

}  // namespace soft::trace

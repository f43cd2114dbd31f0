// Storage of the trace and of the per-method call counts behind control.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace soft::trace {

// A line reserved when a call starts and written when it returns. A trace
// cleared in between makes the line go to the end of the new trace.
struct Slot {
  std::size_t index = 0;
  std::uint64_t generation = 0;
};

// Whether lines and per-method counts are kept (SetTraceRecording).
bool Recorded();
Slot Reserve();
void Write(const Slot& slot, std::string line);
void CountCall(std::string_view method);
// Every call, recorded or not.
void CountAnyCall();

}  // namespace soft::trace

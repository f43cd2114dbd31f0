/*
 * Makes zeroed resource memory, asking the fault rules first so an injected failure allocates
 * nothing.
 */
#include "platform/soft/core/allocation.h"

#include "platform/soft/core/faults.h"

namespace soft {

bool MakeResourceMemory(std::vector<BYTE>& memory, std::size_t bytes) {
  if (faults::CheckResourceMemory()) return false;
  return TryAllocating([&] { memory.assign(bytes, 0); });
}

}  // namespace soft

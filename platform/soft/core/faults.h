// The fault rules of control.h as the call seam and the heap consult them.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace soft::faults {

// Counts the call against every rule for the method; the code of the first
// rule that fires on it.
std::optional<HRESULT> CheckCall(const std::string& method);
// Whether any call rule is set: without one, no call needs its name looked up.
bool AnyCallRule();
// Counts one heap allocation; true when it must fail.
bool CheckAllocation();
// Counts one block of resource memory; true when it must fail.
bool CheckResourceMemory();

}  // namespace soft::faults

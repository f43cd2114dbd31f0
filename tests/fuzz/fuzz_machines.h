// The machines an input can run on: the default card with small display
// modes added (so full screen renders as few pixels as a small window), and
// variants that take away what start-up, textures and drawing choose by.
#pragma once

#include <cstddef>

#include "platform/soft/control.h"

namespace fuzz {

struct FuzzMachine {
  const char* name;
  soft::Machine (*make)();
};

extern const FuzzMachine kFuzzMachines[];
extern const std::size_t kFuzzMachineCount;

}  // namespace fuzz

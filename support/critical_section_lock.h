// A thin lock over a critical section that someone else initialises and
// deletes. Part of the library's utilities for the engine; the library
// itself never makes one.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class CriticalSectionLock {
 public:
  // Only an infinite timeout (0xFFFFFFFF) waits and enters; any other answers
  // false at once without entering.
  bool Lock(uint32_t timeout);
  bool Unlock();

  CRITICAL_SECTION section;
};

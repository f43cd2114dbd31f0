/*
 * Forwards to the critical section; call Unlock only after Lock returned true, on the same thread.
 */
#include "support/critical_section_lock.h"

bool CriticalSectionLock::Lock(uint32_t timeout) {
  if (timeout != INFINITE) return false;
  EnterCriticalSection(&section);
  return true;
}

bool CriticalSectionLock::Unlock() {
  LeaveCriticalSection(&section);
  return true;
}

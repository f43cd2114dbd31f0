// Kernel functions of the process: module notifications, memory status and
// critical sections.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/soft/core/call.h"
#include "platform/soft/core/process_memory.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

// Returns the mutex stored in LockSemaphore. A null there means the section was never set up or
// was already deleted, and the process stops with the caller's name instead of locking through a
// null pointer.
std::recursive_mutex* MutexOf(LPCRITICAL_SECTION section, const char* function) {
  if (section == nullptr || section->LockSemaphore == nullptr) {
    std::fprintf(stderr, "soft platform: %s given a critical section that is not initialised\n", function);
    std::abort();
  }
  return static_cast<std::recursive_mutex*>(section->LockSemaphore);
}

}  // namespace
}  // namespace soft

extern "C" {

BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  soft::Call call("DisableThreadLibraryCalls", soft::Answer::Bool);
  call.Arg("module", [&] { return soft::PresenceText(module); });
  SOFT_RETURN_IF_FAULTED(call);
  return call.ReturnBool(TRUE);
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
  soft::Call call("GlobalMemoryStatus");
  call.Arg("status", [&] { return soft::PresenceText(status); });
  if (status != nullptr) {
    namespace memory = soft::process_memory;
    *status = MEMORYSTATUS{sizeof(MEMORYSTATUS),        memory::kMemoryLoadPercent, memory::kTotalPhysical,
                           memory::kAvailablePhysical, memory::kTotalPageFile,     memory::kAvailablePageFile,
                           memory::kTotalVirtual,      memory::kAvailableVirtual};
  }
  call.ReturnVoid();
}

// Critical sections keep a recursive mutex behind LockSemaphore, and the
// owner's recursion in RecursionCount as the real structure does.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  // The section starts free, with LockCount at -1 and RecursionCount at 0. The mutex made here is
  // owned by the section until DeleteCriticalSection.
  soft::trace::CountCall("InitializeCriticalSection");
  *section = CRITICAL_SECTION{nullptr, -1, 0, nullptr, new std::recursive_mutex, 0};
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  soft::trace::CountCall("EnterCriticalSection");
  soft::MutexOf(section, "EnterCriticalSection")->lock();
  // The counts change only after the lock is held, so the mutex guards them. Two nested entries by
  // one thread give LockCount 1 and RecursionCount 2; threads still waiting are not included.
  ++section->LockCount;
  ++section->RecursionCount;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  soft::trace::CountCall("LeaveCriticalSection");
  std::recursive_mutex* mutex = soft::MutexOf(section, "LeaveCriticalSection");
  // Unlocking a mutex that nobody holds is undefined behaviour, so a section with no entries left
  // stops the process first.
  if (section->RecursionCount <= 0) {
    std::fprintf(stderr, "soft platform: LeaveCriticalSection on a section that is not entered\n");
    std::abort();
  }
  // Both counts drop before the unlock; afterwards another thread may already be changing them.
  --section->LockCount;
  --section->RecursionCount;
  mutex->unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  soft::trace::CountCall("DeleteCriticalSection");
  delete soft::MutexOf(section, "DeleteCriticalSection");
  // The null makes MutexOf stop any later use of the section until it is initialised again.
  section->LockSemaphore = nullptr;
}

}  // extern "C"

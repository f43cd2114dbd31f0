// The lock and the memory queries that the library offers the engine.
#include <gtest/gtest.h>

#include "platform/soft/control.h"
#include "support/critical_section_lock.h"
#include "support/memory_status.h"

namespace {

// Checks that Lock refuses any timeout but 0xFFFFFFFF, even on a free section, and that the memory
// queries match GlobalMemoryStatus. RecursionCount shows whether the section was really entered.
TEST(CriticalSectionLockTest, OnlyAnInfiniteWaitEnters) {
  CriticalSectionLock lock;
  // The test sets up and deletes the section itself, around every use of the lock.
  InitializeCriticalSection(&lock.section);
  for (uint32_t timeout : {0u, 1u, 5000u, 0xFFFFFFFEu}) {
    EXPECT_FALSE(lock.Lock(timeout)) << timeout;
    EXPECT_EQ(lock.section.RecursionCount, 0) << "entered with timeout " << timeout;
  }
  EXPECT_TRUE(lock.Lock(0xFFFFFFFFu));
  EXPECT_EQ(lock.section.RecursionCount, 1);
  EXPECT_TRUE(lock.Unlock());
  EXPECT_EQ(lock.section.RecursionCount, 0);
  DeleteCriticalSection(&lock.section);
}

TEST(MemoryStatusTest, EachQueryAnswersItsOwnFigure) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  struct Case {
    const char* name;
    uint32_t (*query)();
    SIZE_T expected;
  };
  const Case cases[] = {
      {"total physical", GetTotalPhysicalMemory, status.dwTotalPhys},
      {"total virtual", GetTotalVirtualMemory, status.dwTotalVirtual},
      {"available physical", GetAvailablePhysicalMemory, status.dwAvailPhys},
      {"available virtual", GetAvailableVirtualMemory, status.dwAvailVirtual},
  };
  // The queries return 32 bits, so a wider SIZE_T is cut the same way: 0x120000000 compares as
  // 0x20000000. The available figures must not change after the snapshot above.
  for (const Case& c : cases) EXPECT_EQ(c.query(), static_cast<uint32_t>(c.expected)) << c.name;
}

}  // namespace

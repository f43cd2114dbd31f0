#include "support/memory_status.h"

#include "platform/platform.h"

namespace {

// A fresh record per query, so callers on several threads need no lock.
MEMORYSTATUS QueryMemoryStatus() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  return status;
}

}  // namespace

uint32_t GetTotalPhysicalMemory() { return static_cast<uint32_t>(QueryMemoryStatus().dwTotalPhys); }
uint32_t GetTotalVirtualMemory() { return static_cast<uint32_t>(QueryMemoryStatus().dwTotalVirtual); }
uint32_t GetAvailablePhysicalMemory() { return static_cast<uint32_t>(QueryMemoryStatus().dwAvailPhys); }
uint32_t GetAvailableVirtualMemory() { return static_cast<uint32_t>(QueryMemoryStatus().dwAvailVirtual); }

// The memory of the process the platform stands in for: a 32-bit program
// on a well-equipped machine of the period. GlobalMemoryStatus reports these
// figures, and no memory the platform makes for a program is larger than
// the address space the process has left.
#pragma once

#include "platform/platform.h"

namespace soft::process_memory {

inline constexpr SIZE_T kMiB = 1024 * 1024;
inline constexpr SIZE_T kTotalPhysical = 512 * kMiB;
inline constexpr SIZE_T kAvailablePhysical = 300 * kMiB;
inline constexpr SIZE_T kTotalPageFile = 1248 * kMiB;
inline constexpr SIZE_T kAvailablePageFile = 960 * kMiB;
inline constexpr SIZE_T kTotalVirtual = 2048 * kMiB - 128 * 1024;
inline constexpr SIZE_T kAvailableVirtual = 1900 * kMiB;
inline constexpr DWORD kMemoryLoadPercent = 41;

}  // namespace soft::process_memory

// The machine's memory figures in bytes, as the platform reports them.
#pragma once

#include <cstdint>

uint32_t GetTotalPhysicalMemory();
uint32_t GetTotalVirtualMemory();
uint32_t GetAvailablePhysicalMemory();
uint32_t GetAvailableVirtualMemory();

/*
 * Wraps the process heap so that a refused request throws instead of returning null. ResizeMem
 * falls back on MemFree and MemAlloc for size 0 and a null block, while CopyString builds on
 * AllocRecord.
 */
#include "support/memory.h"

#include <cstring>

#include "platform/platform.h"
#include "support/exception.h"

void* MemAlloc(uint32_t size) {
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size == 0 ? 1 : size);
  if (block == nullptr) ThrowOutOfMemory("MemAllocFun");
  return block;
}

void MemFree(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

void ResizeMem(void*& block, uint32_t size) {
  if (size == 0) {
    MemFree(block);
    block = nullptr;
    return;
  }
  if (block == nullptr) {
    block = MemAlloc(size);
    return;
  }
  // The result goes to a separate variable because a failed HeapReAlloc returns null but leaves
  // the old block allocated; block must still point to it.
  void* moved = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, size);
  if (moved == nullptr) ThrowOutOfMemory("ResizeMemFun");
  block = moved;
}

void* AllocRecord(uint32_t size) {
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size == 0 ? 1 : size);
  if (block == nullptr) ThrowOutOfMemory("");
  return block;
}

char* CopyString(const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(AllocRecord(static_cast<uint32_t>(length + 1)));
  std::memcpy(copy, text, length + 1);
  return copy;
}

// The process heap. Blocks come from the C heap; their sizes are remembered
// so that HeapReAlloc can zero-fill growth, and so that tests can count the
// blocks still alive. Calls are counted, not traced.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/soft/control.h"
#include "platform/soft/core/allocation.h"
#include "platform/soft/core/faults.h"
#include "platform/soft/core/trace.h"

namespace soft {
namespace {

// Memory handed out without HEAP_ZERO_MEMORY is filled with this byte, so
// that code relying on zeroed memory it did not ask for shows up.
constexpr unsigned char kUninitialisedByte = 0xCD;

struct HeapState {
  std::unordered_map<void*, std::size_t> blockSizes;
};

HeapState& State() {
  static HeapState& state = *new HeapState;
  return state;
}

// The handle GetProcessHeap answers; never dereferenced.
HANDLE ProcessHeapHandle() {
  static int token;
  return &token;
}

[[noreturn]] void AbortOnForeignBlock(const char* function, const void* block) {
  std::fprintf(stderr, "soft platform: %s given %p, which is not a live block of the process heap\n",
               function, block);
  std::abort();
}

void FillNew(void* start, std::size_t bytes, DWORD flags) {
  std::memset(start, (flags & HEAP_ZERO_MEMORY) ? 0 : kUninitialisedByte, bytes);
}

}  // namespace

std::size_t LiveHeapBlocks() { return State().blockSizes.size(); }

}  // namespace soft


extern "C" {

HANDLE WINAPI GetProcessHeap() { return soft::ProcessHeapHandle(); }

LPVOID WINAPI HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes) {
  soft::trace::CountCall("HeapAlloc");
  if (soft::faults::CheckAllocation()) return nullptr;
  // A block of 0 bytes is a valid, distinct block, as on the real heap.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  // Remembering the block may itself run out of memory; the block goes back.
  if (!soft::TryAllocating([&] { soft::State().blockSizes.emplace(block, bytes); })) {
    std::free(block);
    return nullptr;
  }
  soft::FillNew(block, bytes, flags);
  return block;
}

LPVOID WINAPI HeapReAlloc(HANDLE, DWORD flags, LPVOID block, SIZE_T bytes) {
  soft::trace::CountCall("HeapReAlloc");
  auto& sizes = soft::State().blockSizes;
  auto it = sizes.find(block);
  if (it == sizes.end()) soft::AbortOnForeignBlock("HeapReAlloc", block);
  // A failed reallocation leaves the old block alive and unchanged.
  if (soft::faults::CheckAllocation()) return nullptr;
  std::size_t oldSize = it->second;
  void* moved = std::realloc(block, bytes == 0 ? 1 : bytes);
  if (moved == nullptr) return nullptr;
  // The entry is moved to the new address, not made again, so that
  // remembering the block cannot run out of memory.
  auto entry = sizes.extract(it);
  entry.key() = moved;
  entry.mapped() = bytes;
  sizes.insert(std::move(entry));
  if (bytes > oldSize) soft::FillNew(static_cast<char*>(moved) + oldSize, bytes - oldSize, flags);
  return moved;
}

BOOL WINAPI HeapFree(HANDLE, DWORD, LPVOID block) {
  soft::trace::CountCall("HeapFree");
  if (block == nullptr) return TRUE;
  auto& sizes = soft::State().blockSizes;
  auto it = sizes.find(block);
  if (it == sizes.end()) soft::AbortOnForeignBlock("HeapFree", block);
  sizes.erase(it);
  std::free(block);
  return TRUE;
}

}  // extern "C"

/*
 * Checks the process heap calls HeapAlloc, HeapReAlloc and HeapFree through what they return, what
 * the memory holds and what the soft counters say. Live-block counts are compared with a value
 * read at the start of the test, so blocks that exist already do not matter. Faults are set with
 * FailAllocation before the calls they should hit, and blocks obtained are freed again before a
 * test ends.
 */
#include <cstring>

#include "tests/platform/platform_fixture.h"

namespace {

using HeapTest = PlatformTest;

bool AllBytesAre(const void* block, std::size_t from, std::size_t to, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = from; i < to; ++i)
    if (bytes[i] != value) return false;
  return true;
}

TEST_F(HeapTest, ZeroMemoryOnAllocationAndOnGrowthOnly) {
  HANDLE heap = GetProcessHeap();
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 16));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllBytesAre(block, 0, 16, 0));

  // A non-zero pattern tells kept bytes from zero-filled ones after the growth: 0 to 15 must still
  // be 0x5A, 16 to 4095 must be 0.
  std::memset(block, 0x5A, 16);
  block = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllBytesAre(block, 0, 16, 0x5A)) << "contents kept";
  EXPECT_TRUE(AllBytesAre(block, 16, 4096, 0)) << "growth zero-filled";

  // Without the flag nothing promises zeroes; the platform makes that visible.
  auto* plain = static_cast<unsigned char*>(HeapAlloc(heap, 0, 64));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(AllBytesAre(plain, 0, 64, 0));

  EXPECT_TRUE(HeapFree(heap, 0, block));
  EXPECT_TRUE(HeapFree(heap, 0, plain));
}

TEST_F(HeapTest, LiveBlocksCountAllocationsNotYetFreed) {
  HANDLE heap = GetProcessHeap();
  std::size_t before = soft::LiveHeapBlocks();
  // A size of 0 still yields a distinct block that counts as live and has to be freed.
  void* empty = HeapAlloc(heap, HEAP_ZERO_MEMORY, 0);
  void* other = HeapAlloc(heap, 0, 8);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(empty, other);
  EXPECT_EQ(soft::LiveHeapBlocks(), before + 2);
  void* moved = HeapReAlloc(heap, 0, other, 100000);
  EXPECT_EQ(soft::LiveHeapBlocks(), before + 2);
  HeapFree(heap, 0, empty);
  HeapFree(heap, 0, moved);
  EXPECT_EQ(soft::LiveHeapBlocks(), before);
}

TEST_F(HeapTest, NthAllocationFailsAndAFailedReallocationKeepsTheBlock) {
  HANDLE heap = GetProcessHeap();
  std::size_t before = soft::LiveHeapBlocks();
  // Numbering starts at the next allocation and a reallocation counts: HeapAlloc is 1, HeapReAlloc
  // is 2 and fails, the later HeapAlloc is 3 and succeeds.
  soft::FailAllocation(2);
  auto* first = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 8));
  ASSERT_NE(first, nullptr);
  first[0] = 42;
  EXPECT_EQ(HeapReAlloc(heap, HEAP_ZERO_MEMORY, first, 64), nullptr) << "the second allocation";
  EXPECT_EQ(first[0], 42);
  EXPECT_EQ(soft::LiveHeapBlocks(), before + 1);
  void* third = HeapAlloc(heap, 0, 8);
  EXPECT_NE(third, nullptr);
  HeapFree(heap, 0, first);
  HeapFree(heap, 0, third);
}

TEST_F(HeapTest, EveryAllocationFailsUntilTheRulesAreCleared) {
  HANDLE heap = GetProcessHeap();
  soft::FailAllocation(0);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  soft::ClearFaults();
  void* block = HeapAlloc(heap, 0, 8);
  EXPECT_NE(block, nullptr);
  HeapFree(heap, 0, block);
  // Refused calls count too: two failures and one success make 3.
  EXPECT_EQ(soft::CallCount("HeapAlloc"), 3);
  EXPECT_TRUE(soft::TraceLinesContaining("Heap").empty()) << "heap calls are not traced";
}

TEST_F(HeapTest, FreeingAForeignBlockAbortsLoudly) {
  int local = 0;
  EXPECT_DEATH(HeapFree(GetProcessHeap(), 0, &local), "not a live block");
}

}  // namespace

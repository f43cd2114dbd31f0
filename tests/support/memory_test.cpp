// Heap helpers, the exception they throw, and the growable array.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/soft/control.h"
#include "support/dyn_array.h"
#include "support/exception.h"
#include "support/memory.h"

namespace {

// Counts live heap blocks before each test and again after it, so a test that leaves a block
// behind fails even when its own expectations pass. The tests arm allocation faults through the
// soft platform and check what the heap helpers and DynArray leave intact when they throw.
// DynArrayTest builds on this fixture and also resets the static counters of Tracked, the element
// type that records its own lifetime.
class SupportTest : public ::testing::Test {
 protected:
  void SetUp() override { blocksAtStart_ = soft::LiveHeapBlocks(); }
  void TearDown() override {
    // A fault that was armed but never reached would otherwise hit an allocation in the next test.
    soft::ClearFaults();
    EXPECT_EQ(soft::LiveHeapBlocks(), blocksAtStart_) << "heap blocks left behind";
  }
  std::size_t blocksAtStart_ = 0;
};

// Expects a statement to throw CGFXException with the out-of-memory code and
// the given message.
#define EXPECT_OUT_OF_MEMORY(statement, expectedMessage)           \
  do {                                                             \
    try {                                                          \
      statement;                                                   \
      ADD_FAILURE() << "no CGFXException from " #statement;        \
    } catch (const CGFXException& failure) {                       \
      EXPECT_EQ(failure.code, -65534);                             \
      EXPECT_STREQ(failure.message, expectedMessage);              \
    }                                                              \
  } while (0)

// A request for zero bytes still yields a real block with at least one readable byte. It counts as
// a live block, so the caller has to free it like any other.
TEST_F(SupportTest, MemAllocOfZeroGivesAZeroFilledBlock) {
  auto* block = static_cast<unsigned char*>(MemAlloc(0));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(soft::LiveHeapBlocks(), blocksAtStart_ + 1);
  MemFree(block);
}

TEST_F(SupportTest, NullBlocksAreIgnoredAndSizeZeroFrees) {
  MemFree(nullptr);
  void* block = nullptr;
  // ResizeMem takes the pointer by reference and updates it. Null with size 0 allocates nothing,
  // null with a size acts as an allocation, and a block with size 0 is freed and its pointer set
  // to null, so the same variable can be resized again.
  ResizeMem(block, 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(soft::LiveHeapBlocks(), blocksAtStart_);

  ResizeMem(block, 16);
  ASSERT_NE(block, nullptr);
  ResizeMem(block, 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(soft::LiveHeapBlocks(), blocksAtStart_);
  ResizeMem(block, 8);
  EXPECT_NE(block, nullptr);
  MemFree(block);
}

TEST_F(SupportTest, ResizeKeepsContentsAndZeroFillsGrowth) {
  void* block = MemAlloc(4);
  // The non-zero pattern tells the four kept bytes from the sixty that growth must clear.
  std::memset(block, 0xAB, 4);
  ResizeMem(block, 64);
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], 0xAB) << i;
  for (int i = 4; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
  MemFree(block);
}

TEST_F(SupportTest, ExhaustedHeapThrowsWhereItHappened) {
  soft::FailAllocation(1);
  EXPECT_OUT_OF_MEMORY(MemAlloc(8), "MemAllocFun");

  void* block = MemAlloc(8);
  static_cast<unsigned char*>(block)[0] = 7;
  // Armed only after MemAlloc(8) has succeeded, so that the allocation inside ResizeMem is the one
  // that fails.
  soft::FailAllocation(1);
  EXPECT_OUT_OF_MEMORY(ResizeMem(block, 32), "ResizeMemFun");
  ASSERT_NE(block, nullptr) << "the old block must stay with its owner";
  EXPECT_EQ(static_cast<unsigned char*>(block)[0], 7);
  MemFree(block);

  soft::FailAllocation(1);
  EXPECT_OUT_OF_MEMORY(CopyString("adapter"), "");
}

TEST_F(SupportTest, ExceptionCopiesCodeAndWholeMessage) {
  const CGFXException original(-65534, "MemAllocFun");
  const CGFXException copy = original;
  EXPECT_EQ(copy.code, -65534);
  // Compares the full array rather than the string, so bytes after the terminator must be copied
  // too.
  EXPECT_EQ(std::memcmp(copy.message, original.message, sizeof copy.message), 0);
}

// An element that checks it was zero-filled before construction and counts
// its constructions and destructions (in order).
struct Tracked {
  static inline int constructed = 0;
  static inline std::vector<int> destroyedIds;
  // Compared with the number of elements built so far. That count starts at 0 and only rises, so
  // -1 never throws.
  static inline int throwOnConstruction = -1;

  Tracked() {
    EXPECT_EQ(id, 0) << "memory not zero-filled before construction";
    // Throws before the count goes up. As the constructor did not finish, no destructor runs for
    // this element and its id never reaches destroyedIds.
    if (constructed == throwOnConstruction) throw CGFXException(-65534, "element");
    id = ++constructed;
  }
  ~Tracked() { destroyedIds.push_back(id); }
  Tracked& operator=(const Tracked&) = default;

  int id;  // deliberately not initialised: read before construction above
};

class DynArrayTest : public SupportTest {
 protected:
  void SetUp() override {
    // Without this call blocksAtStart_ would stay 0 and the comparison in TearDown would lose its
    // baseline.
    SupportTest::SetUp();
    Tracked::constructed = 0;
    Tracked::destroyedIds.clear();
    Tracked::throwOnConstruction = -1;
  }
};

TEST_F(DynArrayTest, GrowsZeroFilledAndShrinksFromTheBack) {
  {
    DynArray<Tracked> array;
    array.SetSize(3);
    EXPECT_EQ(array.count, 3);
    EXPECT_EQ(array[2].id, 3);
    // Growth must move the old elements without constructing or destroying any. Ids 4 and 5 go to
    // the two new ones, and the list below starts at 5, which shows that nothing was destroyed on
    // the way.
    array.SetSize(5);
    EXPECT_EQ(array[0].id, 1) << "growth must keep existing elements";
    EXPECT_EQ(array[4].id, 5);
    array.SetSize(2);
    EXPECT_EQ(Tracked::destroyedIds, (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(soft::LiveHeapBlocks(), blocksAtStart_ + 1);
  }
  EXPECT_EQ(Tracked::destroyedIds, (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(DynArrayTest, SameSizeConstructsNothingAndEmptyHoldsNoBlock) {
  DynArray<Tracked> array;
  array.SetSize(0);
  EXPECT_EQ(array.entries, nullptr);
  EXPECT_EQ(array.count, 0);
  array.SetSize(2);
  array.SetSize(2);
  EXPECT_EQ(Tracked::constructed, 2);
  EXPECT_TRUE(Tracked::destroyedIds.empty());
  array.SetSize(0);
  EXPECT_EQ(array.entries, nullptr);
  EXPECT_EQ(soft::LiveHeapBlocks(), blocksAtStart_);
}

TEST_F(DynArrayTest, ThrowingConstructorLeavesCountOverBuiltElements) {
  DynArray<Tracked> array;
  Tracked::throwOnConstruction = 2;
  // Elements 1 and 2 are built and the third throws. The count must then be 2, not 4, because the
  // array's destructor goes by it and would otherwise destroy elements that were never built.
  EXPECT_THROW(array.SetSize(4), CGFXException);
  EXPECT_EQ(array.count, 2);
  EXPECT_EQ(array[1].id, 2);
}

TEST_F(DynArrayTest, AppendOfPlainDataGrowsByExactlyOne) {
  DynArray<uint32_t> array;
  for (uint32_t value = 10; value < 13; ++value) array.Append(value);
  ASSERT_EQ(array.count, 3);
  EXPECT_EQ(array[0], 10u);
  EXPECT_EQ(array[2], 12u);
  array.ReleaseStorage();
  EXPECT_EQ(array.entries, nullptr);
  EXPECT_EQ(array.count, 0);
}

TEST_F(DynArrayTest, FailedGrowthKeepsTheArray) {
  DynArray<uint32_t> array;
  array.Append(1);
  soft::FailAllocation(1);
  // Both the block and the count must survive: a count raised before the allocation succeeded
  // would read 2 here.
  EXPECT_THROW(array.Append(2), CGFXException);
  ASSERT_EQ(array.count, 1);
  EXPECT_EQ(array[0], 1u);
  array.ReleaseStorage();
}

}  // namespace

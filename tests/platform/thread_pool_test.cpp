// The platform's thread pool: every index of a job runs once whatever the
// threads, a job may run a job of its own (it runs on its thread), two
// threads may run jobs at once, and row bands cover their rows exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/soft/control.h"
#include "platform/soft/render/thread_pool.h"

namespace {

using soft::render::RunRowBands;
using soft::render::SharedPool;

class ThreadPoolTest : public ::testing::Test {
 protected:
  void TearDown() override { soft::SetRenderThreads(0); }

  // How many times each index ran.
  static std::vector<int> Counts(std::vector<std::atomic<int>>& runs) {
    std::vector<int> counts;
    for (std::atomic<int>& run : runs) counts.push_back(run.load());
    return counts;
  }
};

TEST_F(ThreadPoolTest, EveryIndexRunsOnceOnThreadsBelowTheCountAsked) {
  for (const unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::vector<std::atomic<int>> runs(1000);
    std::atomic<bool> threadInRange{true};
    SharedPool().Run(runs.size(), threads, [&](std::size_t index, unsigned thread) {
      if (thread >= threads) threadInRange = false;
      ++runs[index];
    });
    EXPECT_EQ(Counts(runs), std::vector<int>(runs.size(), 1));
    EXPECT_TRUE(threadInRange);
  }
}

TEST_F(ThreadPoolTest, AJobRunsAJobOfItsOwnAndTwoThreadsRunJobsAtOnce) {
  std::vector<std::atomic<int>> inner(64 * 16);
  SharedPool().Run(64, 4, [&](std::size_t outer, unsigned) {
    SharedPool().Run(16, 4, [&](std::size_t index, unsigned thread) {
      EXPECT_EQ(thread, 0u) << "a nested job runs on the thread that asked for it";
      ++inner[outer * 16 + index];
    });
  });
  EXPECT_EQ(Counts(inner), std::vector<int>(inner.size(), 1));

  std::vector<std::atomic<int>> first(5000), second(5000);
  auto count = [](std::vector<std::atomic<int>>& runs) {
    for (int round = 0; round < 20; ++round)
      SharedPool().Run(runs.size(), 4, [&](std::size_t i, unsigned) { ++runs[i]; });
  };
  std::thread other([&] { count(second); });
  count(first);
  other.join();
  EXPECT_EQ(Counts(first), std::vector<int>(first.size(), 20));
  EXPECT_EQ(Counts(second), std::vector<int>(second.size(), 20));
}

TEST_F(ThreadPoolTest, RowBandsCoverEveryRowOnce) {
  struct Case {
    const char* what;
    std::size_t rows, rowBytes;
    unsigned threads;
  };
  const Case cases[] = {
      {"small: the calling thread alone", 100, 1024, 8},
      {"a frame on eight threads", 1200, 6400, 8},
      {"fewer rows than threads", 3, 4 << 20, 8},
      {"one thread asked", 1200, 6400, 1},
      {"one row", 1, 64 << 20, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soft::SetRenderThreads(c.threads);
    std::vector<std::atomic<int>> runs(c.rows);
    std::atomic<int> bands{0};
    RunRowBands(c.rows, c.rowBytes, [&](std::size_t begin, std::size_t end) {
      EXPECT_LT(begin, end);
      ++bands;
      for (std::size_t row = begin; row < end; ++row) ++runs[row];
    });
    EXPECT_EQ(Counts(runs), std::vector<int>(c.rows, 1));
    if (c.rows * c.rowBytes < soft::render::kBytesWorthThreads || c.threads == 1) {
      EXPECT_EQ(bands, 1) << "one band on the calling thread";
    }
  }
}

}  // namespace

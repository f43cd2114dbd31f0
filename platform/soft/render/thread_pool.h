// Worker threads for the renderer and the platform's clears and blits: runs
// a job over indices 0..count-1 on the calling thread and the workers, and
// returns when all are done. One pool serves the whole platform.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace soft::render {

class ThreadPool {
 public:
  ThreadPool() = default;
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // job(index, thread) for every index; thread is 0 for the caller and
  // 1..threads-1 for workers. Uses at most `threads` threads. A call made
  // while the pool is busy (from a job, or from another thread) runs its
  // job on the calling thread alone, as thread 0.
  void Run(std::size_t count, unsigned threads, const std::function<void(std::size_t, unsigned)>& job);

 private:
  void Grow(unsigned workers);
  void Work(unsigned self);

  std::mutex runMutex_;  // held by the one Run that has the workers
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  const std::function<void(std::size_t, unsigned)>* job_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  unsigned wanted_ = 0;  // workers taking part in the current job
  unsigned active_ = 0;  // workers inside one of its indices
  unsigned long generation_ = 0;
  bool stopping_ = false;
};

// The pool every renderer and surface operation of the platform shares.
ThreadPool& SharedPool();

// The threads a job may use: soft::SetRenderThreads's count, or when it is 0
// one per core the process may run on.
unsigned ThreadCount();
void SetThreadCount(unsigned count);

// Runs job(begin, end) over bands of rows covering [0, rows) exactly once,
// rowBytes bytes of memory touched a row. Below kBytesWorthThreads in all
// the job stays on the calling thread, as one band; above, a thread for each
// kBytesPerThread up to ThreadCount(). Bands are disjoint, so rows written
// by one band are the same whichever thread writes them.
inline constexpr std::size_t kBytesWorthThreads = 2 * 1024 * 1024;
inline constexpr std::size_t kBytesPerThread = 1024 * 1024;
void RunRowBands(std::size_t rows, std::size_t rowBytes, const std::function<void(std::size_t, std::size_t)>& job);

}  // namespace soft::render

// Worker threads for the rasterizer: runs a job over indices 0..count-1 on
// the calling thread and the workers, and returns when all are done.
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
  // 1..threads-1 for workers. Uses at most `threads` threads.
  void Run(std::size_t count, unsigned threads, const std::function<void(std::size_t, unsigned)>& job);

 private:
  void Grow(unsigned workers);
  void Work(unsigned self);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  const std::function<void(std::size_t, unsigned)>* job_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  unsigned wanted_ = 0;   // workers taking part in the current job
  unsigned running_ = 0;  // workers still inside it
  unsigned long generation_ = 0;
  bool stopping_ = false;
};

}  // namespace soft::render

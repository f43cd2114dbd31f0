#include "platform/soft/render/thread_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>

#include "platform/soft/control.h"

namespace soft::render {
namespace {

std::atomic<unsigned> threadCount{0};  // soft::SetRenderThreads; 0 is one per core

// One per core the process may run on (taskset narrows it), read once.
unsigned CoresAllowed() {
  static const unsigned cores = [] {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
      return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
  }();
  return cores;
}

}  // namespace

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ThreadPool::Grow(unsigned workers) {
  while (workers_.size() < workers) {
    const auto self = static_cast<unsigned>(workers_.size()) + 1;
    workers_.emplace_back([this, self] { Work(self); });
  }
}

void ThreadPool::Work(unsigned self) {
  unsigned long seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    if (self > wanted_) continue;
    while (next_ < count_) {
      const std::size_t index = next_++;
      const auto* job = job_;
      ++active_;
      lock.unlock();
      (*job)(index, self);
      lock.lock();
      if (--active_ == 0 && next_ >= count_) done_.notify_one();
    }
  }
}

void ThreadPool::Run(std::size_t count, unsigned threads, const std::function<void(std::size_t, unsigned)>& job) {
  if (count == 0) return;
  const unsigned workers = threads > 1 ? static_cast<unsigned>(std::min<std::size_t>(threads - 1, count - 1)) : 0;
  std::unique_lock running(runMutex_, std::try_to_lock);
  if (workers == 0 || !running.owns_lock()) {
    for (std::size_t i = 0; i < count; ++i) job(i, 0);
    return;
  }
  std::unique_lock lock(mutex_);
  Grow(workers);
  job_ = &job;
  count_ = count;
  next_ = 0;
  wanted_ = workers;
  ++generation_;
  wake_.notify_all();
  while (next_ < count_) {
    const std::size_t index = next_++;
    lock.unlock();
    job(index, 0);
    lock.lock();
  }
  // Only workers inside an index are waited for: one still waking up finds
  // no index left and touches nothing of this job.
  done_.wait(lock, [&] { return active_ == 0; });
  job_ = nullptr;
  count_ = 0;
  next_ = 0;
}

ThreadPool& SharedPool() {
  static ThreadPool pool;
  return pool;
}

unsigned ThreadCount() {
  const unsigned count = threadCount;
  return count != 0 ? count : CoresAllowed();
}

void SetThreadCount(unsigned count) { threadCount = count; }

void RunRowBands(std::size_t rows, std::size_t rowBytes, const std::function<void(std::size_t, std::size_t)>& job) {
  if (rows == 0) return;
  const std::size_t bytes = rows * rowBytes;
  const unsigned threads =
      bytes < kBytesWorthThreads
          ? 1u
          : static_cast<unsigned>(std::min<std::size_t>({ThreadCount(), bytes / kBytesPerThread, rows}));
  if (threads <= 1) {
    job(0, rows);
    return;
  }
  // A few bands a thread, so that the calling thread, which starts first,
  // takes more of them than workers still waking up.
  const std::size_t bands = std::min<std::size_t>(rows, std::size_t{4} * threads);
  SharedPool().Run(bands, threads, [&](std::size_t band, unsigned) {
    job(rows * band / bands, rows * (band + 1) / bands);
  });
}

}  // namespace soft::render

namespace soft {

void SetRenderThreads(unsigned count) { render::SetThreadCount(count); }
unsigned RenderThreads() { return render::ThreadCount(); }

}  // namespace soft

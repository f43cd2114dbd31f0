#include "diagnostics/log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>

#ifdef _WIN32
#  include "platform/platform.h"
#else
#  include <mutex>
#  include <unistd.h>
#endif

namespace diagnostics {
LogLevel activeLogLevel = LogLevel::None;
}  // namespace diagnostics

namespace {

// The sink's lock. The toolchain's Windows runtime has no std::mutex, and a
// critical section of the software platform would add calls to its trace.
#ifdef _WIN32
class SinkLock {
 public:
  SinkLock() { InitializeCriticalSection(&section_); }
  ~SinkLock() { DeleteCriticalSection(&section_); }
  void lock() { EnterCriticalSection(&section_); }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};
unsigned long CurrentThreadNumber() { return GetCurrentThreadId(); }
#else
using SinkLock = std::mutex;
unsigned long CurrentThreadNumber() { return static_cast<unsigned long>(gettid()); }
#endif

// Holds the sink's lock for a scope.
class SinkHold {
 public:
  explicit SinkHold(SinkLock& lock) : lock_(lock) { lock_.lock(); }
  ~SinkHold() { lock_.unlock(); }
  SinkHold(const SinkHold&) = delete;
  SinkHold& operator=(const SinkHold&) = delete;

 private:
  SinkLock& lock_;
};

struct Sink {
  SinkLock lock;
  std::FILE* file = nullptr;
  bool ownsFile = false;
  std::chrono::steady_clock::time_point start;
};

Sink& TheSink() {
  static Sink sink;
  return sink;
}

thread_local const char* currentOperation = nullptr;

constexpr const char* kLevelNames[] = {"none", "error", "info", "trace"};
static_assert(std::size(kLevelNames) == static_cast<int>(LogLevel::Trace) + 1);

constexpr std::size_t kLineCapacity = 2048;

void CloseFile(Sink& sink) {
  if (sink.file == nullptr) return;
  std::fflush(sink.file);
  if (sink.ownsFile) std::fclose(sink.file);
  sink.file = nullptr;
  sink.ownsFile = false;
}

}  // namespace

LogLevel ParseLogLevel(const char* text) {
  if (text == nullptr) return LogLevel::None;
  for (int level = 0; level < static_cast<int>(std::size(kLevelNames)); ++level)
    if (strcasecmp(text, kLevelNames[level]) == 0) return static_cast<LogLevel>(level);
  return LogLevel::None;
}

const char* LogLevelName(LogLevel level) { return kLevelNames[static_cast<int>(level)]; }

void StartLog(LogLevel level, const char* path) {
  StopLog();
  if (level == LogLevel::None || path == nullptr || path[0] == '\0') return;
  Sink& sink = TheSink();
  SinkHold hold(sink.lock);
#ifndef _WIN32
  if (std::strcmp(path, "-") == 0) {
    sink.file = stderr;
    sink.ownsFile = false;
  }
#endif
  if (sink.file == nullptr) {
    sink.file = std::fopen(path, "w");
    sink.ownsFile = true;
    if (sink.file == nullptr) return;  // skipped silently: the device works as without a log
  }
  sink.start = std::chrono::steady_clock::now();
  diagnostics::activeLogLevel = level;
}

void StopLog() {
  Sink& sink = TheSink();
  SinkHold hold(sink.lock);
  diagnostics::activeLogLevel = LogLevel::None;
  CloseFile(sink);
}

void WriteLogLineV(LogLevel level, const char* format, va_list arguments) {
  Sink& sink = TheSink();
  char line[kLineCapacity];
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sink.start).count();
  int length = std::snprintf(line, sizeof line, "%10.3f t%lu %s %s: ", milliseconds, CurrentThreadNumber(),
                             CurrentLogOperation(), LogLevelName(level));
  if (length < 0) return;
  const int body = std::vsnprintf(line + length, sizeof line - length - 1, format, arguments);
  if (body < 0) return;
  length += body;
  // A text too long for the line is cut, and says so.
  if (static_cast<std::size_t>(length) >= sizeof line - 1) {
    length = sizeof line - 5;
    std::memcpy(line + length, "...", 3);
    length += 3;
  }
  line[length++] = '\n';

  SinkHold hold(sink.lock);
  if (sink.file == nullptr) return;
  std::fwrite(line, 1, static_cast<std::size_t>(length), sink.file);
  if (level == LogLevel::Error) std::fflush(sink.file);
}

void WriteLogLine(LogLevel level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteLogLineV(level, format, arguments);
  va_end(arguments);
}

LogOperation::LogOperation(const char* name) : previous_(currentOperation) { currentOperation = name; }
LogOperation::~LogOperation() { currentOperation = previous_; }

void SetLogOperation(const char* name) { currentOperation = name; }

const char* CurrentLogOperation() { return currentOperation != nullptr ? currentOperation : "-"; }

// The library's opt-in log: a sink that writes whole lines to a file (or to
// standard error) when a level above none is set. Off, a log statement is one
// comparison and nothing else: its arguments are not even evaluated.
#pragma once

#include <cstdarg>

enum class LogLevel : int { None = 0, Error = 1, Info = 2, Trace = 3 };

namespace diagnostics {
// The level in force; None until StartLog set another.
extern LogLevel activeLogLevel;
}  // namespace diagnostics

inline bool LogEnabled(LogLevel level) {
  return static_cast<int>(level) <= static_cast<int>(diagnostics::activeLogLevel);
}

// The level a GFXD3D7_LOG_LEVEL value names (none, error, info, trace; any
// case); anything else, or null, reads none.
LogLevel ParseLogLevel(const char* text);
const char* LogLevelName(LogLevel level);

// Opens the log at path ("-": standard error) and sets the level. Nothing is
// opened for LogLevel::None; a path that cannot be opened leaves the log off.
// A log already open is closed first. Lines carry the milliseconds since this
// call.
void StartLog(LogLevel level, const char* path);
// Flushes and closes the log and sets the level back to none.
void StopLog();

// Writes one line: milliseconds since the start, the thread, the current
// operation, the level and the text. Error lines are flushed at once. Lines
// from several threads never mix. Write failures are ignored.
void WriteLogLine(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLogLineV(LogLevel level, const char* format, va_list arguments);

#define GFX_LOG(level, ...)                                \
  do {                                                     \
    if (LogEnabled(level)) WriteLogLine(level, __VA_ARGS__); \
  } while (false)
#define GFX_LOG_ERROR(...) GFX_LOG(LogLevel::Error, __VA_ARGS__)
#define GFX_LOG_INFO(...) GFX_LOG(LogLevel::Info, __VA_ARGS__)
#define GFX_LOG_TRACE(...) GFX_LOG(LogLevel::Trace, __VA_ARGS__)

// The operation the calling thread is in, named on every line it writes
// ("-" outside any). A scope sets it and puts back the one before.
class LogOperation {
 public:
  explicit LogOperation(const char* name);
  ~LogOperation();
  LogOperation(const LogOperation&) = delete;
  LogOperation& operator=(const LogOperation&) = delete;

 private:
  const char* previous_;
};
const char* CurrentLogOperation();
// Sets the calling thread's operation outright (null: none), for a caller
// whose scope spans two hooks.
void SetLogOperation(const char* name);

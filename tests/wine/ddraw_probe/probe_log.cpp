/*
 * Compares results with expectations, prints each as a row and keeps the two counts that the
 * summary prints and main turns into its exit code. A mismatch is counted and returned but stops
 * nothing; the caller decides whether to go on.
 */
#include "probe_log.h"

#include <cstdarg>
#include <cstdio>

#include "result_names.h"

// Text beyond 511 characters is cut off, as the buffer also holds the terminating null.
std::string format(const char* pattern, ...) {
  char buffer[512];
  va_list arguments;
  va_start(arguments, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
  va_end(arguments);
  return buffer;
}

namespace {

// Strips directories with either separator, so a/b/x.cpp at 99 becomes x.cpp:99.
std::string origin(const std::source_location& where) {
  std::string file = where.file_name();
  const auto slash = file.find_last_of("/\\");
  if (slash != std::string::npos) file.erase(0, slash + 1);
  return format("%s:%u", file.c_str(), static_cast<unsigned>(where.line()));
}

}  // namespace

void ProbeLog::section(const char* title) { std::printf("-- %s\n", title); }

void ProbeLog::row(const char* mark, const std::string& what, const std::string& result, const std::string& detail) {
  std::printf("%-5s %-62s %-40s %s\n", mark, what.c_str(), result.c_str(), detail.c_str());
  // Flushed per row, so the rows so far are kept if a later platform call crashes.
  std::fflush(stdout);
}

bool ProbeLog::expect(const std::string& what, HRESULT result, HRESULT expected, const std::string& detail,
                      std::source_location where) {
  const bool held = result == expected;
  if (held) {
    ++held_;
    row("fact", what, result_name(result), detail);
  } else {
    ++broken_;
    // The separator is added only after a detail that is not empty.
    row("FAIL", what, result_name(result),
        detail + (detail.empty() ? "" : "; ") + "expected " + result_name(expected) + " [" + origin(where) + "]");
  }
  return held;
}

bool ProbeLog::expect_value(const std::string& what, unsigned long value, unsigned long expected,
                            std::source_location where) {
  const bool held = value == expected;
  const std::string seen = format("%lu (0x%lX)", value, value);
  if (held) {
    ++held_;
    row("fact", what, seen, "");
  } else {
    ++broken_;
    row("FAIL", what, seen, format("expected %lu (0x%lX) [%s]", expected, expected, origin(where).c_str()));
  }
  return held;
}

void ProbeLog::note(const std::string& text) { std::printf("      %s\n", text.c_str()); }

void ProbeLog::summary() const { std::printf("%d facts held, %d broken\n", held_, broken_); }

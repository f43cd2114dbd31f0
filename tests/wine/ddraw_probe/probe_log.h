// The probe's output: one row per platform call with its result code, and
// the facts the software platform follows, checked against what was seen.
#pragma once

#include <windows.h>

#include <source_location>
#include <string>

// printf-style formatting into a std::string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

class ProbeLog {
 public:
  // Opens a section of rows.
  void section(const char* title);
  // A call whose result the software platform follows; another result is a
  // failure reported with the caller's line.
  bool expect(const std::string& what, HRESULT result, HRESULT expected, const std::string& detail = {},
              std::source_location where = std::source_location::current());
  // A measured value (a size, a reference count, a pixel) that the software
  // platform follows.
  bool expect_value(const std::string& what, unsigned long value, unsigned long expected,
                    std::source_location where = std::source_location::current());
  // A line that is no call: what was found, what was chosen.
  void note(const std::string& text);
  // Prints the count of facts held and broken.
  void summary() const;
  int broken() const { return broken_; }

 private:
  void row(const char* mark, const std::string& what, const std::string& result, const std::string& detail);

  int held_ = 0;
  int broken_ = 0;
};

// The host's verdicts: one printed line per check and the closing count.
#pragma once

#include "console.h"

class Report {
 public:
  // Prints the check as a "pass" or "FAIL" line, a failure with the file and
  // line of the caller; answers passed.
  bool check(bool passed, const Line& what, const char* file = __builtin_FILE(), uint32 line = __builtin_LINE());
  // Prints a line that is no verdict (what the library reported).
  void note(const Line& what);
  // Prints "N passed, N failed".
  void summary() const;
  uint32 failed() const { return failed_; }

 private:
  uint32 passed_ = 0;
  uint32 failed_ = 0;
};

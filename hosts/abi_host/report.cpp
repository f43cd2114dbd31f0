/*
 * Turns each verdict into a printed line and a count; the counts give the closing summary and
 * decide the host's exit code.
 */
#include "report.h"

namespace {

// The file name without its folders.
const char* base_name(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c) {
    // Both separators count: "a/b\c.cpp" gives "c.cpp", and a path without either comes back
    // whole.
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  return name;
}

}  // namespace

bool Report::check(bool passed, const Line& what, const char* file, uint32 line) {
  Line printed = Line().text(passed ? "pass  " : "FAIL  ").append(what);
  if (passed) {
    ++passed_;
  } else {
    ++failed_;
    printed.text(" [").text(base_name(file)).text(":").unsigned_number(line).text("]");
  }
  printed.print();
  return passed;
}

void Report::note(const Line& what) { Line().text("      ").append(what).print(); }

void Report::summary() const {
  Line().unsigned_number(passed_).text(" passed, ").unsigned_number(failed_).text(" failed").print();
}

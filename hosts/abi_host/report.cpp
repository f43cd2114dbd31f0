#include "report.h"

bool Report::check(bool passed, const Line& what) {
  if (passed) {
    ++passed_;
  } else {
    ++failed_;
  }
  Line().text(passed ? "pass  " : "FAIL  ").append(what).print();
  return passed;
}

void Report::note(const Line& what) { Line().text("      ").append(what).print(); }

void Report::summary() const {
  Line().unsigned_number(passed_).text(" passed, ").unsigned_number(failed_).text(" failed").print();
}

// The table of conformance cases: each runs against fresh objects and
// records in its Check what differed from Windows' answers and pixels.
#pragma once

#include <vector>

#include "tests/conformance/conformance_support.h"

namespace conformance {

using CaseFunction = void (*)(Check& check, HWND window);

struct Case {
  const char* name;
  CaseFunction run;
};

void AddDirectDrawCases(std::vector<Case>& cases);
void AddDirect3DCases(std::vector<Case>& cases);
void AddDrawingCases(std::vector<Case>& cases);

}  // namespace conformance

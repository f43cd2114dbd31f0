// The conformance program: every case of the table against this build's
// DirectDraw and Direct3D, one line per case:
//   <case> pass
//   <case> fail <what differed>; <what differed> ...
// Which failures are expected is for the column's list (check_column.sh);
// the program exits 0 whenever it could run the cases.
//   conformance [case-name-prefix]
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/conformance/cases.h"
#include "tests/conformance/conformance_host.h"

int main(int argc, char** argv) {
  using namespace conformance;
  const char* prefix = argc > 1 ? argv[1] : "";
  if (!StartHost()) {
    std::printf("the host could not start\n");
    return 1;
  }
  std::vector<Case> cases;
  AddDirectDrawCases(cases);
  AddDirect3DCases(cases);
  AddDrawingCases(cases);
  HWND window = OpenHostWindow(640, 480);
  if (window == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  int passed = 0, run = 0;
  for (const Case& entry : cases) {
    if (std::strncmp(entry.name, prefix, std::strlen(prefix)) != 0) continue;
    Check check;
    entry.run(check, window);
    const int alive = LiveObjects();
    if (alive > 0) check.Fail(Format("%d objects left alive", alive));
    ++run;
    if (check.failures().empty()) {
      ++passed;
      std::printf("%s pass\n", entry.name);
    } else {
      std::string text;
      for (const std::string& failure : check.failures()) text += (text.empty() ? "" : "; ") + failure;
      std::printf("%s fail %s\n", entry.name, text.c_str());
    }
    std::fflush(stdout);
  }
  CloseHostWindow(window);
  std::printf("# %s: %d of %d cases pass\n", HostName(), passed, run);
  return 0;
}

// What the screen shows. Surfaces do not exist on the platform yet, so the
// functions of control.h that read or lose them are not yet supported: they
// stop the program with a message rather than answer something made up.
#include <cstdio>
#include <cstdlib>

#include "platform/soft/control.h"

namespace soft {
namespace {

[[noreturn]] void NotYetSupportedByThePlatform(const char* function) {
  std::fprintf(stderr, "soft platform: %s is not yet supported by the platform (no surfaces yet)\n",
               function);
  std::abort();
}

}  // namespace

Frame ReadWindowFrame(HWND) { NotYetSupportedByThePlatform("ReadWindowFrame"); }

void LoseAllSurfaces() { NotYetSupportedByThePlatform("LoseAllSurfaces"); }

}  // namespace soft

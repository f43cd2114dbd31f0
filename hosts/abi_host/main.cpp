// The ABI host: loads the library beside it and drives it as the engine does.
#include "scenario.h"
#include "win32_imports.h"

extern "C" [[noreturn]] void __cdecl host_main() {
  Session session("gfxd3d7.dll");
  run_scenario(session);
  session.report.summary();
  ExitProcess(session.report.failed() == 0 ? 0 : 1);
}

#include "module/dll_main.h"

#include "diagnostics/log.h"
#include "diagnostics/log_settings.h"
#include "diagnostics/platform_calls.h"
#include "module/adapter_enumeration.h"
#include "module/adapter_log.h"
#include "module/adapter_table.h"

namespace {

constexpr DWORD kEnumerateAllAdapters =
    DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES;

// Lists every adapter and probes each. When the heap runs out the table is
// emptied again and loading fails, so the engine never sees half a table.
BOOL AttachProcess(HINSTANCE module) {
  const LogSettings log = ReadLogSettings(module);
  StartLog(log.level, log.path);
  LogOperation operation("load");
  DisableThreadLibraryCalls(module);
  AdapterTable.SetSize(0);
  ResetEnumerationOutOfMemory();
  CallSucceeded(DirectDrawEnumerateExA(AdapterCallback, nullptr, kEnumerateAllAdapters), "DirectDrawEnumerateExA");
  for (int32_t index = 0; index < AdapterTable.count && !EnumerationRanOutOfMemory(); ++index)
    ProbeAdapter(AdapterTable[index]);
  if (EnumerationRanOutOfMemory()) {
    AdapterTable.SetSize(0);
    GFX_LOG_ERROR("the heap ran out while listing adapters: the module does not load");
    return FALSE;
  }
  LogAdapterTable(AdapterTable);
  return TRUE;
}

BOOL DetachProcess() {
  AdapterTable.SetSize(0);
  StopLog();
  return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return AttachProcess(module);
    case DLL_PROCESS_DETACH:
      return DetachProcess();
    default:
      return TRUE;
  }
}

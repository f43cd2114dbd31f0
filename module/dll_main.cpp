#include "module/dll_main.h"

#include "module/adapter_enumeration.h"
#include "module/adapter_table.h"

namespace {

constexpr DWORD kEnumerateAllAdapters =
    DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES;

// Lists every adapter and probes each. When the heap runs out the table is
// emptied again and loading fails, so the engine never sees half a table.
BOOL AttachProcess(HINSTANCE module) {
  DisableThreadLibraryCalls(module);
  AdapterTable.SetSize(0);
  ResetEnumerationOutOfMemory();
  DirectDrawEnumerateExA(AdapterCallback, nullptr, kEnumerateAllAdapters);
  for (int32_t index = 0; index < AdapterTable.count && !EnumerationRanOutOfMemory(); ++index)
    ProbeAdapter(AdapterTable[index]);
  if (EnumerationRanOutOfMemory()) {
    AdapterTable.SetSize(0);
    return FALSE;
  }
  return TRUE;
}

BOOL DetachProcess() {
  AdapterTable.SetSize(0);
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

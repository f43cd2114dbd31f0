#include "module/adapter_table.h"

#include "module/dll_main.h"

// Constant-initialised empty, before any code of the module runs; its
// destructor runs with the module's other static objects and finds it empty.
AdapterTableArray AdapterTable;

#ifndef _WIN32
namespace {

// A shared library has no loader entry point: its static construction and
// destruction stand in for process attach and detach. Defined after the
// table in the same file, so it is built after it and destroyed before it.
char moduleIdentity;

struct SharedLibraryLifetime {
  SharedLibraryLifetime() { DllMain(reinterpret_cast<HINSTANCE>(&moduleIdentity), DLL_PROCESS_ATTACH, nullptr); }
  ~SharedLibraryLifetime() { DllMain(reinterpret_cast<HINSTANCE>(&moduleIdentity), DLL_PROCESS_DETACH, nullptr); }
};

SharedLibraryLifetime lifetime;

}  // namespace
#endif

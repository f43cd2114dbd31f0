// The module's entry point. Windows calls it when the DLL is attached and
// detached; on Linux the shared library's load and unload call it, and tests
// may call it again after they changed the machine.
#pragma once

#include "platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

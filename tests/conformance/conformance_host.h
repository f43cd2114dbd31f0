// What the conformance program needs from the system it runs on, beyond
// DirectDraw and Direct3D: a window to cooperate with. One implementation
// per build: the software platform's test windows, or a real Win32 window.
#pragma once

#include "platform/platform.h"

namespace conformance {

// Prepares the system; answers false when it cannot run the cases.
bool StartHost();
// A window with a client area of the given size.
HWND OpenHostWindow(int clientWidth, int clientHeight);
void CloseHostWindow(HWND window);
// Objects of the platform still alive after a case; -1 when unknown.
int LiveObjects();
// "software platform" or "Windows API".
const char* HostName();

}  // namespace conformance

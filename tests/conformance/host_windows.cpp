// The conformance program on Windows (or Wine): a plain shown window.
#include "tests/conformance/conformance_host.h"

namespace conformance {

bool StartHost() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "conformance_window";
  return RegisterClassA(&windowClass) != 0;
}

HWND OpenHostWindow(int clientWidth, int clientHeight) {
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA("conformance_window", "conformance", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  return window;
}

void CloseHostWindow(HWND window) { DestroyWindow(window); }

int LiveObjects() { return -1; }

const char* HostName() { return "Windows API"; }

}  // namespace conformance

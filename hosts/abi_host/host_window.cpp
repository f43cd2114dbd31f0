/*
 * Makes, measures, resizes and destroys a top-level window with plain Win32 calls, and reads the
 * desktop's mode from the system metrics and the screen's device context. Creation registers the
 * window class on demand and destruction unregisters it; one file-wide flag carries that state
 * between them. Once the window has been created, destroyed or resized, the thread's queue is
 * drained, so the messages this caused are handled before the caller goes on.
 */
#include "host_window.h"

#include "win32_imports.h"

namespace {

constexpr const char kClassName[] = "gfx_abi_host_window";

// Every message goes to the default handling: the host draws nothing
// itself, the library presents into the window.
LRESULT __stdcall window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Set by a successful registration and cleared by destroy_host_window, so a window made after that
// registers the class anew.
bool g_classRegistered = false;

bool register_class() {
  if (g_classRegistered) return true;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = window_procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClassName;
  g_classRegistered = RegisterClassA(&windowClass) != 0;
  return g_classRegistered;
}

}  // namespace

HWND create_host_window(int32 clientWidth, int32 clientHeight) {
  if (!register_class()) return nullptr;
  // AdjustWindowRect grows the rectangle outwards, so left and top turn negative and the outer
  // size is a difference. With 8-pixel borders and a 31-pixel top, 640x480 becomes
  // (-8,-31)-(648,488), a window of 656x519.
  RECT frame{0, 0, clientWidth, clientHeight};
  if (!AdjustWindowRect(&frame, kOverlappedWindowStyle, 0)) return nullptr;
  HWND window =
      CreateWindowExA(0, kClassName, "gfxd3d7 ABI host", kOverlappedWindowStyle, 32, 32, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, kShowWindow);
  UpdateWindow(window);
  pump_messages();
  return window;
}

bool destroy_host_window(HWND window) {
  const bool destroyed = DestroyWindow(window) != 0;
  pump_messages();
  // The class can go only once no window uses it, hence after DestroyWindow.
  if (g_classRegistered) UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
  g_classRegistered = false;
  return destroyed;
}

bool resize_client_area(HWND window, int32 clientWidth, int32 clientHeight) {
  RECT frame{0, 0, clientWidth, clientHeight};
  if (!AdjustWindowRect(&frame, kOverlappedWindowStyle, 0)) return false;
  const bool moved =
      SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, kResizeOnly) != 0;
  pump_messages();
  return moved;
}

RECT client_area_on_screen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT leftTop{client.left, client.top};
  POINT rightBottom{client.right, client.bottom};
  ClientToScreen(window, &leftTop);
  ClientToScreen(window, &rightBottom);
  return RECT{leftTop.x, leftTop.y, rightBottom.x, rightBottom.y};
}

void pump_messages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, kPeekRemove)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

DesktopMode current_desktop_mode() {
  DesktopMode mode{static_cast<uint32>(GetSystemMetrics(kScreenWidthMetric)),
                   static_cast<uint32>(GetSystemMetrics(kScreenHeightMetric)), 0};
  // A null window asks for the whole screen's context. Without one the depth stays 0.
  HDC screen = GetDC(nullptr);
  if (screen != nullptr) {
    mode.bitsPerPixel = static_cast<uint32>(GetDeviceCaps(screen, kBitsPerPixelCap));
    ReleaseDC(nullptr, screen);
  }
  return mode;
}

// The demo on Windows: gfxd3d7.dll loaded at run time and its four exports
// looked up by name (demo and DLL share GCC's C++ ABI, so the device is used
// through device/gfx_device.h as it is), a real window of the asked client
// size, QueryPerformanceCounter for the clock; the rest is the shared run
// (demo_run.h).
#include <windows.h>

#include <cstdio>

#include "hosts/demo/demo_run.h"

namespace {

constexpr const char* kModuleName = "gfxd3d7.dll";
constexpr const char* kWindowClass = "gfx_demo";
// A window that keeps its size: no sizing border, no maximize box; one
// without a frame when the framed one would not fit on the screen (the
// system would shrink it).
constexpr DWORD kFramedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFramelessStyle = WS_POPUP;

template <typename Function>
bool Bind(HMODULE module, const char* name, Function& function) {
  // Through the generic function pointer type, which GCC lets convert to any other.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  if (function == nullptr) std::printf("%s exports no %s\n", kModuleName, name);
  return function != nullptr;
}

bool BindModule(HMODULE module, DemoModule& exports) {
  bool bound = Bind(module, "CrearDevice", exports.crearDevice);
  bound = Bind(module, "DestruirDevice", exports.destruirDevice) && bound;
  bound = Bind(module, "NumeroDispositivos", exports.numeroDispositivos) && bound;
  return Bind(module, "DescripcionDispositivo", exports.descripcionDispositivo) && bound;
}

HWND CreateDemoWindow(int clientWidth, int clientHeight) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;  // the demo answers no message itself
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassA(&windowClass) == 0) return nullptr;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRect(&frame, kFramedStyle, FALSE);
  const bool fits = frame.right - frame.left <= GetSystemMetrics(SM_CXSCREEN) &&
                    frame.bottom - frame.top <= GetSystemMetrics(SM_CYSCREEN);
  if (!fits) frame = RECT{0, 0, clientWidth, clientHeight};
  HWND window = CreateWindowA(kWindowClass, "gfx_demo", (fits ? kFramedStyle : kFramelessStyle) | WS_VISIBLE, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
  if (window == nullptr) return nullptr;
  UpdateWindow(window);
  RECT client{};
  GetClientRect(window, &client);
  if (client.right != clientWidth || client.bottom != clientHeight) {
    std::printf("the window's client area is %ldx%ld, not %dx%d\n", client.right, client.bottom, clientWidth,
                clientHeight);
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

double CounterSeconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  DemoOptions options;
  int status = 0;
  if (!ReadCommandLine(argc, argv, options, status)) return status;
  if (options.renderThreads != 0) std::printf("--threads is the software platform's: Wine's Direct3D picks its own\n");

  HMODULE library = LoadLibraryA(kModuleName);
  if (library == nullptr) {
    std::printf("cannot load %s (error %lu)\n", kModuleName, GetLastError());
    return 1;
  }
  DemoModule module;
  DemoHost host;
  host.seconds = CounterSeconds;
  host.betweenFrames = DispatchWaitingMessages;
  status = 1;
  if (BindModule(library, module) && (host.window = CreateDemoWindow(options.width, options.height)) != nullptr) {
    DispatchWaitingMessages();
    status = RunDemo(module, host, options);
    DestroyWindow(host.window);
  }
  FreeLibrary(library);
  return status;
}

// gfx_replay on Windows and Wine: gfxd3d7.dll loaded from beside the
// program and its four exports looked up by name (program and DLL share
// GCC's C++ ABI, so the device is used through device/gfx_device.h), real
// windows of the recorded client sizes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "hosts/replay/replay_run.h"

namespace {

constexpr const char* kModuleName = "gfxd3d7.dll";
constexpr const char* kWindowClass = "gfx_replay";
// A window that keeps its size: no sizing border, no maximize box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

template <typename Function>
bool Bind(HMODULE module, const char* name, Function& function) {
  // Through the generic function pointer type, which GCC lets convert to any other.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  if (function == nullptr) std::printf("%s exports no %s\n", kModuleName, name);
  return function != nullptr;
}

bool BindModule(HMODULE module, replay::ReplayModule& exports) {
  bool bound = Bind(module, "CrearDevice", exports.crearDevice);
  bound = Bind(module, "DestruirDevice", exports.destruirDevice) && bound;
  bound = Bind(module, "NumeroDispositivos", exports.numeroDispositivos) && bound;
  return Bind(module, "DescripcionDispositivo", exports.descripcionDispositivo) && bound;
}

RECT FrameFor(int clientWidth, int clientHeight) {
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRect(&frame, kStyle, FALSE);
  return frame;
}

HWND CreateReplayWindow(int clientWidth, int clientHeight) {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  if (!registered) return nullptr;
  const RECT frame = FrameFor(clientWidth, clientHeight);
  HWND window = CreateWindowA(kWindowClass, "gfx_replay", kStyle | WS_VISIBLE, 0, 0, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window != nullptr) UpdateWindow(window);
  return window;
}

void ResizeReplayWindow(HWND window, int clientWidth, int clientHeight) {
  const RECT frame = FrameFor(clientWidth, clientHeight);
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  replay::CommandLine line;
  int status = 0;
  if (!replay::ReadReplayCommandLine(argc, argv, line, status)) return status;
  if (line.threads != 0) std::printf("--threads is the software platform's: Direct3D picks its own\n");
  // A replay is not captured again.
  _putenv("GFXD3D7_CAPTURE=");
  SetEnvironmentVariableA("GFXD3D7_CAPTURE", nullptr);

  HMODULE library = LoadLibraryA(kModuleName);
  if (library == nullptr) {
    std::printf("cannot load %s (error %lu)\n", kModuleName, GetLastError());
    return 1;
  }
  replay::ReplayModule module;
  status = 1;
  if (BindModule(library, module)) {
    replay::ReplayHost host;
    host.createWindow = CreateReplayWindow;
    host.resizeWindow = ResizeReplayWindow;
    host.destroyWindow = [](HWND window) { DestroyWindow(window); };
    host.betweenFrames = DispatchWaitingMessages;
    status = replay::RunReplay(line, module, host);
  }
  FreeLibrary(library);
  return status;
}

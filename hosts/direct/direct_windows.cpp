// The demo scene on Windows with DirectDraw and Direct3D called directly
// (direct_scene.h), beside gfx_demo.exe, which draws it through gfxd3d7.dll:
// the same window, options, frame loop, capture of the last frame and
// frames-per-second line, so the two programs' figures compare.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/demo/demo_options.h"
#include "hosts/demo/png_writer.h"
#include "hosts/direct/direct_scene.h"

namespace {

// Runs a fixed number of frames of the scene in one window and reports how fast they went. main
// turns the command line into options, makes the window, starts a DirectScene on it and hands both
// scene and options to the frame loop. The loop draws, captures the final frame, presents, then
// prints the rate and writes the PNG. The exit status is 0 for success or help, 1 when the window,
// start-up or run fails, and 2 for options it refuses.
constexpr const char* kProgram = "gfx_direct_demo";
constexpr DWORD kFramedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFramelessStyle = WS_POPUP;

// The demo's window: framed when the frame fits on the screen, else bare.
HWND CreateSceneWindow(int clientWidth, int clientHeight) {
  WNDCLASSA windowClass{};
  // The default procedure posts no quit message, so the message queue never ends the frame loop;
  // the frame count or a failed Draw does.
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  windowClass.lpszClassName = kProgram;
  if (RegisterClassA(&windowClass) == 0) return nullptr;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRect(&frame, kFramedStyle, FALSE);
  // The frame adds to the client size, so a 1024x768 client on a 1024x768 screen does not fit and
  // gets the bare popup, whose window size equals its client size.
  const bool fits = frame.right - frame.left <= GetSystemMetrics(SM_CXSCREEN) &&
                    frame.bottom - frame.top <= GetSystemMetrics(SM_CYSCREEN);
  if (!fits) frame = RECT{0, 0, clientWidth, clientHeight};
  HWND window = CreateWindowA(kProgram, kProgram, (fits ? kFramedStyle : kFramelessStyle) | WS_VISIBLE, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
  if (window == nullptr) return nullptr;
  UpdateWindow(window);
  RECT client{};
  GetClientRect(window, &client);
  // AdjustWindowRect only predicts the frame, so the real client area is checked. Its left and top
  // are always 0, which makes right and bottom its width and height.
  if (client.right != clientWidth || client.bottom != clientHeight) {
    std::printf("the window's client area is %ldx%ld, not %dx%d\n", client.right, client.bottom, clientWidth,
                clientHeight);
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

// Empties the queue without waiting, so an idle window does not hold up the next frame.
void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The counter's starting point is arbitrary; only the difference between two calls means anything.
double CounterSeconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool RunFrames(DirectScene& scene, const DemoOptions& options) {
  DirectFrameCapture last;
  int presented = 0;
  const double begin = CounterSeconds();
  for (int frame = 0; frame < options.frames; ++frame) {
    DispatchWaitingMessages();
    if (!scene.Draw(frame)) {
      std::printf("frame %d failed\n", frame);
      return false;
    }
    // Taken between Draw and Present, while the back buffer holds the finished frame; with 3
    // frames this is frame 2. Its cost falls inside the timed span.
    if (frame + 1 == options.frames) scene.Capture(last);
    // A failed present does not stop the run but lowers the rate: 90 presented in 2 s gives 45.0,
    // however many were drawn.
    if (scene.Present()) ++presented;
  }
  const double seconds = CounterSeconds() - begin;
  std::printf("frames presented: %d of %d in %.3f s: %.1f frames per second\n", presented, options.frames, seconds,
              seconds > 0 ? presented / seconds : 0.0);
  std::printf("platform calls in the last frame: %d\n", scene.CallsLastFrame());
  if (!WritePng(options.output, last.width, last.height, last.pixels)) {
    std::printf("cannot write %s\n", options.output.c_str());
    return false;
  }
  std::printf("wrote the last presented frame (%dx%d) to %s\n", last.width, last.height, options.output.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(), DemoUsage(kProgram).c_str());
    return 2;
  }
  const DemoOptions& options = *parsed.options;
  if (options.help) {
    std::printf("%s", DemoUsage(kProgram).c_str());
    return 0;
  }
  // The palette quad is never drawn: Wine offers no palette texture format.
  if (options.bitsPerPixel != 32 || options.everyFrame) {
    std::printf("%s draws at 32 bits in a window and writes the last frame only\n", kProgram);
    return 2;
  }
  HWND window = CreateSceneWindow(options.width, options.height);
  if (window == nullptr) return 1;
  DispatchWaitingMessages();
  int status = 1;
  {
    DirectScene scene;
    std::string reason;
    const int heavyDraws = options.scene == DemoOptions::Scene::Heavy ? options.draws : 0;
    const bool started = scene.Start(window, options.width, options.height, reason, heavyDraws);
    std::printf("start-up at %dx%dx32 in a window, 3D device %s: %s%s\n", options.width, options.height,
                scene.DeviceName(), started ? "started" : "failed: ", started ? "" : reason.c_str());
    std::fflush(stdout);
    if (started && RunFrames(scene, options)) status = 0;
  }
  DestroyWindow(window);
  return status;
}

// Test windows: a client size and a screen origin, which is all that
// GetClientRect and ClientToScreen need.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/soft/control.h"
#include "platform/soft/core/call.h"
#include "platform/soft/core/test_windows.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

// Where the system parks minimized windows.
constexpr LONG kMinimizedOrigin = -32000;

struct WindowState {
  std::map<HWND, TestWindow> windows;
  int nextId = 1;
};

WindowState& State() {
  static WindowState& state = *new WindowState;
  return state;
}

// Handles are tokens, never dereferenced; distinct from any address the
// platform hands out.
// The system adds screen coordinates in 32 bits and lets them wrap around;
// adding as unsigned and converting back does the same without overflow.
LONG AddWrapping(LONG a, LONG b) {
  return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

HWND HandleFor(int id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + 0x10 * id)); }

TestWindow& WindowOrAbort(HWND window, const char* function) {
  auto& windows = State().windows;
  auto it = windows.find(window);
  if (it == windows.end()) {
    std::fprintf(stderr, "soft platform: %s given a handle that is not a live test window\n", function);
    std::abort();
  }
  return it->second;
}

}  // namespace

const TestWindow* FindTestWindow(HWND window) {
  const auto& windows = State().windows;
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : &it->second;
}

HWND CreateTestWindow(int clientWidth, int clientHeight, int screenX, int screenY) {
  WindowState& state = State();
  // Numbers start from 1 again once every window is gone, so that each test
  // sees the same handles.
  if (state.windows.empty()) state.nextId = 1;
  int id = state.nextId++;
  HWND handle = HandleFor(id);
  state.windows[handle] = TestWindow{id, clientWidth, clientHeight, screenX, screenY, false};
  return handle;
}

void ResizeTestWindow(HWND window, int clientWidth, int clientHeight) {
  TestWindow& found = WindowOrAbort(window, "ResizeTestWindow");
  found.clientWidth = clientWidth;
  found.clientHeight = clientHeight;
  found.minimized = false;
}

void MinimizeTestWindow(HWND window) { WindowOrAbort(window, "MinimizeTestWindow").minimized = true; }

void DestroyTestWindow(HWND window) {
  WindowOrAbort(window, "DestroyTestWindow");
  State().windows.erase(window);
}

}  // namespace soft

extern "C" {

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  soft::Call call("GetClientRect", soft::Answer::Bool);
  call.Arg("window", [&] { return soft::WindowText(window); });
  SOFT_RETURN_IF_FAULTED(call);
  const soft::TestWindow* found = soft::FindTestWindow(window);
  if (found == nullptr || rect == nullptr) return call.ReturnBool(FALSE);
  *rect = found->minimized ? RECT{0, 0, 0, 0} : RECT{0, 0, found->clientWidth, found->clientHeight};
  call.Arg("rect", [&] { return soft::RectText(rect); });
  return call.ReturnBool(TRUE);
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  soft::Call call("ClientToScreen", soft::Answer::Bool);
  call.Arg("window", [&] { return soft::WindowText(window); });
  SOFT_RETURN_IF_FAULTED(call);
  const soft::TestWindow* found = soft::FindTestWindow(window);
  if (found == nullptr || point == nullptr) return call.ReturnBool(FALSE);
  POINT given = *point;
  LONG originX = found->minimized ? soft::kMinimizedOrigin : found->screenX;
  LONG originY = found->minimized ? soft::kMinimizedOrigin : found->screenY;
  *point = POINT{soft::AddWrapping(given.x, originX), soft::AddWrapping(given.y, originY)};
  call.Arg("point", [&] { return soft::PointText(given) + "->" + soft::PointText(*point); });
  return call.ReturnBool(TRUE);
}

}  // extern "C"

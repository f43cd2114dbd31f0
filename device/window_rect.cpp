/*
 * Moves a window's client rectangle to screen coordinates and does the rectangle arithmetic for
 * it: area test, sizes and clipping.
 */
#include "device/window_rect.h"

#include <algorithm>
#include <cstdint>

bool ClientRectToScreen(HWND window, const RECT& client, RECT& screen) {
  POINT leftTop{client.left, client.top};
  POINT rightBottom{client.right, client.bottom};
  if (!ClientToScreen(window, &leftTop) || !ClientToScreen(window, &rightBottom)) return false;
  screen = RECT{leftTop.x, leftTop.y, rightBottom.x, rightBottom.y};
  return true;
}

bool WindowClientRectOnScreen(HWND window, RECT& screen) {
  RECT client{};
  return GetClientRect(window, &client) && ClientRectToScreen(window, client, screen);
}

// In 64 bits: the corners of a rectangle may lie anywhere in 32 bits.
bool HasArea(const RECT& rect) {
  return int64_t{rect.right} - rect.left > 0 && int64_t{rect.bottom} - rect.top > 0;
}

// Call HasArea first: the cast turns a width of -1 into 4294967295.
DWORD WidthOf(const RECT& rect) { return static_cast<DWORD>(int64_t{rect.right} - rect.left); }
DWORD HeightOf(const RECT& rect) { return static_cast<DWORD>(int64_t{rect.bottom} - rect.top); }

bool ClipRect(const RECT& rect, const RECT& bounds, RECT& clipped) {
  // Built apart from clipped, which stays unchanged on false. 0..100 against 50..200 gives
  // 50..100; edges that only touch give width 0, so false.
  const RECT inside{std::max(rect.left, bounds.left), std::max(rect.top, bounds.top),
                    std::min(rect.right, bounds.right), std::min(rect.bottom, bounds.bottom)};
  if (!HasArea(inside)) return false;
  clipped = inside;
  return true;
}

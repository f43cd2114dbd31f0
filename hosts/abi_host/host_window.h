// The engine's window: a real top-level window of the host process, its
// message queue, and the desktop's display mode as GDI reports it.
#pragma once

#include "engine_types.h"

struct DesktopMode {
  uint32 width;
  uint32 height;
  uint32 bitsPerPixel;
};

// Registers the window class on first use; answers null when the window
// could not be made. The window is shown and its first messages handled.
HWND create_host_window(int32 clientWidth, int32 clientHeight);
// Answers whether the window was destroyed.
bool destroy_host_window(HWND window);
// Gives the window a client area of the size, where it is; answers whether
// the window took the new size.
bool resize_client_area(HWND window, int32 clientWidth, int32 clientHeight);
// The window's client area in screen coordinates.
RECT client_area_on_screen(HWND window);
// Dispatches every message waiting in the thread's queue.
void pump_messages();
DesktopMode current_desktop_mode();

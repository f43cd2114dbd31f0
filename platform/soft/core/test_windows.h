// The windows tests create, as the platform's own calls see them.
#pragma once

#include "platform/platform.h"

namespace soft {

struct TestWindow {
  int id = 0;
  LONG clientWidth = 0;
  LONG clientHeight = 0;
  LONG screenX = 0;  // screen position of the client area's top-left corner
  LONG screenY = 0;
  bool minimized = false;
};

// The window behind a handle, or null when the handle is not a live window.
const TestWindow* FindTestWindow(HWND window);

}  // namespace soft

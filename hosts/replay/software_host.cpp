#include "hosts/replay/software_host.h"

#include "platform/soft/control.h"

namespace replay {

ReplayHost SoftwarePlatformHost() {
  ReplayHost host;
  host.createWindow = [](int width, int height) { return soft::CreateTestWindow(width, height, 100, 100); };
  host.resizeWindow = [](HWND window, int width, int height) { soft::ResizeTestWindow(window, width, height); };
  host.destroyWindow = [](HWND window) { soft::DestroyTestWindow(window); };
  host.loseSurfaces = [] { soft::LoseAllSurfaces(); };
  return host;
}

}  // namespace replay

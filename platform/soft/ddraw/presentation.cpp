// The screen of each adapter and what tests read of it: the memory the
// display shows in its current mode (the front buffer of a primary surface
// while one exists), the pixels of a window's area, mode changes and the
// loss of surfaces they bring.
#include <algorithm>

#include "platform/soft/control.h"
#include "platform/soft/core/machine_state.h"
#include "platform/soft/core/test_windows.h"
#include "platform/soft/ddraw/palette.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/ddraw/surface.h"

namespace soft {
namespace {

// Screens are made in the mode's own pitch.
LONG ScreenPitch(const DDSURFACEDESC2& mode) {
  if (mode.lPitch > 0) return mode.lPitch;
  return static_cast<LONG>(mode.dwWidth * BytesPerPixel(mode.ddpfPixelFormat));
}

// The palette a palette-indexed screen is shown through: that of a primary
// surface of the adapter, if one has a palette.
const Palette* ScreenPalette(int adapterIndex) {
  for (const Surface* surface : Surface::LiveSurfaces())
    if (surface->IsPrimary() && surface->adapterIndex() == adapterIndex && surface->palette() != nullptr)
      return surface->palette();
  return nullptr;
}

// Windows are on the primary display unless a DirectDraw object holds
// another adapter in exclusive mode with that window.
int AdapterShowing(HWND window) {
  for (std::size_t i = 0; i < CurrentMachine().adapters.size(); ++i) {
    const AdapterRuntime& runtime = RuntimeOf(static_cast<int>(i));
    if (runtime.exclusive && runtime.cooperativeWindow == window) return static_cast<int>(i);
  }
  return std::max(FindAdapter(nullptr), 0);
}

}  // namespace

const std::shared_ptr<PixelMemory>& ScreenOf(int index) {
  AdapterRuntime& runtime = RuntimeOf(index);
  const DDSURFACEDESC2& mode = runtime.displayMode;
  const LONG pitch = ScreenPitch(mode);
  if (!runtime.screen || runtime.screen->width != mode.dwWidth || runtime.screen->height != mode.dwHeight ||
      runtime.screen->pitch != pitch)
    runtime.screen = std::make_shared<PixelMemory>(
        mode.dwWidth, mode.dwHeight, pitch,
        std::vector<BYTE>(static_cast<std::size_t>(pitch) * mode.dwHeight, 0));
  return runtime.screen;
}

void ChangeDisplayMode(int index, const DDSURFACEDESC2& mode) {
  AdapterRuntime& runtime = RuntimeOf(index);
  const DDSURFACEDESC2 before = runtime.displayMode;
  runtime.displayMode = mode;
  if (before.dwWidth == mode.dwWidth && before.dwHeight == mode.dwHeight &&
      SameFormat(before.ddpfPixelFormat, mode.ddpfPixelFormat))
    return;
  runtime.screen.reset();
  for (Surface* surface : Surface::LiveSurfaces())
    if (surface->adapterIndex() == index) surface->Lose();
}

DWORD FreeVideoMemory(int index, bool texturePool) {
  const VideoMemory& memory = Adapter(index).memory;
  const DWORD free = texturePool ? memory.textureFree : memory.localFree;
  const AdapterRuntime& runtime = RuntimeOf(index);
  const DWORD used = texturePool ? runtime.textureMemoryUsed : runtime.localMemoryUsed;
  return free > used ? free - used : 0;
}

Frame ReadWindowFrame(HWND window) {
  Frame frame;
  const TestWindow* found = FindTestWindow(window);
  if (found == nullptr || found->minimized) return frame;
  const int adapterIndex = AdapterShowing(window);
  const AdapterRuntime& runtime = RuntimeOf(adapterIndex);
  const std::shared_ptr<PixelMemory>& screen = ScreenOf(adapterIndex);
  const DDPIXELFORMAT& format = runtime.displayMode.ddpfPixelFormat;
  const DWORD bytes = BytesPerPixel(format);
  const Palette* palette = IsPaletteIndexed(format) ? ScreenPalette(adapterIndex) : nullptr;

  RECT area{found->screenX, found->screenY, found->screenX + found->clientWidth,
            found->screenY + found->clientHeight};
  if (runtime.exclusive && runtime.cooperativeWindow == window)
    area = RECT{0, 0, static_cast<LONG>(screen->width), static_cast<LONG>(screen->height)};
  frame.width = area.right - area.left;
  frame.height = area.bottom - area.top;
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  for (LONG y = area.top; y < area.bottom; ++y) {
    if (y < 0 || y >= static_cast<LONG>(screen->height)) continue;
    for (LONG x = area.left; x < area.right; ++x) {
      if (x < 0 || x >= static_cast<LONG>(screen->width)) continue;
      const BYTE* address = screen->bytes.data() + static_cast<std::ptrdiff_t>(y) * screen->pitch +
                            static_cast<std::ptrdiff_t>(x) * bytes;
      const uint32_t pixel = ReadPixel(address, bytes);
      uint32_t colour = UnpackColor(format, pixel);
      if (IsPaletteIndexed(format))
        colour = palette != nullptr ? palette->ColorOf(static_cast<BYTE>(pixel)) : 0;
      frame.pixels[static_cast<std::size_t>(y - area.top) * frame.width + (x - area.left)] =
          colour & 0x00FFFFFF;
    }
  }
  return frame;
}

void LoseAllSurfaces() {
  for (Surface* surface : Surface::LiveSurfaces()) surface->Lose();
}

}  // namespace soft

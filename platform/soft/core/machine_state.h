// The machine as the platform's objects see it: adapters by DirectDraw GUID,
// and what changes while it runs.
#pragma once

#include <memory>

#include "platform/soft/control.h"

namespace soft {

class DirectDraw;
struct PixelMemory;

// What changes on an adapter while the machine runs. Reset by SetMachine.
struct AdapterRuntime {
  DDSURFACEDESC2 displayMode{};      // the current display mode
  bool exclusive = false;            // a DirectDraw object holds exclusive full screen
  HWND cooperativeWindow = nullptr;  // the window of the exclusive holder
  DirectDraw* exclusiveOwner = nullptr;
  // What the display shows, in the current display mode: the memory of the
  // front buffer of the primary surface while one exists. Made on first use.
  std::shared_ptr<PixelMemory> screen = nullptr;
  // Bytes that live video-memory surfaces take from the free amounts of the
  // adapter's VideoMemory: textures from the texture pool, every other
  // surface from local video memory.
  DWORD localMemoryUsed = 0;
  DWORD textureMemoryUsed = 0;
};

// The index of the adapter a DirectDraw GUID names: null names the primary
// adapter. -1 when there is no such adapter.
int FindAdapter(const GUID* guid);
const AdapterSpec& Adapter(int index);
AdapterRuntime& RuntimeOf(int index);

// The adapter's screen memory, made in the current display mode when there
// is none or the mode changed since.
const std::shared_ptr<PixelMemory>& ScreenOf(int index);
// Makes a mode the adapter's display mode. A change of size or format
// loses every video-memory surface of the adapter and blanks the screen.
void ChangeDisplayMode(int index, const DDSURFACEDESC2& mode);
// Free video memory of the pool a surface with these caps draws from.
DWORD FreeVideoMemory(int index, bool texturePool);

}  // namespace soft

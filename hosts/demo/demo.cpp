// An engine host on the software platform's default machine: loads the
// module, lists what it found, starts a device in a window, renders and
// presents frames, and writes what the window shows to a PNG.
#include <cstdio>
#include <string>

#include "device/gfx_device.h"
#include "hosts/demo/png_writer.h"
#include "module/adapter_table.h"
#include "module/exports.h"
#include "platform/soft/control.h"

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kFrames = 3;

std::string GuidText(const GUID& guid) {
  if (guid == IID_IDirect3DTnLHalDevice) return "T&L HAL";
  if (guid == IID_IDirect3DHALDevice) return "HAL";
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X}", static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3);
  return text;
}

void PrintModes(const char* title, const DisplayModeList* modes) {
  std::printf("  %s: %d modes\n", title, modes->count);
  for (int32_t i = 0; i < modes->count; ++i) {
    const DisplayMode& mode = modes->entries[i];
    std::printf("    %4u x %4u x %2u  masks R %08X G %08X B %08X A %08X\n", mode.width, mode.height,
                mode.bitsPerPixel, mode.redMask, mode.greenMask, mode.blueMask, mode.alphaMask);
  }
}

void PrintAdapters() {
  const int32_t count = NumeroDispositivos();
  std::printf("%d adapter(s)\n", count);
  for (int32_t index = 0; index < count; ++index) {
    const AdapterRecord& adapter = AdapterTable[index];
    std::printf("adapter %d: %s%s\n", index, DescripcionDispositivo(index), adapter.isPrimary ? " (primary)" : "");
    for (int32_t d = 0; d < adapter.devices.count; ++d) {
      const DeviceRecord& device = adapter.devices[d];
      std::printf("  3D device %d: %s, %s, texture memory %u bytes, %d modes\n", d,
                  device.description ? device.description : "(no description)",
                  GuidText(device.deviceGuid).c_str(), device.textureMemory, device.modes.count);
    }
  }
}

int Run(const std::string& pngPath) {
  PrintAdapters();
  if (NumeroDispositivos() == 0) return 1;

  CGFXDevice* device = CrearDevice(0);
  if (device == nullptr) return 1;
  std::printf("device for adapter 0\n");
  PrintModes("adapter display modes", device->GetDisplayModes());
  PrintModes("3D device display modes", device->GetDeviceDisplayModes());

  HWND window = soft::CreateTestWindow(kWindowWidth, kWindowHeight, 100, 100);
  device->Configure(true, 2, false, window);
  device->SetWindow(window);
  DisplayMode mode{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, kWindowWidth, kWindowHeight, 0};
  const bool started = device->StartDevice(&mode);
  std::printf("start-up in a %dx%d window: %s\n", kWindowWidth, kWindowHeight, started ? "started" : "failed");

  int presented = 0;
  for (int frame = 0; started && frame < kFrames; ++frame) {
    const bool drawn = device->BeginFrame() && device->ClearFrame() && device->EndFrame();
    if (drawn && device->Present()) ++presented;
  }
  std::printf("frames presented: %d of %d\n", started ? presented : 0, kFrames);

  const soft::Frame shown = soft::ReadWindowFrame(window);
  const bool written = WritePng(pngPath, shown.width, shown.height, shown.pixels);
  if (written) std::printf("wrote the presented window (%dx%d) to %s\n", shown.width, shown.height, pngPath.c_str());

  device->Shutdown();
  DestruirDevice(&device);
  soft::DestroyTestWindow(window);
  return started && presented == kFrames && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc > 1 ? argv[1] : "demo.png"); }

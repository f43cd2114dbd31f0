// The demo on the software platform's default machine: loads the module,
// lists what it found, starts a device in a window, draws the demo scene
// through the device for a number of frames, presents each, and writes the
// last presented frame (and, when asked, every frame) to PNG files.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "device/gfx_device.h"
#include "hosts/demo/demo_options.h"
#include "hosts/demo/demo_scene.h"
#include "hosts/demo/png_writer.h"
#include "module/adapter_table.h"
#include "module/exports.h"
#include "platform/soft/control.h"

namespace {

// Drives one demo run from the command line to the exit code: main parses the options, and Run
// does the rest and returns 0 on success or 1 on failure, while a bad command line gives 2. A
// single status variable in Run carries any failure forward, so a failed start or scene skips the
// frame loop and the final write but still reaches the teardown. The scene borrows the device, so
// it lives in an inner block that ends before the device is shut down. The window is destroyed
// last, after the device that draws into it.
std::string GuidText(const GUID& guid) {
  if (guid == IID_IDirect3DTnLHalDevice) return "T&L HAL";
  if (guid == IID_IDirect3DHALDevice) return "HAL";
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X}", static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3);
  return text;
}

// The same index addresses both the exported description function and AdapterTable, so the two
// must list adapters in the same order.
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

// Keeps the directory of the output path and replaces its file name: output/demo.png and frame 7
// give output/frame_0007.png. Four digits are a minimum, so frame 12345 simply gets a longer name.
std::string FramePath(const std::string& output, int frame) {
  const std::filesystem::path path(output);
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", frame);
  return (path.parent_path() / name).string();
}

// A bare file name has an empty parent, for which no directory is made. The error_code overload
// keeps create_directories from throwing; its error is not examined, and the result is that of
// WritePng alone.
bool Write(const std::string& path, const CapturedFrame& frame) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  return WritePng(path, frame.width, frame.height, frame.pixels);
}

int Run(const DemoOptions& options) {
  PrintAdapters();
  if (NumeroDispositivos() == 0) return 1;
  CGFXDevice* device = CrearDevice(0);
  if (device == nullptr) return 1;

  HWND window = soft::CreateTestWindow(options.width, options.height, 100, 100);
  device->Configure(true, 2, false, window);
  device->SetWindow(window);
  const DisplayMode mode{static_cast<uint32_t>(options.bitsPerPixel), 0, 0, 0, 0,
                         static_cast<uint32_t>(options.width), static_cast<uint32_t>(options.height), 0};
  // Used only to word the start-up message; the mode above is what carries the depth to the
  // device.
  const bool fullScreenDepth = options.bitsPerPixel != 32;
  bool started = device->StartDevice(&mode);
  std::printf("start-up at %dx%dx%d%s: %s\n", options.width, options.height, options.bitsPerPixel,
              fullScreenDepth ? " (full screen: the desktop is 32 bits)" : " in a window",
              started ? "started" : "failed");

  int status = started ? 0 : 1;
  {
    // Constructed even when the start failed, but Create and the loop are then skipped.
    DemoScene scene(*device);
    std::string reason;
    if (started && !scene.Create(options.width, options.height, reason)) {
      std::printf("the scene could not be made: %s\n", reason.c_str());
      status = 1;
    }
    CapturedFrame last;
    int presented = 0;
    const auto begin = std::chrono::steady_clock::now();
    // A failed Draw sets status, and the loop ends at the next test, after this frame's capture
    // and present steps.
    for (int frame = 0; status == 0 && frame < options.frames; ++frame) {
      if (!scene.Draw(frame)) status = 1;
      const bool lastFrame = frame + 1 == options.frames;
      // The order of the operands matters: Capture must run before everyFrame is tested, so that
      // the final frame lands in last even when no per-frame files are wanted. Results of the
      // per-frame writes do not affect status.
      if ((lastFrame || options.everyFrame) && scene.Capture(last) && options.everyFrame)
        Write(FramePath(options.output, frame), last);
      if (device->Present()) ++presented;
    }
    // The measured time includes captures and per-frame PNG writing, so writing every frame lowers
    // the printed rate. For example, 100 frames in 2 s print as 50.0.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (status == 0) {
      std::printf("frames presented: %d of %d in %.3f s: %.1f frames per second\n", presented, options.frames,
                  seconds, seconds > 0 ? presented / seconds : 0.0);
      if (Write(options.output, last))
        std::printf("wrote the last presented frame (%dx%d) to %s\n", last.width, last.height, options.output.c_str());
      else
        status = 1;
      if (options.everyFrame) std::printf("wrote every frame beside it as frame_NNNN.png\n");
    }
  }
  device->Shutdown();
  DestruirDevice(&device);
  soft::DestroyTestWindow(window);
  return status;
}

}  // namespace

// Help is looked at only after the whole line has parsed, so a wrong option next to --help still
// ends with code 2.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ParsedOptions parsed = ParseDemoOptions(arguments);
  if (!parsed.options) {
    std::fprintf(stderr, "gfx_demo: %s\n%s", parsed.error.c_str(), DemoUsage("gfx_demo").c_str());
    return 2;
  }
  if (parsed.options->help) {
    std::printf("%s", DemoUsage("gfx_demo").c_str());
    return 0;
  }
  return Run(*parsed.options);
}

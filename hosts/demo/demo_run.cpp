#include "hosts/demo/demo_run.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosts/demo/demo_scene.h"
#include "hosts/demo/heavy_scene.h"
#include "hosts/demo/png_writer.h"

namespace {

constexpr const char* kProgram = "gfx_demo";

void PrintAdapters(const DemoModule& module, const DemoHost& host) {
  const int32_t count = module.numeroDispositivos();
  std::printf("%d adapter(s)\n", count);
  for (int32_t index = 0; index < count; ++index) {
    std::printf("adapter %d: %s\n", index, module.descripcionDispositivo(index));
    if (host.describeAdapter != nullptr) host.describeAdapter(index);
  }
}

// Puts the numbered name in the output's directory: "output/demo.png" with frame 7 gives
// "output/frame_0007.png". An output without a directory has an empty parent, so the bare name
// remains.
std::string FramePath(const std::string& output, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", frame);
  return (std::filesystem::path(output).parent_path() / name).string();
}

bool Write(const std::string& path, const CapturedFrame& frame) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // The error code keeps a failed directory creation from throwing; the result reported is
  // WritePng's alone.
  std::error_code error;
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  return WritePng(path, frame.width, frame.height, frame.pixels);
}

// Draws, captures and presents every frame; false when a frame failed.
bool RunFrames(CGFXDevice& device, const DemoHost& host, const DemoOptions& options) {
  std::unique_ptr<FrameScene> made;
  if (options.scene == DemoOptions::Scene::Heavy)
    made = std::make_unique<HeavyScene>(device, options.draws);
  else
    made = std::make_unique<DemoScene>(device, options.paletteTexture);
  FrameScene& scene = *made;
  std::string reason;
  if (!scene.Create(options.width, options.height, reason)) {
    std::printf("the scene could not be made: %s\n", reason.c_str());
    return false;
  }
  const std::string description = scene.Description();
  if (!description.empty()) std::printf("%s\n", description.c_str());
  CapturedFrame last;
  int presented = 0;
  const double begin = host.seconds();
  for (int frame = 0; frame < options.frames; ++frame) {
    if (host.betweenFrames != nullptr) host.betweenFrames();
    if (!scene.Draw(frame)) {
      std::printf("frame %d failed\n", frame);
      return false;
    }
    const bool lastFrame = frame + 1 == options.frames;
    if ((lastFrame || options.everyFrame) && scene.Capture(last) && options.everyFrame)
      Write(FramePath(options.output, frame), last);
    if (device.Present()) ++presented;
  }
  const double seconds = host.seconds() - begin;
  std::printf("frames presented: %d of %d in %.3f s: %.1f frames per second\n", presented, options.frames, seconds,
              seconds > 0 ? presented / seconds : 0.0);
  if (!Write(options.output, last)) {
    std::printf("cannot write %s\n", options.output.c_str());
    return false;
  }
  std::printf("wrote the last presented frame (%dx%d) to %s\n", last.width, last.height, options.output.c_str());
  if (options.everyFrame) std::printf("wrote every frame beside it as frame_NNNN.png\n");
  return true;
}

}  // namespace

bool ReadCommandLine(int argc, char** argv, DemoOptions& options, int& status) {
  // Skips argv[0], the program's own name.
  const ParsedOptions parsed = ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(), DemoUsage(kProgram).c_str());
    status = 2;
    return false;
  }
  if (parsed.options->help) {
    std::printf("%s", DemoUsage(kProgram).c_str());
    status = 0;
    return false;
  }
  options = *parsed.options;
  return true;
}

int RunDemo(const DemoModule& module, const DemoHost& host, const DemoOptions& options) {
  PrintAdapters(module, host);
  if (module.numeroDispositivos() == 0) return 1;
  CGFXDevice* device = module.crearDevice(0);
  if (device == nullptr) return 1;

  device->Configure(true, 2, false, host.window);
  device->SetWindow(host.window);
  const DisplayMode mode{static_cast<uint32_t>(options.bitsPerPixel), 0, 0, 0, 0,
                         static_cast<uint32_t>(options.width), static_cast<uint32_t>(options.height), 0};
  // Serves the message only: a depth other than 32 is reported as full screen.
  const bool fullScreenDepth = options.bitsPerPixel != 32;
  const bool started = device->StartDevice(&mode);
  std::printf("start-up at %dx%dx%d%s: %s\n", options.width, options.height, options.bitsPerPixel,
              fullScreenDepth ? " (full screen: the desktop is 32 bits)" : " in a window",
              started ? "started" : "failed");
  // Pushes the buffered text out before drawing starts, so it is seen even if the process ends
  // abruptly later.
  std::fflush(stdout);
  const bool drawn = started && RunFrames(*device, host, options);
  // RunFrames has returned by now, so its scene has already destroyed its textures, buffer, lights
  // and materials. Shutdown must stay behind that, because the scene's destructor calls the
  // device.
  device->Shutdown();
  module.destruirDevice(&device);
  return drawn ? 0 : 1;
}

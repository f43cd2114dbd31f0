// The cost of capture: a frame of the demo scene at 640x480 (drawn and
// presented on the software platform) with the engine given a recording
// device, beside the same frame with capture off. The capture goes to a
// file in the temporary folder, flushed every frame as it is on a player's
// machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/demo/demo_scene.h"
#include "module/exports.h"
#include "platform/soft/control.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

void DemoFrames(benchmark::State& state, bool capture) {
  const std::string path = (std::filesystem::temp_directory_path() / "capture_bench.gfxcap").string();
  soft::SetRenderThreads(static_cast<unsigned>(state.range(0)));
  if (capture) setenv("GFXD3D7_CAPTURE", path.c_str(), 1);
  HWND window = soft::CreateTestWindow(kWidth, kHeight, 100, 100);
  CGFXDevice* device = CrearDevice(0);
  unsetenv("GFXD3D7_CAPTURE");
  if (device == nullptr) {
    state.SkipWithError("CrearDevice failed");
    return;
  }
  device->Configure(true, 2, false, window);
  device->SetWindow(window);
  const DisplayMode mode{32, 0, 0, 0, 0, kWidth, kHeight, 0};
  if (device->StartDevice(&mode)) {
    DemoScene scene(*device, true);
    std::string reason;
    if (scene.Create(kWidth, kHeight, reason)) {
      int frame = 0;
      for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Draw(frame++));
        benchmark::DoNotOptimize(device->Present());
        soft::ClearTrace();
        soft::ClearDrawRecords();
      }
    } else {
      state.SkipWithError(reason.c_str());
    }
  } else {
    state.SkipWithError("StartDevice failed");
  }
  device->Shutdown();
  DestruirDevice(&device);
  soft::DestroyTestWindow(window);
  std::remove(path.c_str());
  soft::SetRenderThreads(0);
}

void BM_DemoFrame_CaptureOff(benchmark::State& state) { DemoFrames(state, false); }
void BM_DemoFrame_CaptureOn(benchmark::State& state) { DemoFrames(state, true); }
// The argument is the renderer's thread count: 1, and 0 for one per core
// as the demo runs.
BENCHMARK(BM_DemoFrame_CaptureOff)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0);
BENCHMARK(BM_DemoFrame_CaptureOn)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0);

}  // namespace

// The repetitions of the two run interleaved in random order, so that a
// change of the machine's load meets both alike.
int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaving.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

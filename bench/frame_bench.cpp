// The memory floor of a frame: the demo scene at 1600x1200 drawn and
// presented through the render device, beside memcpy of the bytes such a
// frame must touch, measured in the same run. Those bytes are the clears of
// the target and the depth buffer, the target and depth writes of the
// pixels drawn (the renderer's count of pixels shaded) and the present's
// copy of the back buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosts/demo/demo_scene.h"
#include "module/exports.h"
#include "platform/soft/control.h"
#include "platform/soft/render/renderer.h"

namespace {

constexpr int kWidth = 1600, kHeight = 1200;
constexpr uint64_t kBytesPerPixel = 4;  // X8R8G8B8 target, 32-bit depth and stencil

// The demo scene on a device started in a window of the frame's size.
class SceneOnDevice {
 public:
  SceneOnDevice() {
    soft::SetTraceRecording(false);
    window_ = soft::CreateTestWindow(kWidth, kHeight);
    device_ = CrearDevice(0);
    const DisplayMode mode{32, 0, 0, 0, 0, kWidth, kHeight, 0};
    device_->Configure(true, 2, false, window_);
    device_->SetWindow(window_);
    std::string reason;
    if (device_->StartDevice(&mode)) {
      scene_ = std::make_unique<DemoScene>(*device_, true);
      if (!scene_->Create(kWidth, kHeight, reason)) scene_.reset();
    }
  }
  ~SceneOnDevice() {
    scene_.reset();
    device_->Shutdown();
    DestruirDevice(&device_);
    soft::DestroyTestWindow(window_);
    soft::SetTraceRecording(true);
  }
  SceneOnDevice(const SceneOnDevice&) = delete;
  SceneOnDevice& operator=(const SceneOnDevice&) = delete;

  bool ready() const { return scene_ != nullptr; }
  void Frame() {
    scene_->Draw(frame_++);
    device_->Present();
  }

 private:
  HWND window_ = nullptr;
  CGFXDevice* device_ = nullptr;
  std::unique_ptr<DemoScene> scene_;
  int frame_ = 0;
};

// Bytes a frame of the scene touches, from the pixels the renderer shaded
// over a few frames.
uint64_t BytesOfAFrame() {
  static const uint64_t bytes = [] {
    SceneOnDevice scene;
    if (!scene.ready()) return uint64_t{0};
    constexpr int kFrames = 8;
    soft::render::SharedRenderer().ResetStatistics();
    for (int i = 0; i < kFrames; ++i) scene.Frame();
    const uint64_t drawn = soft::render::SharedRenderer().statistics().pixels / kFrames;
    const uint64_t screen = uint64_t{kWidth} * kHeight;
    const uint64_t clears = 2 * screen * kBytesPerPixel;
    const uint64_t writes = 2 * drawn * kBytesPerPixel;
    const uint64_t present = screen * kBytesPerPixel;
    return clears + writes + present;
  }();
  return bytes;
}

void BM_DemoFrame1600x1200(benchmark::State& state) {
  SceneOnDevice scene;
  if (!scene.ready()) {
    state.SkipWithError("the scene could not be made");
    return;
  }
  scene.Frame();
  for (auto _ : state) scene.Frame();
  state.counters["bytes_a_frame"] = static_cast<double>(BytesOfAFrame());
}
BENCHMARK(BM_DemoFrame1600x1200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reference_MemcpyOfAFramesBytes(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(BytesOfAFrame());
  if (bytes == 0) {
    state.SkipWithError("the scene could not be made");
    return;
  }
  std::vector<uint8_t> source(bytes, 0x5A), target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["bytes_a_frame"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Reference_MemcpyOfAFramesBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

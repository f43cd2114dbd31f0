// The device's own cost on the engine's hot paths, each beside its
// reference in the same run: a redundant cached setter against an empty
// virtual call through the same interface, and the upload of a hardware
// vertex buffer against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "device/gfx_device.h"
#include "module/exports.h"
#include "platform/soft/control.h"
#include "resources/vertex_buffer_types.h"

namespace {

// A device started in a 640 x 480 window on the default machine (T&L HAL).
class StartedDevice {
 public:
  StartedDevice() {
    window_ = soft::CreateTestWindow(640, 480);
    device_ = CrearDevice(0);
    const DisplayMode mode{32, 0, 0, 0, 0, 640, 480, 0};
    device_->Configure(true, 2, false, window_);
    device_->SetWindow(window_);
    started_ = device_->StartDevice(&mode);
    soft::ClearTrace();
  }
  ~StartedDevice() {
    device_->Shutdown();
    DestruirDevice(&device_);
    soft::DestroyTestWindow(window_);
    soft::ClearTrace();
  }
  CGFXDevice& operator*() { return *device_; }
  CGFXDevice* operator->() { return device_; }
  bool started() const { return started_; }

 private:
  HWND window_ = nullptr;
  CGFXDevice* device_ = nullptr;
  bool started_ = false;
};

// Platform calls per iteration, from the trace, which is cleared now and
// then so that it does not grow through the run.
class PlatformCallCounter {
 public:
  void Tick(benchmark::State& state) {
    if (++iterations_ % 4096 != 0) return;
    state.PauseTiming();
    calls_ += soft::TraceLines().size();
    soft::ClearTrace();
    state.ResumeTiming();
  }
  void Report(benchmark::State& state) {
    calls_ += soft::TraceLines().size();
    state.counters["platform_calls"] =
        benchmark::Counter(static_cast<double>(calls_), benchmark::Counter::kAvgIterations);
  }

 private:
  uint64_t iterations_ = 0;
  uint64_t calls_ = 0;
};

template <typename Call>
void RunOnStartedDevice(benchmark::State& state, Call call, bool fogOn = false) {
  StartedDevice device;
  if (!device.started()) {
    state.SkipWithError("the device did not start");
    return;
  }
  if (fogOn) device->SetFogEnabled(1);
  call(*device);   // the value is cached from here on
  soft::ClearTrace();
  PlatformCallCounter counter;
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(*device));
    counter.Tick(state);
  }
  counter.Report(state);
}

void BM_Reference_EmptyVirtualCall(benchmark::State& state) {
  RunOnStartedDevice(state, [](CGFXDevice& d) {
    d.IgnoreOptionA(0);
    return 0;
  });
}
BENCHMARK(BM_Reference_EmptyVirtualCall);

void BM_RedundantSetCullMode(benchmark::State& state) {
  RunOnStartedDevice(state, [](CGFXDevice& d) { return d.SetCullMode(2); });
}
BENCHMARK(BM_RedundantSetCullMode);

void BM_RedundantSetAlphaBlendEnabled(benchmark::State& state) {
  RunOnStartedDevice(state, [](CGFXDevice& d) { return d.SetAlphaBlendEnabled(1); });
}
BENCHMARK(BM_RedundantSetAlphaBlendEnabled);

const FogParameters kFog{10.0f, 200.0f, 1.0f, 0.5f, 0.0f};

void BM_RedundantSetFogParameters_FogOff(benchmark::State& state) {
  RunOnStartedDevice(state, [](CGFXDevice& d) { return d.SetFogParameters(&kFog); });
}
BENCHMARK(BM_RedundantSetFogParameters_FogOff);

// With fog on the table mode goes with every call, as the fog code defines.
void BM_RedundantSetFogParameters_FogOn(benchmark::State& state) {
  RunOnStartedDevice(state, [](CGFXDevice& d) { return d.SetFogParameters(&kFog); }, true);
}
BENCHMARK(BM_RedundantSetFogParameters_FogOn);

// The ambient state has no comparison: the colour goes with every call.
void BM_RedundantSetAmbientColor(benchmark::State& state) {
  RunOnStartedDevice(state, [](CGFXDevice& d) { return d.SetAmbientColor(1.0f, 0.5f, 0.0f); });
}
BENCHMARK(BM_RedundantSetAmbientColor);

// Vertices of 28 bytes (position, normal, diffuse); the argument gives the
// buffer's size in bytes.
constexpr uint32_t kUploadFormat = VertexFormat::kPosition | VertexFormat::kNormal | VertexFormat::kDiffuse;

void BM_UnlockVertexBufferUpload(benchmark::State& state) {
  StartedDevice device;
  const auto bytes = static_cast<uint32_t>(state.range(0));
  const VertexBufferDesc desc{0, 0, bytes / 28, nullptr, kUploadFormat};
  VertexBufferRecord* buffer = device.started() ? device->CreateEmptyVertexBuffer(&desc, 0) : nullptr;
  if (buffer == nullptr) {
    state.SkipWithError("no vertex buffer");
    return;
  }
  VertexBufferDesc locked{};
  PlatformCallCounter counter;
  for (auto _ : state) {
    device->LockVertexBuffer(buffer, &locked);
    benchmark::DoNotOptimize(device->UnlockVertexBuffer(buffer));
    counter.Tick(state);
  }
  counter.Report(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (bytes / 28) * 28);
  device->DestroyVertexBuffer(buffer);
}
BENCHMARK(BM_UnlockVertexBufferUpload)->Arg(64 << 10)->Arg(1 << 20);

void BM_Reference_MemcpyOfTheSameBytes(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) / 28 * 28;
  std::vector<uint8_t> source(bytes, 0x5A);
  std::vector<uint8_t> target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_Reference_MemcpyOfTheSameBytes)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

// The device's own cost on the engine's hot paths, each beside its
// reference in the same run: a redundant cached setter against an empty
// virtual call through the same interface, a draw of vertices in memory
// against the same platform call made directly (rasterization off, so only
// the device's own work differs), the upload of a hardware vertex buffer
// against memcpy of the same bytes, and a frame of geometry streamed through
// a write-only lock against the platform calls of a lock that leaves the
// buffer's system copy alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "device/d3d_device.h"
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

// Platform calls per iteration. While the trace is recorded it is cleared
// now and then, so that it does not grow through the run.
class PlatformCallCounter {
 public:
  void Tick(benchmark::State& state) {
    if (!soft::TraceRecording() || ++iterations_ % 4096 != 0) return;
    state.PauseTiming();
    soft::ClearTrace();
    state.ResumeTiming();
  }
  void Report(benchmark::State& state) {
    state.counters["platform_calls"] =
        benchmark::Counter(static_cast<double>(soft::PlatformCallsMade() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  uint64_t iterations_ = 0;
  uint64_t start_ = soft::PlatformCallsMade();
};

// Nothing reads the trace in a benchmark unless it says so: recording is off
// while one runs, as in a host that never reads it.
class TraceRecordingFor {
 public:
  explicit TraceRecordingFor(bool recorded) { soft::SetTraceRecording(recorded); }
  ~TraceRecordingFor() { soft::SetTraceRecording(true); }
  TraceRecordingFor(const TraceRecordingFor&) = delete;
  TraceRecordingFor& operator=(const TraceRecordingFor&) = delete;
};

template <typename Call>
void RunOnStartedDevice(benchmark::State& state, Call call, bool fogOn = false, bool traceRecorded = false) {
  StartedDevice device;
  const TraceRecordingFor recording(traceRecorded);
  if (!device.started()) {
    state.SkipWithError("the device did not start");
    return;
  }
  if (fogOn) device->SetFogEnabled(1);
  call(*device);   // the value is cached from here on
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

// The same with every call's trace line formatted and kept, as in the tests.
void BM_RedundantSetAmbientColor_TraceRecorded(benchmark::State& state) {
  RunOnStartedDevice(
      state, [](CGFXDevice& d) { return d.SetAmbientColor(1.0f, 0.5f, 0.0f); }, false, true);
}
BENCHMARK(BM_RedundantSetAmbientColor_TraceRecorded);

// 100 pre-transformed triangles, 300 vertices and indices.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};
constexpr uint32_t kScreenFormat = VertexFormat::kTransformedPosition | VertexFormat::kDiffuse;
constexpr int kTriangles = 100;

struct TriangleBatch {
  std::vector<ScreenVertex> vertices;
  std::vector<uint16_t> indices;
  TriangleBatch() {
    for (int i = 0; i < kTriangles * 3; ++i) {
      const float x = static_cast<float>(i % 30) * 20.0f, y = static_cast<float>(i / 30) * 40.0f;
      vertices.push_back(ScreenVertex{x + (i % 3 == 1 ? 15.0f : 0.0f), y + (i % 3 == 2 ? 15.0f : 0.0f), 0.5f, 1.0f,
                                      0x00FF8040});
      indices.push_back(static_cast<uint16_t>(i));
    }
  }
};

template <typename Draw>
void RunDraws(benchmark::State& state, Draw draw) {
  StartedDevice device;
  const TraceRecordingFor recording(false);
  if (!device.started()) {
    state.SkipWithError("the device did not start");
    return;
  }
  soft::SetRasterization(false);
  const TriangleBatch batch;
  device->BeginFrame();
  draw(*device, batch);   // the lighting state settles here
  PlatformCallCounter counter;
  for (auto _ : state) {
    benchmark::DoNotOptimize(draw(*device, batch));
    if (state.iterations() % 1024 == 0) {
      state.PauseTiming();
      soft::ClearDrawRecords();
      state.ResumeTiming();
    }
    counter.Tick(state);
  }
  counter.Report(state);
  device->EndFrame();
  soft::ClearDrawRecords();
  soft::SetRasterization(true);
}

void BM_DrawIndexedVertices_100Triangles(benchmark::State& state) {
  RunDraws(state, [](CGFXDevice& d, const TriangleBatch& batch) {
    return d.DrawIndexedVertices(static_cast<int32_t>(PrimitiveType::TriangleList), kScreenFormat,
                                 batch.vertices.data(), static_cast<uint32_t>(batch.vertices.size()),
                                 batch.indices.data(), static_cast<uint32_t>(batch.indices.size()), 0);
  });
}
BENCHMARK(BM_DrawIndexedVertices_100Triangles);

void BM_Reference_DrawIndexedPrimitiveDirect_100Triangles(benchmark::State& state) {
  RunDraws(state, [](CGFXDevice& d, const TriangleBatch& batch) {
    IDirect3DDevice7* direct = static_cast<CGFXD3DDevice&>(d).display.m_d3dDevice;
    return direct->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                        const_cast<ScreenVertex*>(batch.vertices.data()),
                                        static_cast<DWORD>(batch.vertices.size()),
                                        const_cast<uint16_t*>(batch.indices.data()),
                                        static_cast<DWORD>(batch.indices.size()), 0);
  });
}
BENCHMARK(BM_Reference_DrawIndexedPrimitiveDirect_100Triangles);

// Vertices of 28 bytes (position, normal, diffuse); the argument gives the
// buffer's size in bytes.
constexpr uint32_t kUploadFormat = VertexFormat::kPosition | VertexFormat::kNormal | VertexFormat::kDiffuse;

void BM_UnlockVertexBufferUpload(benchmark::State& state) {
  StartedDevice device;
  const auto bytes = static_cast<uint32_t>(state.range(0));
  const VertexBufferDesc desc{0, 0, bytes / 28, nullptr, kUploadFormat};
  const TraceRecordingFor recording(false);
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

// A frame of streaming geometry into a hardware vertex buffer (it has a
// system copy): a write-only lock, the whole buffer written, the unlock.
// Arguments: the buffer's size in bytes, and 1 for a discard lock or 0 for
// a no-overwrite one. The reference makes the platform calls of a write-only
// lock that goes straight to the Direct3D buffer and leaves the copy alone.
template <typename Lock, typename Unlock>
void RunWriteOnlyFrames(benchmark::State& state, Lock lock, Unlock unlock) {
  StartedDevice device;
  const TraceRecordingFor recording(false);
  const auto bytes = static_cast<uint32_t>(state.range(0));
  const bool discard = state.range(1) != 0;
  const VertexBufferDesc desc{0, 0, bytes / 28, nullptr, kUploadFormat};
  VertexBufferRecord* buffer = device.started() ? device->CreateEmptyVertexBuffer(&desc, 0) : nullptr;
  if (buffer == nullptr || buffer->systemCopy == nullptr) {
    state.SkipWithError("no vertex buffer with a system copy");
    device->DestroyVertexBuffer(buffer);
    return;
  }
  const std::size_t written = std::size_t{bytes / 28} * 28;
  std::vector<uint8_t> source(written, 0x5A);
  PlatformCallCounter counter;
  for (auto _ : state) {
    void* vertices = lock(*device, buffer, discard);
    if (vertices != nullptr) std::memcpy(vertices, source.data(), written);
    benchmark::DoNotOptimize(unlock(*device, buffer));
    benchmark::ClobberMemory();
    counter.Tick(state);
  }
  counter.Report(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
  device->DestroyVertexBuffer(buffer);
}

void WriteOnlyArguments(benchmark::internal::Benchmark* b) {
  for (int64_t bytes : {int64_t{64} << 10, int64_t{1} << 20})
    for (int64_t discard : {1, 0}) b->Args({bytes, discard});
}

void BM_LockVertexBufferWriteOnlyFrame(benchmark::State& state) {
  RunWriteOnlyFrames(state, [](CGFXDevice& d, VertexBufferRecord* buffer, bool discard) -> void* {
    VertexBufferDesc locked{};
    if (!d.LockVertexBufferWriteOnly(buffer, &locked, discard ? 0 : 1, discard ? 1 : 0)) return nullptr;
    return locked.vertices;
  }, [](CGFXDevice& d, VertexBufferRecord* buffer) { return d.UnlockVertexBuffer(buffer); });
}
BENCHMARK(BM_LockVertexBufferWriteOnlyFrame)->Apply(WriteOnlyArguments);

void BM_Reference_WriteOnlyLockOfTheBufferItself(benchmark::State& state) {
  RunWriteOnlyFrames(
      state,
      [](CGFXDevice&, VertexBufferRecord* buffer, bool discard) -> void* {
        void* vertices = nullptr;
        const DWORD flags = DDLOCK_WRITEONLY | (discard ? DDLOCK_DISCARDCONTENTS : DDLOCK_NOOVERWRITE);
        if (FAILED(buffer->buffer->Lock(flags, &vertices, nullptr))) return nullptr;
        buffer->desc.vertices = vertices;
        return vertices;
      },
      [](CGFXDevice&, VertexBufferRecord* buffer) {
        const bool unlocked = SUCCEEDED(buffer->buffer->Unlock());
        if (unlocked) buffer->desc.vertices = nullptr;
        return unlocked;
      });
}
BENCHMARK(BM_Reference_WriteOnlyLockOfTheBufferItself)->Apply(WriteOnlyArguments);

}  // namespace

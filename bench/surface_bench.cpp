// Colour fills and copies of 32-bit surfaces through Blt, areas from 128x128
// to a 1600x1200 frame, on one, two and four of the renderer's threads: the
// one-thread run is the reference of each size. It shows the size from which
// the bands of rows over the threads pay.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/soft/control.h"

namespace {

// A DirectDraw object in a window with two 32-bit off-screen surfaces.
class Surfaces {
 public:
  Surfaces(DWORD width, DWORD height) {
    soft::SetTraceRecording(false);
    window_ = soft::CreateTestWindow(640, 480);
    void* object = nullptr;
    if (DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr) != DD_OK) return;
    directDraw_ = static_cast<IDirectDraw7*>(object);
    directDraw_->SetCooperativeLevel(window_, DDSCL_NORMAL);
    source_ = Make(width, height);
    target_ = Make(width, height);
  }
  ~Surfaces() {
    if (target_ != nullptr) target_->Release();
    if (source_ != nullptr) source_->Release();
    if (directDraw_ != nullptr) directDraw_->Release();
    soft::DestroyTestWindow(window_);
    soft::SetTraceRecording(true);
  }
  Surfaces(const Surfaces&) = delete;
  Surfaces& operator=(const Surfaces&) = delete;

  bool ready() const { return source_ != nullptr && target_ != nullptr; }
  HRESULT Fill(DWORD pixel) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = pixel;
    return target_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  }
  HRESULT Copy() { return target_->Blt(nullptr, source_, nullptr, 0, nullptr); }

 private:
  IDirectDrawSurface7* Make(DWORD width, DWORD height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat = soft::MakeRgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
    IDirectDrawSurface7* surface = nullptr;
    return directDraw_->CreateSurface(&desc, &surface, nullptr) == DD_OK ? surface : nullptr;
  }

  HWND window_ = nullptr;
  IDirectDraw7* directDraw_ = nullptr;
  IDirectDrawSurface7* source_ = nullptr;
  IDirectDrawSurface7* target_ = nullptr;
};

template <class Operation>
void Run(benchmark::State& state, Operation operation) {
  const auto width = static_cast<DWORD>(state.range(0));
  const auto height = static_cast<DWORD>(state.range(1));
  const auto threads = static_cast<unsigned>(state.range(2));
  Surfaces surfaces(width, height);
  if (!surfaces.ready()) {
    state.SkipWithError("the surfaces could not be made");
    return;
  }
  soft::SetRenderThreads(threads);
  for (auto _ : state)
    if (operation(surfaces) != DD_OK) state.SkipWithError("Blt failed");
  soft::SetRenderThreads(0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
  state.counters["threads"] = threads;
}

void BM_ColourFill(benchmark::State& state) {
  DWORD pixel = 0x00102030;
  Run(state, [&](Surfaces& surfaces) { return surfaces.Fill(pixel++); });
}

void BM_Copy(benchmark::State& state) {
  Run(state, [](Surfaces& surfaces) { return surfaces.Copy(); });
}

// Width, height, threads: each size on one thread (the reference) and on two
// and four; 512x512 stays on the calling thread, 1024x1024 is past the size
// from which more threads pay.
void Sizes(benchmark::internal::Benchmark* benchmark) {
  for (const auto& [width, height] : {std::pair{128, 128}, {512, 512}, {724, 724}, {1024, 1024}, {1600, 1200}})
    for (const int threads : {1, 2, 4}) benchmark->Args({width, height, threads});
}
BENCHMARK(BM_ColourFill)->Apply(Sizes)->UseRealTime()->MinTime(0.2);
BENCHMARK(BM_Copy)->Apply(Sizes)->UseRealTime()->MinTime(0.2);

}  // namespace

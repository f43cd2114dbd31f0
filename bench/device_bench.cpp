// What the engine waits for while the module loads and a device is made.
#include <benchmark/benchmark.h>

#include "device/gfx_device.h"
#include "module/dll_main.h"
#include "module/exports.h"
#include "platform/soft/control.h"

namespace {

void BM_LoadModule(benchmark::State& state) {
  for (auto _ : state) {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    benchmark::DoNotOptimize(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    soft::ClearTrace();
  }
}
BENCHMARK(BM_LoadModule);

void BM_CreateAndDestroyDevice(benchmark::State& state) {
  for (auto _ : state) {
    CGFXDevice* device = CrearDevice(0);
    benchmark::DoNotOptimize(device);
    DestruirDevice(&device);
    soft::ClearTrace();
  }
}
BENCHMARK(BM_CreateAndDestroyDevice);

}  // namespace

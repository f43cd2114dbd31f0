// The fuzz target: one input is one life of a device on the software
// platform, from loading the module to destroying the device, as a
// sequence of interface calls within the engine's duties. After each input
// nothing of the platform may be alive and no heap block may be left; a
// fault of either kind aborts, so that the fuzzer reports the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module/dll_main.h"
#include "module/exports.h"
#include "platform/soft/control.h"
#include "support/exception.h"
#include "tests/fuzz/call_census.h"
#include "tests/fuzz/device_session.h"
#include "tests/fuzz/fuzz_machines.h"

namespace {

HINSTANCE FuzzModuleHandle() {
  static char identity;
  return reinterpret_cast<HINSTANCE>(&identity);
}

// As the library's tests load it: detached, the machine set, attached.
void LoadModuleOn(const soft::Machine& machine) {
  DllMain(FuzzModuleHandle(), DLL_PROCESS_DETACH, nullptr);
  soft::ClearFaults();
  soft::SetMachine(machine);
  soft::ClearTrace();
  soft::ClearDrawRecords();
  if (DllMain(FuzzModuleHandle(), DLL_PROCESS_ATTACH, nullptr) != TRUE) {
    std::fprintf(stderr, "device fuzz: the module did not load\n");
    std::abort();
  }
}

struct WindowPlace {
  int width;
  int height;
  int x;
  int y;
};
// Small client areas at ordinary places, off the screen and far out.
constexpr WindowPlace kWindowPlaces[] = {
    {64, 48, 0, 0},        {160, 120, 100, 50},  {128, 96, -40, -30}, {96, 72, 2000, 1500},
    {80, 60, 0x7FFFFF00, 0x7FFFFF00}, {64, 48, -0x7FFFFF00, 10},
};

HWND MakeWindow(fuzz::FuzzInput& in) {
  const WindowPlace& place = in.Pick(kWindowPlaces);
  return soft::CreateTestWindow(place.width, place.height, place.x, place.y);
}

void CheckNothingLeft(std::size_t heapBlocksBefore) {
  if (soft::LiveObjectCount() != 0) {
    std::fprintf(stderr, "device fuzz: platform objects alive after shutdown and destruction:\n%s",
                 soft::LiveObjectReport().c_str());
    std::abort();
  }
  const std::size_t heapBlocks = soft::LiveHeapBlocks();
  if (heapBlocks != heapBlocksBefore) {
    std::fprintf(stderr, "device fuzz: %zu heap blocks alive after destruction, %zu before creation\n", heapBlocks,
                 heapBlocksBefore);
    std::abort();
  }
}

// With GFX_FUZZ_CENSUS_FILE set, the census so far is written there after
// every input, so that a script watching several fuzzing processes can add
// up their calls and stop them at a budget.
void WriteCensusFile() {
  static const char* const path = std::getenv("GFX_FUZZ_CENSUS_FILE");
  if (path == nullptr) return;
  // Written beside and renamed over, so that a reader never sees half.
  const std::string written = std::string(path) + ".new";
  std::FILE* file = std::fopen(written.c_str(), "w");
  if (file == nullptr) return;
  const fuzz::CallCensus& census = fuzz::Census();
  std::fprintf(file, "calls %llu\nevents %llu\npairs %zu\nslots %zu\n", static_cast<unsigned long long>(census.calls()),
               static_cast<unsigned long long>(census.events()), census.distinctOutcomes(), census.distinctSlots());
  std::fclose(file);
  std::rename(written.c_str(), path);
}

// What the run reached, when it ends without a fault.
void ReportCensus() {
  const fuzz::CallCensus& census = fuzz::Census();
  std::fprintf(stderr, "calls made: %llu, platform events: %llu\n", static_cast<unsigned long long>(census.calls()),
               static_cast<unsigned long long>(census.events()));
  std::fprintf(stderr, "slot/outcome pairs: %zu, slots reached: %zu of 173\n", census.distinctOutcomes(),
               census.distinctSlots());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  soft::SetRenderThreads(1);
  soft::SetRasterization(true);
  std::atexit(ReportCensus);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Census().StartInput();
  fuzz::FuzzInput in(data, size);
  LoadModuleOn(fuzz::kFuzzMachines[in.Below(fuzz::kFuzzMachineCount)].make());
  const std::size_t heapBlocksBefore = soft::LiveHeapBlocks();
  const HWND windowA = MakeWindow(in);
  const HWND windowB = MakeWindow(in);

  // While the device lists its modes the heap may run out, or one of the
  // calls it lists them through fail.
  constexpr const char* kCreationCalls[] = {"DirectDrawCreate", "IDirectDraw::QueryInterface",
                                            "IDirectDraw7::EnumDisplayModes"};
  const uint8_t creationFault = in.Byte() % 32;
  if (creationFault == 0) soft::FailAllocation(1 + static_cast<int>(in.Below(4)));
  if (creationFault == 1) soft::FailCall(in.Pick(kCreationCalls), 1, DDERR_GENERIC);
  CGFXDevice* device = nullptr;
  try {
    device = CrearDevice(0);
  } catch (const CGFXException&) {
    if (creationFault != 0) {
      std::fprintf(stderr, "device fuzz: CrearDevice threw with no heap fault set\n");
      std::abort();
    }
  }
  soft::ClearFaults();

  if (device != nullptr) {
    fuzz::Session session(*device, windowA, windowB);
    session.Begin(in);
    while (!in.Empty()) session.Step(in);
    session.Finish();
    // Slot 0, the deleting destructor, is what DestruirDevice calls.
    DestruirDevice(&device);
    fuzz::Census().Note(0, fuzz::kNoValue);
  }
  CheckNothingLeft(heapBlocksBefore);
  soft::DestroyTestWindow(windowA);
  soft::DestroyTestWindow(windowB);
  WriteCensusFile();
  return 0;
}

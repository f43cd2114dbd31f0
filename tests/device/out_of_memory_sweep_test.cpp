// Every heap allocation of the allocating operations that have no sweep
// beside their other tests, failed alone: the operation throws (or answers
// null) as it defines, keeps no block it should not, and the device still
// shuts down and goes without leaving anything behind. Load, texture and
// vertex-buffer creation, the back-buffer record, the palette table and
// point projection are swept beside their own tests.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/common/light_records.h"
#include "tests/common/module_fixture.h"

namespace {

using test::ModuleTest;

constexpr int32_t kOutOfMemoryCode = -65534;
// Far above what any of these operations allocates.
constexpr int kAllocationLimit = 200;

// What a case works on; the sweep makes and destroys it around each failure.
struct Bench {
  CGFXDevice* device = nullptr;  // the device made by the fixture or by the operation
  CGFXD3DDevice* d = nullptr;
  LightRecord* light = nullptr;
  MaterialRecord* material = nullptr;
  uint32_t lightIndexBefore = 0;
};

struct OutOfMemoryCase {
  const char* name;
  bool startDevice;  // false: the operation makes the device itself
  // Runs the operation; true when it made what it makes.
  std::function<bool(Bench&)> act;
  // The message thrown when the n-th allocation fails; null: the operation
  // answers null instead of throwing.
  std::function<const char*(int nth)> messageOfFailure;
  // Heap blocks a failure leaves with the device by design.
  std::function<std::size_t(int nth)> keptBlocks;
  // After a success: the allocations the operation made, from what it made.
  std::function<int(Bench&)> allocationsMade;
  // What a failure leaves besides the exception; may be empty.
  std::function<void(Bench&, int nth)> checkFailure;
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* out) { *out << c.name; }

std::size_t NoBlockKept(int) { return 0; }

const char* RecordMessage(int) { return ""; }

// A growable list says where it ran out: its first block, or a growth.
const char* ListMessage(int nth) { return nth == 1 ? "MemAllocFun" : "ResizeMemFun"; }

const OutOfMemoryCase kCases[] = {
    // The object itself, then one growth of the mode list per mode deeper
    // than 8 bits; the object's own failure is a null device.
    {"construction", false,
     [](Bench& b) {
       b.device = CrearDevice(0);
       b.d = static_cast<CGFXD3DDevice*>(b.device);
       return b.device != nullptr;
     },
     [](int nth) -> const char* { return nth == 1 ? nullptr : ListMessage(nth - 1); }, NoBlockKept,
     [](Bench& b) { return 1 + b.d->GetDisplayModes()->count; }, {}},
    // One growth per accepted format; the entries made so far stay listed.
    {"texture_formats", true, [](Bench& b) { return b.d->GetTextureFormats()->count > 0; }, ListMessage,
     [](int nth) -> std::size_t { return nth > 1 ? 1 : 0; },
     [](Bench& b) { return static_cast<int>(b.d->GetTextureFormats()->count); },
     [](Bench& b, int nth) {
       EXPECT_EQ(b.d->textures.m_textureFormats.count, static_cast<uint32_t>(nth - 1));
       EXPECT_EQ(b.d->textures.m_textureFormats.entries == nullptr, nth == 1);
     }},
    // No index is taken and nothing reaches the 3D device.
    {"create_light", true,
     [](Bench& b) {
       b.lightIndexBefore = b.d->lights.m_nextLightIndex;
       const LightDesc desc = test::PointLight();
       b.light = b.d->CreateLight(&desc, 1);
       return b.light != nullptr;
     },
     RecordMessage, NoBlockKept, [](Bench&) { return 1; },
     [](Bench& b, int) {
       EXPECT_EQ(b.d->lights.m_nextLightIndex, b.lightIndexBefore);
       EXPECT_EQ(b.d->lights.m_lightList, nullptr);
       EXPECT_EQ(soft::CallCount("IDirect3DDevice7::SetLight"), 0);
       EXPECT_EQ(soft::CallCount("IDirect3DDevice7::LightEnable"), 0);
     }},
    {"create_material", true,
     [](Bench& b) {
       b.material = b.d->CreateMaterial(&test::kMaterial);
       return b.material != nullptr;
     },
     RecordMessage, NoBlockKept, [](Bench&) { return 1; },
     [](Bench& b, int) { EXPECT_EQ(b.d->GetSelectedMaterial(), nullptr); }},
};

class OutOfMemorySweep : public ModuleTest, public ::testing::WithParamInterface<OutOfMemoryCase> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    window_ = soft::CreateTestWindow(640, 480, 100, 50);
  }

  void TearDown() override {
    soft::DestroyTestWindow(window_);
    ModuleTest::TearDown();
  }

  // A device of its own for each failure, started when the case needs it.
  Bench Prepare() {
    Bench bench;
    if (!GetParam().startDevice) return bench;
    bench.device = CrearDevice(0);
    bench.d = static_cast<CGFXD3DDevice*>(bench.device);
    const DisplayMode mode{32, 0, 0, 0, 0, 640, 480, 0};
    bench.d->Configure(true, 2, false, window_);
    bench.d->SetWindow(window_);
    EXPECT_TRUE(bench.d->StartDevice(&mode));
    return bench;
  }

  void Dispose(Bench& bench) {
    if (bench.d == nullptr) return;
    if (bench.light != nullptr) bench.d->DestroyLight(bench.light);
    if (bench.material != nullptr) bench.d->DestroyMaterial(bench.material);
    bench.d->Shutdown();
    DestruirDevice(&bench.device);
  }

  HWND window_ = nullptr;
};

TEST_P(OutOfMemorySweep, EachAllocationFailedAloneThrowsAndLeavesNothingBehind) {
  const OutOfMemoryCase& c = GetParam();
  int failures = 0;
  int made = -1;
  for (int nth = 1; nth <= kAllocationLimit && made < 0; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    Bench bench = Prepare();
    const std::size_t blocksBefore = soft::LiveHeapBlocks();
    soft::ClearTrace();
    std::optional<CGFXException> thrown;
    bool succeeded = false;
    soft::FailAllocation(nth);
    try {
      succeeded = c.act(bench);
    } catch (const CGFXException& exception) {
      thrown = exception;
    }
    soft::ClearFaults();

    if (succeeded) {
      EXPECT_FALSE(thrown.has_value());
      made = c.allocationsMade(bench);
    } else {
      ++failures;
      const char* message = c.messageOfFailure(nth);
      if (message == nullptr) {
        EXPECT_FALSE(thrown.has_value()) << "this failure answers null";
      } else if (thrown.has_value()) {
        EXPECT_EQ(thrown->code, kOutOfMemoryCode);
        EXPECT_STREQ(thrown->message, message);
      } else {
        ADD_FAILURE() << "no CGFXException";
      }
      EXPECT_EQ(soft::LiveHeapBlocks(), blocksBefore + c.keptBlocks(nth)) << "blocks left by the failure";
      if (c.checkFailure) c.checkFailure(bench, nth);
    }
    Dispose(bench);
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    EXPECT_EQ(soft::LiveHeapBlocks(), heapBlocksAtStart_) << "blocks left after the device went";
  }
  ASSERT_GE(made, 1) << "the operation never succeeded within " << kAllocationLimit << " allocations";
  EXPECT_EQ(failures, made) << "every allocation the operation makes fails it once";
}

INSTANTIATE_TEST_SUITE_P(Operations, OutOfMemorySweep, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

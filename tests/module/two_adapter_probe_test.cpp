// Loading on a machine of two adapters: each is probed through DirectDraw
// and Direct3D objects of its own, and the load lets go of every one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/module_fixture.h"

namespace {

using test::ModuleTest;

// The trace prints this GUID as "guid={9ABCDEF0-", and the release test looks for that text, so a
// change to the first field has to be made there too.
constexpr GUID kSecondAdapterGuid = {0x9abcdef0, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};

struct Mode {
  uint32_t width, height, bitsPerPixel;
};

struct ProbedAdapter {
  const char* description;
  std::vector<Mode> modes;  // what its 3D devices can render in
};

// Each adapter gets modes of its own, so that a probe of the wrong adapter
// shows in the lists.
const ProbedAdapter kAdapters[] = {
    {"First card, primary", {{640, 480, 16}, {800, 600, 32}}},
    {"Second card", {{1024, 768, 16}}},
};

soft::Machine TwoAdapterMachine() {
  soft::Machine machine;
  for (const ProbedAdapter& probed : kAdapters) {
    // Each adapter starts as a copy of the default machine's first one, so whatever is not
    // overwritten below keeps its default.
    soft::AdapterSpec adapter = soft::DefaultMachine().adapters.at(0);
    // The list is still empty on the first pass alone, which makes the first entry of kAdapters
    // the primary; later entries get the GUID instead.
    adapter.primary = machine.adapters.empty();
    if (!adapter.primary) adapter.guid = kSecondAdapterGuid;
    adapter.description = probed.description;
    adapter.devices = {soft::MakeHalDevice(), soft::MakeTnLHalDevice()};
    // The assignment drops the default adapter's modes. The listing test expects 2 modes and 1
    // mode, so this extra one would show there as a count of 3 or 2.
    adapter.displayModes = {soft::MakeDisplayMode(320, 200, 8)};  // never listed
    for (const Mode& mode : probed.modes)
      adapter.displayModes.push_back(soft::MakeDisplayMode(mode.width, mode.height, mode.bitsPerPixel));
    machine.adapters.push_back(adapter);
  }
  return machine;
}

// The objects a trace line hands out as "object=Interface#id".
std::vector<std::string> ObjectsHandedOut(const std::string& callText) {
  std::vector<std::string> names;
  for (const std::string& line : soft::TraceLinesContaining(callText)) {
    const std::size_t at = line.find("object=");
    if (at == std::string::npos) continue;
    // 7 is the length of "object=". The name ends before the next comma or closing parenthesis, so
    // "object=IDirectDraw7#2)" gives "IDirectDraw7#2".
    const std::size_t begin = at + 7;
    names.push_back(line.substr(begin, line.find_first_of(",)", begin) - begin));
  }
  return names;
}

// "IDirectDraw7#2" -> "2"
std::string IdOf(const std::string& name) { return name.substr(name.find('#') + 1); }

TEST_F(ModuleTest, TwoAdapterProbeReleasesEveryObjectItMade) {
  Load(TwoAdapterMachine());
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();

  const std::vector<std::string> directDraws = ObjectsHandedOut("DirectDrawCreateEx(");
  const std::vector<std::string> direct3Ds = ObjectsHandedOut("iid=IID_IDirect3D7");
  // The sizes are asserted because the loop and the last check index both lists.
  ASSERT_EQ(directDraws.size(), 2u) << "one DirectDraw object per adapter";
  ASSERT_EQ(direct3Ds.size(), 2u);
  for (std::size_t i = 0; i < directDraws.size(); ++i) {
    SCOPED_TRACE(directDraws[i]);
    // Both interfaces carry the number of the object they belong to, so equal numbers pair each
    // Direct3D with its DirectDraw.
    EXPECT_EQ(IdOf(direct3Ds[i]), IdOf(directDraws[i])) << "Direct3D asked of the adapter's own DirectDraw object";
    // The two interfaces share one reference count: letting go of Direct3D leaves 1, the
    // DirectDraw reference, and the next release brings it to 0.
    EXPECT_TRUE(test::TraceHasInOrder({direct3Ds[i] + ".Release() -> 1", directDraws[i] + ".Release() -> 0"}))
        << "Direct3D goes first, and the DirectDraw release drops the last reference";
  }
  // The primary adapter is created with a null GUID, the second with its own.
  EXPECT_TRUE(test::TraceHasInOrder({"DirectDrawCreateEx(guid=null", directDraws[0] + ".Release() -> 0",
                                     "DirectDrawCreateEx(guid={9ABCDEF0-", directDraws[1] + ".Release() -> 0"}))
      << "one adapter is let go before the next is probed";
}

TEST_F(ModuleTest, TwoAdapterProbeListsBothAdaptersInOrder) {
  Load(TwoAdapterMachine());
  ASSERT_EQ(NumeroDispositivos(), 2);
  for (int32_t index = 0; index < 2; ++index) {
    const ProbedAdapter& expected = kAdapters[index];
    SCOPED_TRACE(expected.description);
    EXPECT_STREQ(DescripcionDispositivo(index), expected.description);

    CGFXDevice* device = CreateDevice(index);
    ASSERT_NE(device, nullptr);
    const DisplayModeList* modes = device->GetDeviceDisplayModes();
    // A wrong count has to stop the test here, since the loop indexes expected.modes by the
    // device's count.
    ASSERT_EQ(modes->count, static_cast<int32_t>(expected.modes.size()));
    for (int32_t m = 0; m < modes->count; ++m) {
      EXPECT_EQ(modes->entries[m].width, expected.modes[m].width) << "mode " << m;
      EXPECT_EQ(modes->entries[m].height, expected.modes[m].height) << "mode " << m;
      EXPECT_EQ(modes->entries[m].bitsPerPixel, expected.modes[m].bitsPerPixel) << "mode " << m;
    }
    DestroyDevice();
  }
}

}  // namespace

// Loading the module: the adapter table, the accepted 3D devices and the
// display modes each can render in.
#include <gtest/gtest.h>

#include <cstring>

#include "module/adapter_enumeration.h"
#include "tests/common/module_fixture.h"

namespace {

using test::ModuleTest;

// The trace shows this value as guid={12345678-, a fragment one test looks for, so a change to the
// first field has to be made there as well.
constexpr GUID kSecondAdapterGuid = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Each adapter starts as a copy of the default machine's first one, so its memory sizes and
// display modes are filled in and a test changes only what it is about.
soft::AdapterSpec AdapterWith(std::vector<soft::DeviceSpec3D> devices, bool primary = true) {
  soft::AdapterSpec adapter = soft::DefaultMachine().adapters.at(0);
  adapter.primary = primary;
  // Only a secondary adapter gets this GUID; a primary keeps what the default adapter had. Two
  // secondaries made here would therefore share one GUID.
  if (!primary) adapter.guid = kSecondAdapterGuid;
  adapter.devices = std::move(devices);
  return adapter;
}

// The other settings of the machine keep their initial values; an empty list gives a machine
// without adapters.
soft::Machine MachineWith(std::vector<soft::AdapterSpec> adapters) {
  soft::Machine machine;
  machine.adapters = std::move(adapters);
  return machine;
}

soft::DeviceSpec3D SoftwareDevice() {
  soft::DeviceSpec3D device = soft::MakeHalDevice();
  // Both hardware bits go. Clearing rasterisation alone would not make the device unacceptable, as
  // TnLWithoutHardwareRasterization shows.
  device.desc.dwDevCaps &= ~(D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  device.desc.deviceGUID = IID_IDirect3DRGBDevice;
  return device;
}

// The capability bits claim hardware transform and lighting, as those of an accepted device do,
// while the GUID names the reference device. A filter that looked at the bits alone would list it.
soft::DeviceSpec3D ReferenceDeviceClaimingTnL() {
  soft::DeviceSpec3D device = soft::MakeTnLHalDevice();
  device.desc.dwDevCaps &= ~D3DDEVCAPS_HWRASTERIZATION;
  device.desc.dwDevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  device.desc.deviceGUID = IID_IDirect3DRefDevice;
  return device;
}

// Only the rasterisation bit is taken away and the GUID stays, so this device shows that the bit
// is not needed for a transform and lighting device.
soft::DeviceSpec3D TnLWithoutHardwareRasterization() {
  soft::DeviceSpec3D device = soft::MakeTnLHalDevice();
  device.desc.dwDevCaps &= ~D3DDEVCAPS_HWRASTERIZATION;
  return device;
}

TEST_F(ModuleTest, DefaultMachineListsItsAdapterWithBothHardwareDevices) {
  // No Load comes first, so this looks at the table the fixture has already built. The assertion
  // guards the reads of entry 0 that follow.
  ASSERT_EQ(NumeroDispositivos(), 1);
  const AdapterRecord& adapter = AdapterTable[0];
  EXPECT_TRUE(adapter.isPrimary);
  EXPECT_STREQ(DescripcionDispositivo(0), soft::DefaultMachine().adapters[0].description.c_str());
  ASSERT_EQ(adapter.devices.count, 2);
  EXPECT_EQ(adapter.devices[0].deviceGuid, IID_IDirect3DHALDevice);
  EXPECT_EQ(adapter.devices[1].deviceGuid, IID_IDirect3DTnLHalDevice);
  // The GUID is kept twice, in the record and in the stored capabilities, and both copies must
  // name the same device.
  EXPECT_EQ(adapter.devices[1].caps.deviceGUID, IID_IDirect3DTnLHalDevice);
  EXPECT_GT(adapter.devices[1].modes.count, 0);
}

TEST_F(ModuleTest, AdaptersKeepTheReportedOrderAndThePrimaryHasNoGuid) {
  soft::AdapterSpec primary = AdapterWith({soft::MakeHalDevice()});
  primary.description = "Primary display driver";
  soft::AdapterSpec second = AdapterWith({soft::MakeTnLHalDevice()}, false);
  second.description = "Second card";
  // The primary comes first in the list, and the expectations below rely on the table keeping that
  // order without sorting.
  Load(MachineWith({primary, second}));

  ASSERT_EQ(NumeroDispositivos(), 2);
  EXPECT_STREQ(DescripcionDispositivo(0), "Primary display driver");
  EXPECT_STREQ(DescripcionDispositivo(1), "Second card");
  EXPECT_TRUE(AdapterTable[0].isPrimary);
  EXPECT_FALSE(AdapterTable[1].isPrimary);
  EXPECT_EQ(AdapterTable[1].driverGuid, kSecondAdapterGuid);
  // The trace shows how each adapter was opened: the primary with a null GUID, the second with its
  // own, in that order and after the enumeration. The last fragment stops after the first GUID
  // field, so the rest is not compared here.
  EXPECT_TRUE(test::TraceHasInOrder({"DirectDrawEnumerateExA(flags=DDENUM_ATTACHEDSECONDARYDEVICES|DDENUM_DETACHEDSECONDARYDEVICES|DDENUM_NONDISPLAYDEVICES",
                                     "DirectDrawCreateEx(guid=null", "DirectDrawCreateEx(guid={12345678-"}));
}

TEST_F(ModuleTest, IndexOutsideTheTableGivesNull) {
  // With one adapter only index 0 is valid: -1 lies just below the table, 1 just past its end and
  // 1000 far beyond.
  for (int32_t index : {-1, 1, 1000}) {
    EXPECT_EQ(DescripcionDispositivo(index), nullptr) << index;
    EXPECT_EQ(CrearDevice(index), nullptr) << index;
  }
}

TEST_F(ModuleTest, MachineWithoutAdaptersLoadsAnEmptyTable) {
  Load(MachineWith({}));
  EXPECT_EQ(NumeroDispositivos(), 0);
  // In an empty table even index 0 is past the end, so creation has to answer null.
  EXPECT_EQ(CrearDevice(0), nullptr);
}

// The case holds a function and not a finished device, so the device is built when the test runs
// and not while the static table is being initialised.
struct DeviceAcceptanceCase {
  const char* name;
  soft::DeviceSpec3D (*make)();
  bool accepted;
};

// GoogleTest finds this through the type's namespace and prints the case's name in messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const DeviceAcceptanceCase& c, std::ostream* out) { *out << c.name; }

const DeviceAcceptanceCase kDeviceAcceptanceCases[] = {
    {"hal", soft::MakeHalDevice, true},
    {"tnl_hal", soft::MakeTnLHalDevice, true},
    {"tnl_without_hardware_rasterization", TnLWithoutHardwareRasterization, true},
    {"software", SoftwareDevice, false},
    {"reference_claiming_tnl", ReferenceDeviceClaimingTnL, false},
};

// ModuleTest already brings the test base class, so the parameter comes from WithParamInterface.
// TestWithParam would add a second copy of that base.
class DeviceAcceptanceTest : public ModuleTest, public ::testing::WithParamInterface<DeviceAcceptanceCase> {};

TEST_P(DeviceAcceptanceTest, OnlyHardwareDevicesAreListed) {
  Load(MachineWith({AdapterWith({GetParam().make()})}));
  // The adapter is listed whether or not its device is accepted; only the device count may differ
  // between cases.
  ASSERT_EQ(NumeroDispositivos(), 1);
  EXPECT_EQ(AdapterTable[0].devices.count, GetParam().accepted ? 1 : 0);
}

// The generator turns each case name into part of a test name. GoogleTest wants those unique and
// made of letters, digits and underscores, which is why the table's names have no spaces.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceAcceptanceTest, ::testing::ValuesIn(kDeviceAcceptanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, ChoiceOfDeviceRecord) {
  struct Case {
    const char* name;
    std::vector<soft::DeviceSpec3D> devices;
    int expectedIndex;  // -1: null
  };
  // With two records the transform and lighting device wins in either order. With three, the first
  // record is chosen even though such a device stands last, so the preference must not be widened
  // to a search of the whole list.
  const Case cases[] = {
      {"hal then tnl", {soft::MakeHalDevice(), soft::MakeTnLHalDevice()}, 1},
      {"tnl then hal", {soft::MakeTnLHalDevice(), soft::MakeHalDevice()}, 0},
      {"hal alone", {soft::MakeHalDevice()}, 0},
      {"two hal", {soft::MakeHalDevice(), soft::MakeHalDevice()}, 0},
      {"three, tnl last", {soft::MakeHalDevice(), soft::MakeHalDevice(), soft::MakeTnLHalDevice()}, 0},
      {"none", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(MachineWith({AdapterWith(c.devices)}));
    CGFXD3DDevice* device = CreateDevice(0);
    // Creation must succeed in the last case too, where the adapter has no devices and the choice
    // then gives null.
    ASSERT_NE(device, nullptr);
    DeviceRecord* chosen = ChooseDeviceRecord(&AdapterTable, 0);
    if (c.expectedIndex < 0) {
      EXPECT_EQ(chosen, nullptr);
    } else {
      // Addresses are compared and not contents, since the two HAL records of one case would look
      // alike.
      EXPECT_EQ(chosen, &AdapterTable[0].devices[c.expectedIndex]);
    }
    // The index is an adapter index: the table has one entry, so 1 and -1 are both outside it and
    // give null whatever devices the adapter has.
    EXPECT_EQ(ChooseDeviceRecord(&AdapterTable, 1), nullptr);
    EXPECT_EQ(ChooseDeviceRecord(&AdapterTable, -1), nullptr);
    // The device goes before the next round's Load replaces the table it was created from.
    DestroyDevice();
  }
}

TEST_F(ModuleTest, EmptyDeviceDescriptionLeavesNull) {
  soft::DeviceSpec3D unnamed = soft::MakeHalDevice();
  unnamed.description = "";
  soft::DeviceSpec3D named = soft::MakeTnLHalDevice();
  named.description = "Transform and lighting device";
  Load(MachineWith({AdapterWith({unnamed, named})}));
  // The first device is still listed; only its description is null. The second follows in the same
  // list to show that one record's missing text does not affect its neighbour.
  ASSERT_EQ(AdapterTable[0].devices.count, 2);
  EXPECT_EQ(AdapterTable[0].devices[0].description, nullptr);
  EXPECT_STREQ(AdapterTable[0].devices[1].description, "Transform and lighting device");
}

// One case is one display mode offered to one device, with the limits that decide whether it is
// listed. The memory cases follow from a need of three buffers, 3 * width * height * bytes per
// pixel, which must stay below the budget.
struct ModeFilterCase {
  const char* name;
  DWORD localVideoMemory;
  bool separateTextureMemory;
  // A mask of DDBD bits for the depths the device can render in; a mode whose depth has no bit
  // here is left out.
  DWORD renderDepths;
  DWORD width, height, bitsPerPixel;
  bool listed;
};

void PrintTo(const ModeFilterCase& c, std::ostream* out) { *out << c.name; }

constexpr DWORD k8MB = 8388608;
// Large enough that memory decides nothing: the biggest mode paired with it, 1281x1024 at 16 bits,
// needs 7870464 bytes of 67108864.
constexpr DWORD k64MB = 64u << 20;

// At 1024x768 three 32-bit buffers take 9437184 bytes, more than the 8388608 available, while
// 16-bit ones take 4718592 and fit. The third case differs from the second only in the texture
// memory flag. For 640x480 at 16 bits the need is 1843200, and the pair around it shows that an
// equal budget is refused and one byte more is enough.
const ModeFilterCase kModeFilterCases[] = {
    {"8MB_1024x768x32_too_big", k8MB, false, DDBD_16 | DDBD_32, 1024, 768, 32, false},
    {"8MB_1024x768x16_fits", k8MB, false, DDBD_16 | DDBD_32, 1024, 768, 16, true},
    {"8MB_separate_textures_1024x768x16_too_big", k8MB, true, DDBD_16 | DDBD_32, 1024, 768, 16, false},
    {"need_equal_to_budget_is_left_out", 3 * 640 * 480 * 2, false, DDBD_16, 640, 480, 16, false},
    {"need_one_below_budget_is_listed", 3 * 640 * 480 * 2 + 1, false, DDBD_16, 640, 480, 16, true},
    {"width_1280_listed", k64MB, false, DDBD_16 | DDBD_32, 1280, 1024, 16, true},
    {"width_1281_left_out", k64MB, false, DDBD_16 | DDBD_32, 1281, 1024, 16, false},
    {"8_bit_never", k64MB, false, DDBD_8 | DDBD_16 | DDBD_32, 640, 480, 8, false},
    {"32_bit_without_DDBD_32", k64MB, false, DDBD_16, 640, 480, 32, false},
    {"24_bit_needs_DDBD_24", k64MB, false, DDBD_16 | DDBD_32, 640, 480, 24, false},
    {"24_bit_with_DDBD_24", k64MB, false, DDBD_24, 640, 480, 24, true},
    {"16_bit_without_DDBD_16", k64MB, false, DDBD_32, 640, 480, 16, false},
};

class ModeFilterTest : public ModuleTest, public ::testing::WithParamInterface<ModeFilterCase> {};

TEST_P(ModeFilterTest, ModeIsListedOnlyWhenDepthWidthAndMemoryAllowIt) {
  const ModeFilterCase& c = GetParam();
  soft::DeviceSpec3D device = soft::MakeHalDevice();
  device.desc.dwDeviceRenderBitDepth = c.renderDepths;
  // The bit is set or cleared outright, so the case does not depend on what MakeHalDevice happens
  // to report.
  if (c.separateTextureMemory)
    device.desc.dwDevCaps |= D3DDEVCAPS_SEPARATETEXTUREMEMORIES;
  else
    device.desc.dwDevCaps &= ~D3DDEVCAPS_SEPARATETEXTUREMEMORIES;
  soft::AdapterSpec adapter = AdapterWith({device});
  adapter.memory.localTotal = c.localVideoMemory;
  // The texture total is the same in every case, so it cannot explain a difference between two of
  // them.
  adapter.memory.textureTotal = 3000000;
  // The adapter offers this one mode, so the count below is 1 or 0 and answers directly whether it
  // was listed.
  adapter.displayModes = {soft::MakeDisplayMode(c.width, c.height, c.bitsPerPixel)};
  Load(MachineWith({adapter}));

  const DeviceRecord& record = AdapterTable[0].devices[0];
  // The count is asserted first because the reads of modes[0] need an entry to be there.
  ASSERT_EQ(record.modes.count, c.listed ? 1 : 0);
  if (c.listed) {
    EXPECT_EQ(record.modes[0].width, c.width);
    EXPECT_EQ(record.modes[0].height, c.height);
    EXPECT_EQ(record.modes[0].bitsPerPixel, c.bitsPerPixel);
    // The mask is compared with the one in the mode offered, which shows that the pixel format was
    // carried over along with the size.
    EXPECT_EQ(record.modes[0].redMask, adapter.displayModes[0].ddpfPixelFormat.dwRBitMask);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeFilterTest, ::testing::ValuesIn(kModeFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, TextureMemoryIsSetOnlyWhenAModePassedTheDepthTest) {
  soft::AdapterSpec adapter = AdapterWith({soft::MakeHalDevice()});
  adapter.memory.textureTotal = 5000000;
  adapter.memory.localTotal = 1000;  // nothing fits
  adapter.displayModes = {soft::MakeDisplayMode(640, 480, 16)};
  // The copy is taken after memory and modes are set, so the two adapters differ in GUID, primary
  // flag and mode depth, not in memory.
  soft::AdapterSpec eightBitOnly = adapter;
  eightBitOnly.primary = false;
  eightBitOnly.guid = kSecondAdapterGuid;
  eightBitOnly.displayModes = {soft::MakeDisplayMode(640, 480, 8)};
  Load(MachineWith({adapter, eightBitOnly}));

  EXPECT_EQ(AdapterTable[0].devices[0].modes.count, 0);
  // The 16-bit mode passes the depth test and then fails on memory, needing 1843200 bytes of 1000,
  // so the mode list is empty but the texture memory is recorded. The 8-bit mode stops at the
  // depth test and leaves zero.
  EXPECT_EQ(AdapterTable[0].devices[0].textureMemory, 5000000u);
  EXPECT_EQ(AdapterTable[1].devices[0].textureMemory, 0u);
}

TEST_F(ModuleTest, ProbeFailureLeavesTheAdapterWithoutDevices) {
  const char* const failingCalls[] = {"DirectDrawCreateEx", "IDirectDraw7::QueryInterface",
                                      "IDirectDraw7::GetAvailableVidMem"};
  for (const char* method : failingCalls) {
    SCOPED_TRACE(method);
    // The probe runs while the module attaches. The old load is undone first and the fault armed
    // after it, so the fault meets a call of the new probe.
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    soft::ClearFaults();
    soft::FailCall(method, 1, DDERR_GENERIC);
    // A failed probe is no failed load: attaching still answers TRUE and the adapter keeps its
    // place and description, with no devices.
    ASSERT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
    ASSERT_EQ(NumeroDispositivos(), 1);
    EXPECT_NE(DescripcionDispositivo(0), nullptr);
    EXPECT_EQ(AdapterTable[0].devices.count, 0);
    // Objects made before the failing call, such as the DirectDraw object when QueryInterface
    // fails, must have been released on the way out.
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  }
  soft::ClearFaults();
  // The probe asks for texture memory first and local video memory second, so failing the second
  // call lets the first one through and hits the other query.
  soft::FailCall("IDirectDraw7::GetAvailableVidMem", 2, DDERR_GENERIC);
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  ASSERT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(AdapterTable[0].devices.count, 0) << "the local video memory query failing stops the probe too";
  Load(soft::DefaultMachine());
}

TEST_F(ModuleTest, LoadingProbesEachAdapterAndReleasesWhatItMade) {
  // Most fragments start at the dot, which leaves out the name and number of the object called, so
  // the order of calls is compared without depending on how objects are numbered.
  EXPECT_TRUE(test::TraceHasInOrder({
      "DisableThreadLibraryCalls(",
      "DirectDrawEnumerateExA(",
      "DirectDrawCreateEx(guid=null",
      ".QueryInterface(iid=IID_IDirect3D7",
      ".GetAvailableVidMem(caps=DDSCAPS_TEXTURE",
      ".GetAvailableVidMem(caps=DDSCAPS_3DDEVICE|DDSCAPS_LOCALVIDMEM",
      ".EnumDevices(",
      ".EnumDisplayModes(",
      ".EnumDisplayModes(",
      "IDirect3D7#",
      ".Release(",
  }));
  EXPECT_EQ(soft::LiveObjectCount(), 0);
}

// Every allocation of the load, failed in turn: loading then reports
// failure, keeps no half-built table and leaves nothing alive.
TEST_F(ModuleTest, ExhaustedHeapDuringLoadFailsCleanly) {
  int failures = 0;
  // The failing allocation moves one further each round until a load gets through. The upper bound
  // only keeps a load that never succeeds from looping for ever.
  for (int nth = 1; nth < 10000; ++nth) {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    // The count is taken after the detach, so the blocks of the previous load are not in it and a
    // failed load has to come back to exactly this number.
    const std::size_t blocksBefore = soft::LiveHeapBlocks();
    // The fault is armed right before the attach, so nth counts the allocations of the load and
    // not those of the test around it.
    soft::FailAllocation(nth);
    const BOOL loaded = DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    // Faults are cleared before anything is checked; one still waiting could otherwise strike an
    // allocation made by the checks themselves.
    soft::ClearFaults();
    if (loaded == TRUE) break;  // every allocation of the load has been failed once
    ++failures;
    SCOPED_TRACE(nth);
    EXPECT_EQ(NumeroDispositivos(), 0);
    EXPECT_EQ(AdapterTable.entries, nullptr);
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    EXPECT_EQ(soft::LiveHeapBlocks(), blocksBefore);
  }
  // Without a lower bound the test would pass without having tested anything if the faults never
  // reached the load's allocations.
  EXPECT_GT(failures, 10) << "the load should allocate strings, records and mode lists";
  // The round that broke out of the loop left the module loaded, so its table must be complete
  // again after all the failures before it.
  EXPECT_EQ(NumeroDispositivos(), 1);
  Load(soft::DefaultMachine());
}

}  // namespace

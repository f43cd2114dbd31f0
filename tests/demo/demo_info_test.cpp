// gfx_demo --info: the report names what the platform offers and what the
// device makes of it, its choice of 3D device is the library's own, and it
// starts nothing.
#include <gtest/gtest.h>

#include <functional>

#include "hosts/demo/demo_info.h"
#include "tests/common/module_fixture.h"

namespace {

const DemoModule kModule{&CrearDevice, &DestruirDevice, &NumeroDispositivos, &DescripcionDispositivo};

soft::DeviceSpec3D ReferenceDevice() {
  soft::DeviceSpec3D device = soft::MakeTnLHalDevice();
  device.desc.deviceGUID = IID_IDirect3DRefDevice;
  device.desc.dwDevCaps &= ~static_cast<DWORD>(D3DDEVCAPS_HWRASTERIZATION);
  return device;
}

soft::DeviceSpec3D SoftwareDevice() {
  soft::DeviceSpec3D device = soft::MakeHalDevice();
  device.desc.deviceGUID = IID_IDirect3DRGBDevice;
  device.desc.dwDevCaps &= ~static_cast<DWORD>(D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  return device;
}

struct ChoiceCase {
  const char* name;
  std::function<std::vector<soft::DeviceSpec3D>()> devices;
};

const ChoiceCase kChoiceCases[] = {
    {"HAL and T&L HAL", [] { return std::vector{soft::MakeHalDevice(), soft::MakeTnLHalDevice()}; }},
    {"T&L HAL first", [] { return std::vector{soft::MakeTnLHalDevice(), soft::MakeHalDevice()}; }},
    {"HAL alone", [] { return std::vector{soft::MakeHalDevice()}; }},
    {"software, then HAL", [] { return std::vector{SoftwareDevice(), soft::MakeHalDevice()}; }},
    {"reference and HAL", [] { return std::vector{ReferenceDevice(), soft::MakeHalDevice()}; }},
    {"three accepted", [] { return std::vector{soft::MakeHalDevice(), soft::MakeTnLHalDevice(), soft::MakeHalDevice()}; }},
    {"none accepted", [] { return std::vector{SoftwareDevice(), ReferenceDevice()}; }},
};

class DemoInfoTest : public test::ModuleTest {};

TEST_F(DemoInfoTest, TheOptionAsksForTheReportAlone) {
  const ParsedOptions parsed = ParseDemoOptions({"--info"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  EXPECT_TRUE(parsed.options->info);
  EXPECT_FALSE(ParseDemoOptions({}).options->info);
}

TEST_F(DemoInfoTest, ChoosesThe3DDeviceTheLibraryChooses) {
  for (const ChoiceCase& c : kChoiceCases) {
    SCOPED_TRACE(c.name);
    soft::Machine machine = soft::DefaultMachine();
    machine.adapters[0].devices = c.devices();
    Load(machine);
    std::vector<D3DDEVICEDESC7> descs;
    for (const soft::DeviceSpec3D& device : machine.adapters[0].devices) descs.push_back(device.desc);
    const int chosen = ChosenDeviceIndex(descs.data(), static_cast<int>(descs.size()));
    const DeviceRecord* record = ChooseDeviceRecord(&AdapterTable, 0);
    if (record == nullptr) {
      EXPECT_EQ(chosen, -1);
      continue;
    }
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(descs[chosen].deviceGUID, record->deviceGuid);
    EXPECT_EQ(descs[chosen].dwDevCaps, record->caps.dwDevCaps) << "the same device, not one of the same kind";
  }
}

TEST_F(DemoInfoTest, ReportsAdaptersDevicesModesAndFormatsWithoutStartingAnything) {
  HWND window = soft::CreateTestWindow(640, 480);
  const soft::DisplayState before = soft::CurrentDisplay();
  soft::ClearTrace();
  const std::string report = DeviceInfoReport(kModule, window);
  const char* const kExpected[] = {
      "adapters: 1 (the device lists 1)\n",
      "adapter 0: Primary Display Driver (primary display driver)\n",
      "  desktop: 1024x768, 32 bits\n",
      "    3D device 1: Hardware transform and lighting through Direct3D T&L HAL (IID_IDirect3DTnLHalDevice), chosen by the device\n",
      "      transform and lighting in hardware: yes\n",
      "      texture filters: NEAREST LINEAR MIPNEAREST",
      "      raster (fog, anti-aliasing, depth): FOGTABLE",
      "      stencil operations: KEEP ZERO REPLACE",
      "  texture formats of the chosen 3D device: 7\n",
      "    16 bits  A 0000F000  R 00000F00  G 000000F0  B 0000000F  DDPF_ALPHAPIXELS|DDPF_RGB\n",
      "    FourCC DXT1\n",
      "  display modes of the adapter (GetDisplayModes): 12\n",
      "  display modes of the 3D device (GetDeviceDisplayModes): 10\n",
      "  texture memory: 58720256 bytes\n",
  };
  std::size_t at = 0;
  for (const char* expected : kExpected) {
    const std::size_t found = report.find(expected, at);
    EXPECT_NE(found, std::string::npos) << "missing after offset " << at << ": " << expected << "\nreport:\n" << report;
    if (found != std::string::npos) at = found;
  }
  EXPECT_TRUE(soft::TraceLinesContaining("SetDisplayMode").empty()) << "the display is left alone";
  EXPECT_TRUE(soft::TraceLinesContaining("DDSCAPS_PRIMARYSURFACE").empty()) << "no primary surface is made";
  EXPECT_EQ(soft::CurrentDisplay().width, before.width);
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  soft::DestroyTestWindow(window);
}

}  // namespace

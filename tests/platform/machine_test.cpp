/*
 * Checks the rules for setting the simulated machine: it is refused while platform objects live or
 * when its adapters cannot be told apart, and the display starts in its desktop mode. The refusals
 * end the process, so they run as death tests and leave the machine of the test process alone.
 */
#include "tests/platform/platform_fixture.h"

namespace {

using MachineTest = PlatformTest;

TEST_F(MachineTest, SettingTheMachineWhileObjectsLiveAbortsWithAReport) {
  EXPECT_DEATH(
      {
        void* object = nullptr;
        DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
        soft::SetMachine(soft::DefaultMachine());
      },
      "SetMachine while platform objects are alive.*IDirectDraw7#1 references=1");
}

TEST_F(MachineTest, MachinesWhoseAdaptersCannotBeNamedApartAreRefused) {
  soft::Machine twoPrimaries = soft::DefaultMachine();
  twoPrimaries.adapters.push_back(twoPrimaries.adapters[0]);
  EXPECT_DEATH(soft::SetMachine(twoPrimaries), "more than one primary adapter");

  soft::Machine sameGuid = TwoAdapterMachine();
  // Index 1 is the non-primary adapter, so the copy repeats a GUID without adding a second
  // primary.
  sameGuid.adapters.push_back(sameGuid.adapters[1]);
  EXPECT_DEATH(soft::SetMachine(sameGuid), "two adapters with the same GUID");
}

TEST_F(MachineTest, DisplayStartsAtTheDesktopOfTheMachineSet) {
  soft::Machine machine = soft::DefaultMachine();
  machine.adapters[0].desktopMode = soft::MakeDisplayMode(800, 600, 16);
  soft::SetMachine(machine);

  const soft::DisplayState display = soft::CurrentDisplay();
  EXPECT_EQ(display.width, 800u);
  EXPECT_EQ(display.height, 600u);
  EXPECT_EQ(display.bitsPerPixel, 16u);
  EXPECT_FALSE(display.exclusive);

  void* object = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
  auto* directDraw = static_cast<IDirectDraw7*>(object);
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(directDraw->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xF800u) << "16 bits is 5-6-5";
  directDraw->Release();
}

}  // namespace

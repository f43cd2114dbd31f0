// StartDeviceWithMode: which of the two mode lists an index points into,
// and that an index outside that list starts nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;

// The adapter offers three modes deeper than 8 bits; the 3D devices cannot
// take 1600 pixels wide, so their list has two and differs from index 1 on.
soft::Machine MachineWhoseListsDiffer() {
  soft::Machine machine = soft::DefaultMachine();
  machine.adapters[0].displayModes = {soft::MakeDisplayMode(640, 480, 16), soft::MakeDisplayMode(1600, 1200, 32),
                                      soft::MakeDisplayMode(800, 600, 32)};
  return machine;
}

struct ListCase {
  const char* name;
  bool enable3D;
  int32_t listCount;  // of the list the configuration chooses
  DWORD widthAt1, heightAt1, bitsAt1;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

const ListCase kListCases[] = {
    {"without_3d_the_adapters_list", false, 3, 1600, 1200, 32},
    {"with_3d_the_chosen_devices_list", true, 2, 800, 600, 32},
};

class ModeChoiceTest : public DeviceTest, public ::testing::WithParamInterface<ListCase> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    UseMachine(MachineWhoseListsDiffer());
    engine_ = d_;
    engine_->Configure(GetParam().enable3D, 2, true, window_);
    engine_->SetWindow(window_);
    soft::ClearTrace();
  }

  CGFXDevice* engine_ = nullptr;
};

TEST_P(ModeChoiceTest, IndexPointsIntoTheListOfTheConfiguration) {
  ASSERT_TRUE(engine_->StartDeviceWithMode(1));
  const soft::DisplayState display = soft::CurrentDisplay();
  EXPECT_TRUE(display.exclusive);
  EXPECT_EQ(display.width, GetParam().widthAt1);
  EXPECT_EQ(display.height, GetParam().heightAt1);
  EXPECT_EQ(display.bitsPerPixel, GetParam().bitsAt1);
  EXPECT_TRUE(engine_->IsStarted());
}

TEST_P(ModeChoiceTest, IndexOutsideTheListStartsNothing) {
  for (int32_t index : {-1, GetParam().listCount}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(engine_->StartDeviceWithMode(index));
    EXPECT_TRUE(soft::TraceLines().empty()) << soft::TraceLines().front();
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    EXPECT_FALSE(engine_->IsStarted());
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ModeChoiceTest, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The forwarding device: every row of the slot list sits at its position in
// the interface's table and in the forwarding device's, every call reaches
// the inner device with the engine's arguments and comes back with the inner
// device's answer, and the observer sees both sides of each call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forwarding/forwarding_device.h"
#include "platform/soft/control.h"
#include "tests/common/device_fixture.h"

namespace {

// What an observer saw, one line per hook: "before 40 SetMatrix", "after 40
// SetMatrix 1".
struct CallLog {
  std::vector<std::string> lines;
  const Matrix43* matrixSeenBefore = nullptr;
  float firstMatrixValueAfterGet = 0;
};

struct LoggingObserver {
  explicit LoggingObserver(CallLog* log) : log(log) {}
  ~LoggingObserver() { log->lines.push_back("observer destroyed"); }

  template <int Index, typename... Arguments>
  void Before(forwarding::Slot<Index> slot, Arguments&...) {
    log->lines.push_back("before " + std::to_string(slot.index) + " " + slot.name);
  }
  void Before(forwarding::Slot<40> slot, const Matrix43*& matrix, MatrixTarget&) {
    log->matrixSeenBefore = matrix;
    log->lines.push_back(std::string("before 40 ") + slot.name);
  }

  template <int Index, typename Answer, typename... Arguments>
  void After(forwarding::Slot<Index> slot, Answer& answer, Arguments&...) {
    std::string line = "after " + std::to_string(slot.index) + " " + slot.name;
    if constexpr (std::is_same_v<Answer, bool>) line += answer ? " true" : " false";
    log->lines.push_back(line);
  }
  void After(forwarding::Slot<41>, bool& answer, Matrix43*& out, MatrixTarget&) {
    log->firstMatrixValueAfterGet = reinterpret_cast<const float*>(out)[0];
    log->lines.push_back(std::string("after 41 GetMatrix") + (answer ? " true" : " false"));
  }

  CallLog* log;
};

using LoggingDevice = forwarding::ForwardingDevice<LoggingObserver>;

template <typename Member>
std::ptrdiff_t TableSlotOf(Member member) {
  static_assert(sizeof member == 2 * sizeof(std::ptrdiff_t), "Itanium pointer to member function");
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  if ((words[0] & 1) == 0) return -1;  // not virtual
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

struct SlotPosition {
  int index;
  const char* name;
  std::ptrdiff_t inOwner;
  std::ptrdiff_t inForwardingDevice;
};

#define GFX_POSITION_ROW(index, owner, name, answer, parameters, arguments) \
  SlotPosition{index, #name, TableSlotOf(&owner::name), TableSlotOf(&LoggingDevice::name)},

TEST(SlotListTest, EveryRowSitsAtItsSlotInTheInterfaceAndInTheForwardingDevice) {
  const SlotPosition positions[] = {GFX_DEVICE_SLOT_LIST(GFX_POSITION_ROW)};
  static_assert(std::size(positions) == kDeviceSlotCount);
  for (const SlotPosition& row : positions) {
    EXPECT_EQ(row.inOwner, row.index) << row.name;
    EXPECT_EQ(row.inForwardingDevice, row.index) << row.name;
    EXPECT_STREQ(forwarding::kSlotNames[row.index], row.name);
  }
}
#undef GFX_POSITION_ROW

class ForwardingDeviceTest : public test::DeviceTest {
 protected:
  // The started device wrapped; the fixture then destroys the wrapper, and
  // its teardown fails if the inner device left anything alive.
  void Wrap() {
    ASSERT_TRUE(Start(test::ModeOf(640, 480, 32), false));
    forwarding_ = LoggingDevice::Create(device_, &log_);
    ASSERT_NE(forwarding_, nullptr);
    device_ = forwarding_;
    log_.lines.clear();
  }

  CallLog log_;
  LoggingDevice* forwarding_ = nullptr;
};

TEST_F(ForwardingDeviceTest, CallsReachTheInnerDeviceAndAnswerWhatItAnswers) {
  Wrap();
  const Matrix43 matrix{{2, 0, 0, 0, 3, 0, 0, 0, 4, 5, 6, 7}};
  EXPECT_TRUE(forwarding_->SetMatrix(&matrix, MatrixTarget::World));
  Matrix43 readBack{};
  EXPECT_TRUE(forwarding_->GetMatrix(&readBack, MatrixTarget::World));
  EXPECT_EQ(0, std::memcmp(&readBack, &matrix, sizeof matrix)) << "the inner device's matrix came back";
  EXPECT_EQ(log_.matrixSeenBefore, &matrix) << "the observer sees the engine's own pointer";
  EXPECT_EQ(log_.firstMatrixValueAfterGet, 2.0f) << "After sees what the inner device wrote";

  EXPECT_TRUE(forwarding_->SetFogEnabled(1));
  EXPECT_TRUE(d_->IsFogEnabled()) << "the inner device took the state";
  EXPECT_TRUE(forwarding_->IsFogEnabled());
  TextureDesc desc{};
  EXPECT_EQ(forwarding_->GetTextureDesc(&desc, nullptr), &desc) << "results by pointer come back as given";
  forwarding_->Shutdown();
  EXPECT_FALSE(d_->IsStarted());

  const std::vector<std::string> expected = {
      "before 40 SetMatrix",     "after 40 SetMatrix true",   "before 41 GetMatrix",
      "after 41 GetMatrix true", "before 128 SetFogEnabled",  "after 128 SetFogEnabled true",
      "before 127 IsFogEnabled", "after 127 IsFogEnabled true", "before 25 GetTextureDesc",
      "after 25 GetTextureDesc", "before 2 Shutdown",         "after 2 Shutdown",
  };
  EXPECT_EQ(log_.lines, expected);
}

TEST_F(ForwardingDeviceTest, TheTestQuadSlotReachesTheInnerDeviceThroughItsTable) {
  Wrap();
  soft::ClearTrace();
  forwarding_->DrawTestQuad();
  EXPECT_TRUE(test::TraceHasInOrder({".BeginScene() -> D3D_OK", ".DrawIndexedPrimitive(", ".EndScene() -> D3D_OK"}));
  const std::vector<std::string> expected = {"before 172 DrawTestQuad", "after 172 DrawTestQuad"};
  EXPECT_EQ(log_.lines, expected);
}

TEST_F(ForwardingDeviceTest, SlotZeroDestroysTheInnerDeviceThenTheObserverThenItself) {
  Wrap();
  forwarding_->Shutdown();
  d_ = nullptr;  // gone with the wrapper
  DestruirDevice(&device_);
  const std::vector<std::string> expected = {"before 2 Shutdown", "after 2 Shutdown", "before 0 DeletingDestructor", "after 0 DeletingDestructor",
                                             "observer destroyed"};
  EXPECT_EQ(log_.lines, expected);
  // The fixture's teardown checks that no heap block of either device is
  // left.
}

}  // namespace

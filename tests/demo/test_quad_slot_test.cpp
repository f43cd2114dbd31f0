// The demo reaches the Direct3D device's test quad through its slot of the
// virtual table (hosts/demo/test_quad_slot.h), as the Windows demo must: a
// wrong slot number would make some other call here.
#include <gtest/gtest.h>

#include "hosts/demo/test_quad_slot.h"
#include "tests/common/device_fixture.h"

namespace {

class TestQuadSlotTest : public test::DeviceTest {};

TEST_F(TestQuadSlotTest, SlotCallsTheTestQuadOfTheDevice) {
  ASSERT_TRUE(Start(test::ModeOf(640, 480, 32), false));
  soft::ClearTrace();
  DrawTestQuad(*device_);
  EXPECT_TRUE(test::TraceHasInOrder({".BeginScene() -> D3D_OK", ".DrawIndexedPrimitive(", ".EndScene() -> D3D_OK"}));
  EXPECT_EQ(soft::TraceLines().size(), 3u);
}

}  // namespace

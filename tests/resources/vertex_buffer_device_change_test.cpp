// Vertex buffers that outlive a change of the 3D device in use: made while
// the device ran without Direct3D's transform-and-lighting device (switched
// to two dimensions, where buffers are plain system memory), then locked
// after a switch back onto it, and the other way round. A buffer's locks
// follow how it was made.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resources/vertex_formats.h"
#include "tests/common/device_fixture.h"
#include "tests/common/vertex_buffer_bytes.h"

namespace {

using test::DeviceTest;
using test::ModeOf;
using test::Pattern;
using test::PlatformBytes;

constexpr uint32_t kPositionNormalDiffuse = 0x00D;  // 28 bytes
constexpr uint32_t kVertexCount = 4;

class VertexBufferDeviceChangeTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    ASSERT_TRUE(d_->vertexBuffers.m_hardwareTransform);
  }

  void TearDown() override {
    if (record_ != nullptr) d_->DestroyVertexBuffer(record_);
    DeviceTest::TearDown();
  }

  // A mode switch in the window, with or without Direct3D.
  void SwitchTo(bool enable3D) {
    d_->Configure(enable3D, 2, false, window_);
    const DisplayMode mode = ModeOf(640, 480, 32);
    ASSERT_TRUE(d_->SwitchMode(window_, false, &mode));
    ASSERT_EQ(d_->vertexBuffers.m_hardwareTransform, enable3D);
  }

  void MakeBuffer() {
    const VertexBufferDesc desc{0, 0, kVertexCount, nullptr, kPositionNormalDiffuse};
    record_ = d_->CreateEmptyVertexBuffer(&desc, 0);
    ASSERT_NE(record_, nullptr);
  }

  // An ordinary lock that hands out the buffer's vertices, filled and
  // unlocked.
  void Write(const std::vector<uint8_t>& pattern) {
    VertexBufferDesc locked{};
    ASSERT_TRUE(d_->LockVertexBuffer(record_, &locked));
    ASSERT_NE(locked.vertices, nullptr) << "a lock that answers true hands out the vertices";
    std::memcpy(locked.vertices, pattern.data(), pattern.size());
    EXPECT_TRUE(d_->UnlockVertexBuffer(record_));
  }

  VertexBufferRecord* record_ = nullptr;
};

TEST_F(VertexBufferDeviceChangeTest, ASystemMemoryBufferIsLockedDirectlyOnTheTransformDevice) {
  SwitchTo(false);
  MakeBuffer();
  EXPECT_EQ(record_->systemCopy, nullptr) << "made without the transform device: no copy";
  SwitchTo(true);

  const std::vector<uint8_t> pattern = Pattern(kVertexCount * VertexSize(kPositionNormalDiffuse), 0x31, 5);
  Write(pattern);
  EXPECT_EQ(PlatformBytes(record_->buffer), pattern);
}

TEST_F(VertexBufferDeviceChangeTest, ABufferWithACopyKeepsWhatIsWrittenWithoutTheTransformDevice) {
  MakeBuffer();
  ASSERT_NE(record_->systemCopy, nullptr);
  SwitchTo(false);

  const std::vector<uint8_t> pattern = Pattern(kVertexCount * VertexSize(kPositionNormalDiffuse), 0x31, 5);
  Write(pattern);
  EXPECT_EQ(std::vector<uint8_t>(record_->systemCopy, record_->systemCopy + pattern.size()), pattern);
  SwitchTo(true);
  EXPECT_EQ(PlatformBytes(record_->buffer), pattern) << "the switch back rebuilds the buffer from its copy";
}

}  // namespace

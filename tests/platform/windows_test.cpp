/*
 * Checks the platform's window calls, GetClientRect and ClientToScreen, against test windows of
 * known size and place. The fixture owns one window of 640 by 480 at 100, 50, which tests resize,
 * minimise or query; the wrap-around cases make further windows because each needs its own origin.
 * Results, trace lines and failures are all checked through the same two calls.
 */
#include <climits>

#include "tests/platform/platform_fixture.h"

namespace {

class WindowsTest : public PlatformTest {
 protected:
  // The window goes before the base fixture is torn down, the reverse of the order in which they
  // came to be.
  void TearDown() override {
    soft::DestroyTestWindow(window_);
    PlatformTest::TearDown();
  }
  // Made while the test object is constructed, after the base class part and before SetUp runs.
  HWND window_ = soft::CreateTestWindow(640, 480, 100, 50);
};

TEST_F(WindowsTest, ClientRectAndScreenCornersFollowTheWindow) {
  // Starts at -1 throughout, so the expected zeros prove that left and top were written.
  RECT client{-1, -1, -1, -1};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ((std::vector<LONG>{client.left, client.top, client.right, client.bottom}),
            (std::vector<LONG>{0, 0, 640, 480}));
  // The window's origin is added to the point: 640 + 100 = 740 and 480 + 50 = 530.
  POINT corner{640, 480};
  ASSERT_TRUE(ClientToScreen(window_, &corner));
  EXPECT_EQ(corner.x, 740);
  EXPECT_EQ(corner.y, 530);

  soft::ResizeTestWindow(window_, 800, 600);
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
}

// The system adds the window's origin in 32 bits and lets the sum wrap
// around; so does the platform, without overflowing a signed int.
TEST_F(WindowsTest, ClientToScreenWrapsAroundAt32Bits) {
  struct Case {
    const char* what;
    int originX, originY;
    POINT given;
    POINT expected;
  };
  // One step past INT_MAX is INT_MIN, so INT_MAX + 100 becomes INT_MIN + 99. Going down, INT_MIN -
  // 100 becomes INT_MAX - 99 in the same way. The last two rows do not wrap.
  const Case cases[] = {
      {"largest point right and below the origin", 100, 50, {INT_MAX, INT_MAX},
       {INT_MIN + 99, INT_MIN + 49}},
      {"smallest point left of and above the origin", -100, -50, {INT_MIN, INT_MIN},
       {INT_MAX - 99, INT_MAX - 49}},
      {"smallest point right and below the origin", 100, 50, {INT_MIN, INT_MIN}, {INT_MIN + 100, INT_MIN + 50}},
      {"largest point at the origin", 0, 0, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND window = soft::CreateTestWindow(640, 480, c.originX, c.originY);
    POINT point = c.given;
    EXPECT_TRUE(ClientToScreen(window, &point));
    EXPECT_EQ(point.x, c.expected.x);
    EXPECT_EQ(point.y, c.expected.y);
    soft::DestroyTestWindow(window);
  }

  // A minimised window sits at -32000, -32000.
  soft::MinimizeTestWindow(window_);
  // Only x wraps: INT_MIN - 32000 comes round to INT_MAX - 31999, while y is simply 0 - 32000.
  POINT point{INT_MIN, 0};
  EXPECT_TRUE(ClientToScreen(window_, &point));
  EXPECT_EQ(point.x, INT_MAX - 31999);
  EXPECT_EQ(point.y, -32000);
}

TEST_F(WindowsTest, MinimizedWindowHasAnEmptyClientArea) {
  soft::MinimizeTestWindow(window_);
  RECT client{1, 1, 1, 1};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right - client.left, 0);
  EXPECT_EQ(client.bottom - client.top, 0);
}

TEST_F(WindowsTest, CallsAreTracedWithWhatTheyAnswered) {
  RECT client;
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // A point is traced as it was before and after the call, since the call overwrites it in place.
  EXPECT_EQ(soft::TraceLines(), (std::vector<std::string>{
                                    "GetClientRect(window=HWND#1, rect={0,0,640,480}) -> TRUE",
                                    "ClientToScreen(window=HWND#1, point={0,0}->{100,50}) -> TRUE",
                                }));
}

TEST_F(WindowsTest, UnknownWindowOrInjectedFaultAnswersFalse) {
  RECT client{7, 7, 7, 7};
  EXPECT_FALSE(GetClientRect(nullptr, &client));
  // Makes the next GetClientRect fail, once: the call after the failed one succeeds on the same
  // window.
  soft::FailCall("GetClientRect", 1, E_FAIL);
  EXPECT_FALSE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right, 7) << "a failed call leaves the rectangle alone";
  EXPECT_TRUE(GetClientRect(window_, &client));
}

}  // namespace

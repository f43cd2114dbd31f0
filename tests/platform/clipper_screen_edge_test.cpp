// Window clippers of windows at the edge of 32-bit screen coordinates: the
// window's right and bottom edges wrap as ClientToScreen wraps them, so a
// window reaching past the largest coordinate covers no pixel of the screen.
#include "tests/platform/display_fixture.h"

namespace {

struct EdgeWindow {
  const char* name;
  int x;
  int y;
};

void PrintTo(const EdgeWindow& c, std::ostream* out) { *out << c.name; }

constexpr int kEdgeWindowWidth = 320;
constexpr int kEdgeWindowHeight = 240;
constexpr EdgeWindow kEdgeWindows[] = {
    {"PastTheRightEdge", 0x7FFFFF00, 0},
    {"PastTheBottomEdge", 0, 0x7FFFFF80},
    {"PastBoth", 0x7FFFFFFF, 0x7FFFFFFF},
};

class ClipperAtTheScreenEdge : public DisplayTest, public ::testing::WithParamInterface<EdgeWindow> {};

TEST_P(ClipperAtTheScreenEdge, ClippedBltDrawsNothing) {
  Windowed();
  HWND edge = soft::CreateTestWindow(kEdgeWindowWidth, kEdgeWindowHeight, GetParam().x, GetParam().y);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(directDraw_->CreateClipper(0, &clipper, nullptr), DD_OK);
  Keep(clipper);
  ASSERT_EQ(clipper->SetHWnd(0, edge), DD_OK);
  IDirectDrawSurface7* primary = Primary();
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);

  IDirectDrawSurface7* source = Plain(64, 64);
  RECT all{0, 0, 64, 64};
  ASSERT_EQ(Fill(source, &all, 0x00FF00), DD_OK);
  RECT target{0, 0, 64, 64};
  EXPECT_EQ(primary->Blt(&target, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);

  HWND corner = soft::CreateTestWindow(64, 64, 0, 0);
  const soft::Frame frame = soft::ReadWindowFrame(corner);
  soft::DestroyTestWindow(corner);
  soft::DestroyTestWindow(edge);
  EXPECT_EQ(frame.At(0, 0), 0u);
  EXPECT_EQ(frame.At(63, 63), 0u);
}

INSTANTIATE_TEST_SUITE_P(EdgeWindows, ClipperAtTheScreenEdge, ::testing::ValuesIn(kEdgeWindows),
                         [](const ::testing::TestParamInfo<EdgeWindow>& info) { return info.param.name; });

}  // namespace

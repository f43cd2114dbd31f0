// Screen positions the fixed-point set-up cannot hold and clipping cannot
// bring into the guard band: not a number, or infinite, as pre-transformed
// vertices can give them. The primitive with such a corner is drawn
// nowhere; the primitives around it are drawn as usual.
#include <limits>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

// Every test here runs once for each value in the table. It draws primitives that carry the value
// in a corner, counts the lit pixels of a fresh Canvas, then draws ordinary geometry into the same
// Canvas. The first count must be zero and the second exact, so a bad vertex may neither leave
// pixels nor disturb a later draw with the same state and renderer.
struct NonFinitePosition {
  const char* name;
  float value;
};

void PrintTo(const NonFinitePosition& c, std::ostream* out) { *out << c.name; }

constexpr NonFinitePosition kNonFinitePositions[] = {
    {"NotANumber", std::numeric_limits<float>::quiet_NaN()},
    {"Infinite", std::numeric_limits<float>::infinity()},
    {"MinusInfinite", -std::numeric_limits<float>::infinity()},
};

class RenderNonFinitePositionTest : public RenderTest, public ::testing::WithParamInterface<NonFinitePosition> {
 protected:
  // Untouched pixels are zero from the Buffer's construction; masking off alpha keeps them
  // uncounted whatever alpha they unpack to.
  static int Drawn(const Canvas& canvas) {
    int drawn = 0;
    for (int y = 0; y < canvas.color.height; ++y)
      for (int x = 0; x < canvas.color.width; ++x) drawn += (canvas.Argb(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return drawn;
  }
};

TEST_P(RenderNonFinitePositionTest, ATriangleWithSuchACornerIsDrawnNowhere) {
  Canvas canvas(32, 32);
  soft::DeviceState state = StateFor(canvas);
  // With culling off, an empty canvas cannot be put down to a triangle's winding.
  state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  const float bad = GetParam().value;
  // The bad value goes into x alone, then y alone, then both coordinates of one corner.
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, {Tl(2, 2), Tl(bad, 4), Tl(4, 28)});
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, {Tl(2, 2), Tl(28, 2), Tl(2, bad)});
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, {Tl(bad, bad), Tl(28, 2), Tl(2, 28)});
  EXPECT_EQ(Drawn(canvas), 0);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(4, 4, 8, 8));
  EXPECT_EQ(Drawn(canvas), 16) << "a rectangle of 4 x 4 pixels after them";
}

TEST_P(RenderNonFinitePositionTest, ALineOrAPointAtSuchAPositionIsDrawnNowhere) {
  Canvas canvas(32, 32);
  soft::DeviceState state = StateFor(canvas);
  const float bad = GetParam().value;
  // The vertices pair up as two lines, so the bad position is once the second end and once the
  // first.
  DrawTl(state, canvas, D3DPT_LINELIST, {Tl(2, 2), Tl(bad, 20), Tl(20, bad), Tl(2, 30)});
  DrawTl(state, canvas, D3DPT_POINTLIST, {Tl(bad, 5), Tl(5, bad)});
  EXPECT_EQ(Drawn(canvas), 0);
  DrawTl(state, canvas, D3DPT_POINTLIST, {Tl(5, 5)});
  EXPECT_EQ(Drawn(canvas), 1) << "a point after them";
}

INSTANTIATE_TEST_SUITE_P(NonFinitePositions, RenderNonFinitePositionTest, ::testing::ValuesIn(kNonFinitePositions),
                         [](const ::testing::TestParamInfo<NonFinitePosition>& info) { return info.param.name; });

}  // namespace

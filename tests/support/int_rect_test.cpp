// Integer rectangles: whether two overlap, and their common part.
#include "support/int_rect.h"

#include <gtest/gtest.h>

namespace {

// Runs each pair of rectangles through Intersects in both orders, then narrows a copy of the first
// with Intersect and compares the four edges. Right and bottom are exclusive, so {0, 0, 10, 10}
// and {10, 0, 20, 10} meet at x = 10 without intersecting.
TEST(IntRectTest, IntersectsOnlyWhenAnAreaIsShared) {
  struct Case {
    const char* name;
    IntRect a, b;
    bool intersects;
    IntRect common;
  };
  const Case cases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
      {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
      {"sharing the right edge", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {10, 0, 10, 10}},
      {"sharing the bottom edge", {0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 10, 10, 10}},
      {"sharing a corner", {0, 0, 10, 10}, {10, 10, 20, 20}, false, {10, 10, 10, 10}},
      {"apart", {0, 0, 10, 10}, {-20, 0, -10, 10}, false, {0, 0, -10, 10}},
      {"one pixel of overlap", {0, 0, 10, 10}, {9, 9, 20, 20}, true, {9, 9, 10, 10}},
      {"overlapping across but not down", {0, 0, 10, 10}, {5, 20, 15, 30}, false, {5, 20, 10, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects) << c.name;
    EXPECT_EQ(c.b.Intersects(c.a), c.intersects) << c.name << ", the other way round";
    // Intersect narrows its own rectangle and returns it, hence the copy. With nothing shared, the
    // edges are still the larger left and the smaller right: "apart" gives left 0 and right -10,
    // an inverted rectangle that only Intersects can tell from a real area.
    IntRect common = c.a;
    EXPECT_EQ(&common.Intersect(c.b), &common);
    EXPECT_EQ(common.left, c.common.left) << c.name;
    EXPECT_EQ(common.top, c.common.top) << c.name;
    EXPECT_EQ(common.right, c.common.right) << c.name;
    EXPECT_EQ(common.bottom, c.common.bottom) << c.name;
  }
}

}  // namespace

// Comparing two pictures of the scene: the share within the tolerance (the
// tolerance itself included), the largest differences, where the others
// lie, and the difference image.
#include <gtest/gtest.h>

#include "hosts/demo/image_compare.h"

namespace {

// Compares a flat grey picture with a copy in which a few chosen pixels are recoloured, so every
// expected count, rectangle and tile can be worked out by hand. The tests share one picture size
// and a tolerance of 16 per channel. The size is not a multiple of the tile size, so the last
// column and row are partial tiles.
constexpr int kWidth = 130, kHeight = 70;  // three tile columns, two tile rows
constexpr uint32_t kGrey = 0x808080;

PngImage Flat(uint32_t colour) {
  return PngImage{kWidth, kHeight, std::vector<uint32_t>(static_cast<std::size_t>(kWidth) * kHeight, colour)};
}

struct Change {
  int x, y;
  uint32_t colour;
};

TEST(ImageCompareTest, CountsThePixelsWithinTheTolerance) {
  struct Case {
    const char* name;
    std::vector<Change> changes;
    int64_t outside;
    // The largest difference per channel over the whole picture, counting pixels within the
    // tolerance too.
    int largest[3];
    // Bounds of the pixels outside the tolerance, with right and bottom one past the last: a
    // single pixel at (5, 6) gives 5, 6, 6, 7. All are 0 when there are none.
    int left, top, right, bottom;
  };
  // Grey is 128 per channel, so 0x90 is 16 above it, 0x91 is 17 above and 0x6F is 17 below.
  const Case cases[] = {
      {"the same picture", {}, 0, {0, 0, 0}, 0, 0, 0, 0},
      {"16 off in each channel is within", {{5, 5, 0x909090}}, 0, {16, 16, 16}, 0, 0, 0, 0},
      {"17 off in red alone is not", {{5, 6, 0x918080}}, 1, {17, 0, 0}, 5, 6, 6, 7},
      {"17 under in blue is not", {{129, 69, 0x80806F}}, 1, {0, 0, 17}, 129, 69, 130, 70},
      {"two apart span a rectangle", {{3, 60, 0x8080FF}, {100, 2, 0x008080}}, 2, {128, 0, 127}, 3, 2, 101, 61},
  };
  const PngImage first = Flat(kGrey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngImage second = Flat(kGrey);
    for (const Change& change : c.changes) second.pixels[change.y * kWidth + change.x] = change.colour;
    const ImageComparison result = CompareImages(first, second, 16);
    EXPECT_EQ(result.pixels, kWidth * kHeight);
    EXPECT_EQ(result.pixels - result.within, c.outside);
    EXPECT_DOUBLE_EQ(result.share, static_cast<double>(result.within) / (kWidth * kHeight));
    for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(result.largest[channel], c.largest[channel]) << channel;
    EXPECT_EQ(result.left, c.left);
    EXPECT_EQ(result.top, c.top);
    EXPECT_EQ(result.right, c.right);
    EXPECT_EQ(result.bottom, c.bottom);
  }
}

TEST(ImageCompareTest, CountsThePixelsOutsidePerTile) {
  PngImage second = Flat(kGrey);
  // The first two pixels are opposite corners of tile 0 and (64, 0) begins tile 1. (129, 69) lies
  // in column 2 of row 1, index 1 * 3 + 2 = 5.
  for (const Change& change : {Change{0, 0, 0}, Change{63, 63, 0}, Change{64, 0, 0}, Change{129, 69, 0}})
    second.pixels[change.y * kWidth + change.x] = change.colour;
  const ImageComparison result = CompareImages(Flat(kGrey), second, 16);
  ASSERT_EQ(result.tileColumns, 3);
  ASSERT_EQ(result.tileRows, 2);
  EXPECT_EQ(result.outsideByTile, (std::vector<int64_t>{2, 1, 0, 0, 0, 1}));
}

TEST(ImageCompareTest, DifferenceImageIsRedWhereOutsideAndDimGreyElsewhere) {
  PngImage second = Flat(kGrey);
  second.pixels[10] = 0x80FF80;   // 127 off in green
  second.pixels[11] = 0x8F8F8F;   // 15 off: within
  const PngImage difference = DifferenceImage(Flat(kGrey), second, 16);
  ASSERT_EQ(difference.width, kWidth);
  ASSERT_EQ(difference.height, kHeight);
  // The halving truncates: 128 + 63 = 191, which is 0xBF.
  EXPECT_EQ(difference.pixels[10], 0xBF0000u);  // 128 + 127 / 2
  // 128 / 3 truncates to 42, or 0x2A; a pixel within the tolerance looks the same as an unchanged
  // one.
  EXPECT_EQ(difference.pixels[11], 0x2A2A2Au);  // the first picture's grey at a third
  EXPECT_EQ(difference.pixels[12], 0x2A2A2Au);
}

}  // namespace

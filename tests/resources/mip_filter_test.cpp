// The box filter that computes mipmap levels from the top level.
#include "resources/mip_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "reference_box_filter.h"
#include "test_image.h"

namespace {

using test::kFiller;
using test::kNoColorKey;
using test::kR5G6B5;
using test::kR8G8B8;
using test::kX8R8G8B8;
using test::PixelFormat;
using test::TestImage;

// A depth of 15 still takes two bytes a pixel, and the top bit lies in no mask, so it is never
// summed and comes out as 0.
constexpr PixelFormat kX1R5G5B5{"X1R5G5B5", 15, 0x7C00, 0x03E0, 0x001F, 0};
constexpr PixelFormat kA1R5G5B5{"A1R5G5B5", 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr PixelFormat kA4R4G4B4{"A4R4G4B4", 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr PixelFormat kA8R8G8B8{"A8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// Masks no pixel format of the device has, for the paths they force: wide
// 2-byte channels whose sums need more than 16 bits, channels with holes, and
// a 24-bit channel whose block sums need more than 32 bits.
constexpr PixelFormat kOneWideChannel16{"one 16-bit channel", 16, 0xFFFF, 0, 0, 0};
// The largest value is 8191, so eight pixels sum to 65528 and just fit in 16 bits, while a ninth
// does not.
constexpr PixelFormat k13BitChannel16{"a 13-bit channel", 16, 0x1FFF, 0xE000, 0, 0};
// The largest value is 16383: a 2x2 block sums to at most 65532 and fits in 16 bits, a fifth pixel
// overflows them.
constexpr PixelFormat k14BitChannel16{"a 14-bit channel", 16, 0x3FFF, 0xC000, 0, 0};
// Shifting 0xF0F0 down by four leaves 0x0F0F, so the holes stay inside the value. An average can
// set bits in a hole, and these must be masked off before the pixel is written.
constexpr PixelFormat kSplitMasks16{"split masks", 16, 0xF0F0, 0x0F0F, 0, 0};
// Up to 256 full pixels sum to less than 2 to the 32nd; the 257th overflows. A 64x64 source
// brought down to one pixel gets there with 4096.
constexpr PixelFormat kWideChannel32{"24-bit channel", 32, 0xFFFFFF00, 0xFF, 0, 0};

constexpr uint32_t kMagenta565 = 0xF81F;

// Takes channel values, not 8-bit colours: red and blue up to 31, green up to 63. Nothing is
// clamped, so a green of 64 would turn into a red of 1.
constexpr uint32_t Rgb565(uint32_t r, uint32_t g, uint32_t b) { return r << 11 | g << 5 | b; }
constexpr uint32_t R565(uint32_t r) { return Rgb565(r, 0, 0); }
constexpr uint32_t R555(uint32_t r) { return r << 10; }

// Pixels are compared as text so that a failure prints them in hex. The list 127, 0 gives "0x7F
// 0x0", and a different number of pixels makes the texts differ too.
std::string Hex(const std::vector<uint32_t>& pixels) {
  std::string text;
  for (uint32_t pixel : pixels) {
    char item[16];
    std::snprintf(item, sizeof item, "%s0x%X", text.empty() ? "" : " ", pixel);
    text += item;
  }
  return text;
}

// One hand-worked case. The key and format go to the source and the level alike, and both pixel
// lists must hold exactly width times height entries in row order.
struct Example {
  const char* what;
  PixelFormat format;
  uint32_t colorKey;
  uint32_t sourceWidth;
  uint32_t sourceHeight;
  std::vector<uint32_t> source;  // row order
  uint32_t levelWidth;
  uint32_t levelHeight;
  std::vector<uint32_t> expected;
};

// The first example shows the carry. The left block's reds sum to 1, and 1 / 4 gives 0 with
// remainder 1. The right block's sum to 3, the carried 1 makes 4, and 4 / 4 gives 1. Without the
// carry both pixels would be 0.
TEST(BoxFilterTest, ExamplesGiveTheirExactPixels) {
  constexpr uint32_t K = kMagenta565;
  // A is also the mean of the bottom right block in the keyed example: with two keyed pixels left
  // out, Q and 0 remain, and (2, 4, 6) / 2 is (1, 2, 3).
  const uint32_t A = Rgb565(1, 2, 3);
  const uint32_t P = Rgb565(5, 10, 15);
  const uint32_t Q = Rgb565(2, 4, 6);
  // The divisor is the number of pixels that count, not the block's size. With the key 0x0000FF,
  // two reds of 255 and one black pixel give 510 / 3 = 170, which is 0xAA. With no key set, the
  // key value still equals a 32-bit pixel with all bits set, so only depths below 32 bits count
  // such a pixel.
  const Example examples[] = {
      {"a red remainder carries on to the next block", kR5G6B5, kNoColorKey, 4, 2,
       {R565(1), R565(0), R565(1), R565(1),
        R565(0), R565(0), R565(1), R565(0)},
       2, 1, {R565(0), R565(1)}},
      {"a carry that rounded a block up is spent", kR5G6B5, kNoColorKey, 6, 2,
       {R565(1), R565(0), R565(1), R565(1), R565(1), R565(1),
        R565(0), R565(0), R565(1), R565(0), R565(1), R565(0)},
       3, 1, {R565(0), R565(1), R565(0)}},
      {"carries run on from the end of a row to the next row", kR5G6B5, kNoColorKey, 2, 4,
       {R565(1), R565(0),
        R565(0), R565(0),
        R565(1), R565(1),
        R565(1), R565(0)},
       1, 2, {R565(0), R565(1)}},
      {"each channel carries its own remainder", kR5G6B5, kNoColorKey, 4, 2,
       {Rgb565(0, 3, 0), Rgb565(0, 0, 2), Rgb565(0, 1, 2), 0,
        0, 0, 0, 0},
       2, 1, {0, Rgb565(0, 1, 1)}},
      {"blocks of three pixels carry the remainder of a division by three", kR5G6B5, kNoColorKey, 6, 1,
       {R565(1), R565(1), R565(0), R565(0), R565(0), R565(1)},
       2, 1, {R565(0), R565(1)}},
      {"15-bit pixels carry like 16-bit ones", kX1R5G5B5, kNoColorKey, 4, 2,
       {R555(1), R555(0), R555(1), R555(1),
        R555(0), R555(0), R555(1), R555(0)},
       2, 1, {R555(0), R555(1)}},
      {"a keyed block gives the key, three keyed pixels give the fourth", kR5G6B5, K, 4, 4,
       {K, K, K, K,
        K, K, K, P,
        A, A, K, K,
        A, A, Q, 0},
       2, 2, {K, P, A, A}},
      {"a keyed block leaves the carries as they were", kR5G6B5, K, 6, 2,
       {R565(1), R565(0), K, K, R565(1), R565(1),
        R565(0), R565(0), K, K, R565(1), R565(0)},
       3, 1, {R565(0), K, R565(1)}},
      {"a keyed block of 2-byte pixels gives the key's low 16 bits", kR5G6B5, 0x0000'1234, 2, 2,
       {0x1234, 0x1234, 0x1234, 0x1234}, 1, 1, {0x1234}},
      {"without a key a 2-byte pixel with all bits set counts", kR5G6B5, kNoColorKey, 2, 2,
       {0xFFFF, 0, 0, 0}, 1, 1, {Rgb565(7, 15, 7)}},
      {"a key above 16 bits matches no 2-byte pixel", kR5G6B5, 0x1F81F, 2, 2,
       {0xF81F, 0, 0, 0}, 1, 1, {Rgb565(7, 0, 7)}},
      {"a 32-bit block keeps its red channel", kX8R8G8B8, kNoColorKey, 2, 2,
       {0x00FF0000, 0x00FF0000,
        0, 0},
       1, 1, {0x007F0000}},
      {"32-bit averages truncate and carry nothing", kX8R8G8B8, kNoColorKey, 4, 2,
       {0x010000, 0, 0x010000, 0x010000,
        0, 0, 0x010000, 0},
       2, 1, {0, 0}},
      {"without a key a 32-bit pixel with all bits set is left out", kX8R8G8B8, kNoColorKey, 2, 2,
       {0xFFFFFFFF, 0xFFFFFFFF, 0x020000, 0x040000}, 1, 1, {0x030000}},
      {"without a key a block of 32-bit pixels with all bits set gives them", kX8R8G8B8, kNoColorKey, 2, 2,
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 1, 1, {0xFFFFFFFF}},
      {"a 32-bit key is compared on all 32 bits", kX8R8G8B8, 0x00FF00FF, 2, 2,
       {0xFFFF00FF, 0x00FF00FF, 0, 0}, 1, 1, {0x00550055}},
      {"24-bit pixels are three bytes, lowest first", kR8G8B8, 0x0000FF, 2, 2,
       {0xFF0000, 0xFF0000, 0x0000FF, 0}, 1, 1, {0xAA0000}},
      {"without a key a 24-bit pixel with all bits set counts", kR8G8B8, kNoColorKey, 2, 2,
       {0xFFFFFF, 0, 0, 0}, 1, 1, {0x3F3F3F}},
      {"a keyed block of 24-bit pixels gives the key", kR8G8B8, 0x123456, 2, 2,
       {0x123456, 0x123456, 0x123456, 0x123456}, 1, 1, {0x123456}},
  };
  for (const Example& c : examples) {
    SCOPED_TRACE(c.what);
    // Neither image has row padding here; the random test below covers padded rows.
    TestImage source(c.format, c.colorKey, c.sourceWidth, c.sourceHeight);
    source.SetAll(c.source);
    TestImage level(c.format, c.colorKey, c.levelWidth, c.levelHeight);
    BoxFilterMipLevel(source.desc(), level.desc());
    EXPECT_EQ(Hex(level.Pixels()), Hex(c.expected));
  }
}

// The same level is computed twice from the same source. If the remainder 3 outlived the first
// call, the second would get (3 + 3) / 4 = 1 instead of 0.
TEST(BoxFilterTest, EachCallStartsWithZeroCarries) {
  TestImage source(kR5G6B5, kNoColorKey, 2, 2);
  source.SetAll({R565(1), R565(1), R565(1), R565(0)});  // red 3 / 4: 0, remainder 3
  TestImage level(kR5G6B5, kNoColorKey, 1, 1);
  for (int call = 1; call <= 2; ++call) {
    BoxFilterMipLevel(source.desc(), level.desc());
    EXPECT_EQ(level.At(0, 0), R565(0)) << "call " << call;
  }
}

// Each of the four pixels averages a block of 64x64, that is 4096 pixels, in one step from the top
// level and not from the level before it.
TEST(BoxFilterTest, LastLevelOfA256x64TextureAveragesWholeBlocks) {
  TestImage top(kX8R8G8B8, kNoColorKey, 256, 64);
  // The fixed seed makes each run filter the same image.
  std::mt19937 random(64);
  for (uint32_t y = 0; y < 64; ++y) {
    // Clearing the top byte keeps a pixel from equalling kNoColorKey, so all 4096 pixels of a
    // block count and the divisor below is exact.
    for (uint32_t x = 0; x < 256; ++x) top.Set(x, y, random() & 0x00FFFFFF);
  }
  uint32_t width = 256;
  uint32_t height = 64;
  // The top level counts as level 1, so this halves six times: 256 goes to 4 and 64 goes to 1.
  for (int level = 2; level <= 7; ++level) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
  }
  ASSERT_EQ(width, 4u);
  ASSERT_EQ(height, 1u);
  TestImage last(kX8R8G8B8, kNoColorKey, width, height);
  BoxFilterMipLevel(top.desc(), last.desc());

  for (uint32_t x = 0; x < 4; ++x) {
    // 32 bits are enough for these sums: 4096 pixels of 255 make 1044480.
    uint32_t red = 0, green = 0, blue = 0;
    for (uint32_t row = 0; row < 64; ++row) {
      for (uint32_t column = 64 * x; column < 64 * x + 64; ++column) {
        red += top.At(column, row) >> 16 & 0xFF;
        green += top.At(column, row) >> 8 & 0xFF;
        blue += top.At(column, row) & 0xFF;
      }
    }
    // Integer division truncates each channel by itself, as 32-bit levels carry no remainder.
    EXPECT_EQ(last.At(x, 0), (red / 4096) << 16 | (green / 4096) << 8 | blue / 4096) << "pixel " << x;
  }
}

// A refused call has no result to look at, so the proof is that the level's memory still holds
// nothing but filler.
TEST(BoxFilterTest, WritesNothingForPaletteOrUnknownDepthsOrUnsoundLevels) {
  struct Case {
    const char* what;
    uint32_t bitsPerPixel;
    uint32_t sourceWidth;
    uint32_t sourceHeight;
    uint32_t levelWidth;
    uint32_t levelHeight;
    bool sourcePixels;
  };
  const Case cases[] = {
      {"8-bit palette indices", 8, 4, 4, 2, 2, true},
      {"12-bit pixels", 12, 4, 4, 2, 2, true},
      {"0-bit pixels", 0, 4, 4, 2, 2, true},
      {"a level wider than the source", 16, 4, 4, 8, 2, true},
      {"a level taller than the source", 32, 4, 4, 2, 8, true},
      {"a level 0 pixels wide", 16, 4, 4, 0, 2, true},
      {"a level 0 pixels high", 32, 4, 4, 2, 0, true},
      {"a source 0 pixels wide", 16, 0, 4, 2, 2, true},
      {"a source without pixels", 16, 4, 4, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The masks are the same for all depths, which leaves the depth, the sizes and the pixel
    // pointer as the only reasons to refuse.
    const PixelFormat format{c.what, c.bitsPerPixel, 0xF800, 0x07E0, 0x001F, 0};
    // Four bytes of padding give each row some memory even when the width or the depth is 0.
    TestImage source(format, kNoColorKey, c.sourceWidth, c.sourceHeight, 4);
    for (uint32_t y = 0; y < c.sourceHeight; ++y) {
      // None of the bytes stored here equals the filler 0xAB, so a source pixel copied into the
      // level would lower the count below.
      for (uint32_t x = 0; x < c.sourceWidth; ++x) source.Set(x, y, 0x12345678 + x + y);
    }
    // The pointer is cleared only after the fill. Set writes through the image's own memory and
    // does not need it.
    if (!c.sourcePixels) source.desc().bits = nullptr;
    TestImage level(format, kNoColorKey, c.levelWidth, c.levelHeight, 4);
    BoxFilterMipLevel(source.desc(), level.desc());
    EXPECT_EQ(std::count(level.memory().begin(), level.memory().end(), kFiller),
              static_cast<ptrdiff_t>(level.memory().size()));
  }
}

// Pixels drawn so that keyed pixels (or, without a key, pixels with all bits
// set) are frequent enough to fill whole blocks of small levels.
void FillRandomly(TestImage& image, uint32_t colorKey, std::mt19937& random) {
  // 15-bit pixels are stored in 16 bits, so the unused top bit gets random values too.
  const uint32_t bits = image.desc().bitsPerPixel == 15 ? 16 : image.desc().bitsPerPixel;
  // 32 bits are handled apart because shifting a 32-bit value by 32 is undefined.
  const uint32_t allBits = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
  const uint32_t frequent = colorKey == kNoColorKey ? allBits : colorKey;
  // With a key every second pixel is keyed on average, so about one 2x2 block in 16 is keyed
  // throughout.
  const uint32_t oneIn = colorKey == kNoColorKey ? 8 : 2;
  for (uint32_t y = 0; y < image.desc().height; ++y) {
    for (uint32_t x = 0; x < image.desc().width; ++x) {
      // The first draw decides whether the pixel is a frequent one; only the others take a second
      // draw for their value.
      image.Set(x, y, random() % oneIn == 0 ? frequent : random() & allBits);
    }
  }
}

// Runs every format with every size through both filters and wants the same bytes, padding
// included.
TEST(BoxFilterTest, MatchesThePlainFilterOnRandomImages) {
  struct Format {
    PixelFormat format;
    uint32_t colorKey;
  };
  const Format formats[] = {
      {kR5G6B5, kNoColorKey},      {kR5G6B5, kMagenta565},
      {kX1R5G5B5, kNoColorKey},    {kA1R5G5B5, 0x7C1F},
      {kA4R4G4B4, 0x0F0F},         {kX8R8G8B8, kNoColorKey},
      {kX8R8G8B8, 0x00FF00FF},     {kA8R8G8B8, kNoColorKey},
      {kA8R8G8B8, 0x80FF00FF},     {kR8G8B8, kNoColorKey},
      {kR8G8B8, 0x00FF00},         {kOneWideChannel16, kNoColorKey},
      {k13BitChannel16, 0x1FFF},   {k14BitChannel16, kNoColorKey},
      {kSplitMasks16, 0x1234},     {kWideChannel32, kNoColorKey},
  };
  struct Size {
    uint32_t sourceWidth;
    uint32_t sourceHeight;
    uint32_t levelWidth;
    uint32_t levelHeight;
  };
  // The sizes vary the block's shape. 37x19 to itself has blocks of one pixel, and 1100x3 to 1x1
  // has one block of 3300. 100x60 to 12x7 has blocks of 8x8, which cover only 96x56 pixels and
  // leave the last four columns and rows unread.
  const Size sizes[] = {
      {64, 64, 32, 32},  {64, 64, 8, 8},    {64, 64, 1, 1},  {100, 60, 50, 30}, {100, 60, 25, 15},
      {100, 60, 12, 7},  {100, 60, 3, 1},   {64, 64, 64, 16}, {64, 64, 8, 64},  {37, 19, 37, 19},
      {30, 30, 3, 10},   {1030, 4, 515, 2}, {1100, 3, 2, 3}, {1100, 3, 1, 1},   {2048, 2, 4, 1},
      {3, 1100, 1, 1},
  };
  // One generator feeds all cases in turn, so adding or moving a format or size changes the images
  // of those after it.
  std::mt19937 random(2024);
  for (const Format& f : formats) {
    for (const Size& s : sizes) {
      SCOPED_TRACE(std::string(f.format.name) + " key " + Hex({f.colorKey}) + ", " +
                   std::to_string(s.sourceWidth) + "x" + std::to_string(s.sourceHeight) + " to " +
                   std::to_string(s.levelWidth) + "x" + std::to_string(s.levelHeight));
      // The padding makes the pitch differ from the row's pixel bytes, 134 against 128 for 64
      // pixels of 16 bits, and the source's padding differs from the level's.
      TestImage source(f.format, f.colorKey, s.sourceWidth, s.sourceHeight, 6);
      FillRandomly(source, f.colorKey, random);
      TestImage expected(f.format, f.colorKey, s.levelWidth, s.levelHeight, 10);
      TestImage actual(f.format, f.colorKey, s.levelWidth, s.levelHeight, 10);
      test::ReferenceBoxFilter(source.desc(), expected.desc());
      BoxFilterMipLevel(source.desc(), actual.desc());
      // The pixels come first and stop the test, since their hex text tells more than the byte
      // comparison after it.
      ASSERT_EQ(Hex(actual.Pixels()), Hex(expected.Pixels()));
      EXPECT_TRUE(actual.memory() == expected.memory()) << "bytes between the rows differ";
    }
  }
}

}  // namespace

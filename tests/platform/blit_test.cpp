// Blt and BltFast on real pixels: copies, stretches, colour keys, fills,
// format conversion and the rectangles they refuse.
#include "tests/platform/display_fixture.h"

namespace {

class BlitTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Windowed();
  }

  // A 16-bit surface whose pixel (x, y) holds Pattern(x, y).
  IDirectDrawSurface7* Patterned(DWORD width, DWORD height) {
    const DDPIXELFORMAT format = Rgb565();
    IDirectDrawSurface7* surface = Plain(width, height, &format);
    for (DWORD y = 0; y < height; ++y)
      for (DWORD x = 0; x < width; ++x) SetPixel(surface, x, y, Pattern(x, y));
    return surface;
  }
  // The high byte is the row plus 1 and the low byte the column plus 1, so (1, 2) holds 0x302.
  // Pixels differ from each other and from the 0 of a blank surface as long as the column stays
  // below 255. The value is a raw 16-bit pixel, not a chosen colour.
  static uint32_t Pattern(DWORD x, DWORD y) { return 0x100 * (y + 1) + x + 1; }

  // The tests count on these pixels starting at 0, which tells what a blit has left alone.
  IDirectDrawSurface7* Blank(DWORD width, DWORD height) {
    const DDPIXELFORMAT format = Rgb565();
    return Plain(width, height, &format);
  }
};

TEST_F(BlitTest, CopyPutsTheSourceRectangleAtTheDestinationRectangle) {
  // The trace numbers surfaces in the order they are made, so the source has to be created before
  // the destination for the #1 and #2 expected below.
  IDirectDrawSurface7* source = Patterned(8, 8);
  IDirectDrawSurface7* dest = Blank(8, 8);
  // Right and bottom are exclusive: this is the 3 x 2 block of columns 1 to 3 and rows 2 to 3, the
  // same size as the target, so nothing is stretched.
  RECT from{1, 2, 4, 4};
  RECT to{5, 0, 8, 2};
  ASSERT_EQ(dest->Blt(&to, source, &from, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDrawSurface7#2.Blt(dst={5,0,8,2}, source=IDirectDrawSurface7#1, src={1,2,4,4}, "
            "flags=DDBLT_WAIT, fx=null) -> DD_OK");
  for (DWORD y = 0; y < 8; ++y)
    for (DWORD x = 0; x < 8; ++x) {
      const bool inside = x >= 5 && y < 2;
      // The target starts at (5, 0) and the source at (1, 2), so a copied pixel comes from 4
      // columns to the left and 2 rows down.
      EXPECT_EQ(PixelAt(dest, x, y), inside ? Pattern(x - 4, y + 2) : 0u) << x << "," << y;
    }

  IDirectDrawSurface7* whole = Blank(8, 8);
  ASSERT_EQ(whole->Blt(nullptr, source, nullptr, 0, nullptr), DD_OK)
      << "null rectangles are the whole surfaces";
  EXPECT_EQ(PixelAt(whole, 7, 7), Pattern(7, 7));
}

TEST_F(BlitTest, StretchPicksTheNearestSourcePixel) {
  IDirectDrawSurface7* source = Patterned(4, 4);
  IDirectDrawSurface7* dest = Blank(8, 8);
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  for (DWORD y = 0; y < 8; ++y)
    for (DWORD x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(dest, x, y), Pattern(x / 2, y / 2)) << x << "," << y;

  // Halving the size takes columns and rows 0 and 2. The exact pattern values also rule out
  // averaging of neighbours.
  IDirectDrawSurface7* shrunk = Blank(2, 2);
  ASSERT_EQ(shrunk->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(PixelAt(shrunk, 0, 0), Pattern(0, 0));
  EXPECT_EQ(PixelAt(shrunk, 1, 0), Pattern(2, 0));
  EXPECT_EQ(PixelAt(shrunk, 1, 1), Pattern(2, 2));
}

TEST_F(BlitTest, SurfaceCopiedOntoItselfReadsTheSourceFirst) {
  IDirectDrawSurface7* surface = Patterned(6, 1);
  RECT from{0, 0, 4, 1};
  // Overlaps the source by three pixels. A pixel-by-pixel copy from left to right would read
  // pixels it had just written and spread Pattern(0, 0) over columns 1 to 4.
  RECT to{1, 0, 5, 1};
  ASSERT_EQ(surface->Blt(&to, surface, &from, DDBLT_WAIT, nullptr), DD_OK);
  const uint32_t expected[] = {Pattern(0, 0), Pattern(0, 0), Pattern(1, 0),
                               Pattern(2, 0), Pattern(3, 0), Pattern(5, 0)};
  for (DWORD x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(surface, x, 0), expected[x]) << x;
}

TEST_F(BlitTest, SourceColourKeyLeavesKeyedPixelsOut) {
  IDirectDrawSurface7* source = Patterned(4, 1);
  IDirectDrawSurface7* dest = Blank(4, 1);
  RECT whole{0, 0, 4, 1};
  ASSERT_EQ(Fill(dest, &whole, 0x7777), DD_OK);
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRC, nullptr), DDERR_INVALIDPARAMS)
      << "the source has no key";
  // With DDCKEY_COLORSPACE the two values are the ends of a range, both included: 0x102 to 0x103
  // keys out the two middle pixels.
  DDCOLORKEY key{Pattern(1, 0), Pattern(2, 0)};
  ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &key), DD_OK);
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
  const uint32_t keyed[] = {Pattern(0, 0), 0x7777, 0x7777, Pattern(3, 0)};
  for (DWORD x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(dest, x, 0), keyed[x]) << x;

  // Fills the target again, so that BltFast is judged on its own result and not on pixels left by
  // the Blt before it.
  ASSERT_EQ(Fill(dest, &whole, 0x7777), DD_OK);
  ASSERT_EQ(dest->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  for (DWORD x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(dest, x, 0), keyed[x]) << "BltFast " << x;

  // The key is still set on the source, yet a blit that does not ask for it copies the keyed
  // pixels too.
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(PixelAt(dest, 1, 0), Pattern(1, 0)) << "without the flag the key is not used";
}

TEST_F(BlitTest, ColourFillWritesTheRawPixelIntoTheRectangle) {
  IDirectDrawSurface7* dest = Blank(6, 4);
  RECT rect{1, 1, 3, 4};
  ASSERT_EQ(Fill(dest, &rect, 0xF81F), DD_OK);
  EXPECT_EQ(
      soft::TraceLines().back(),
      "IDirectDrawSurface7#1.Blt(dst={1,1,3,4}, source=null, src=null, flags=DDBLT_COLORFILL|DDBLT_WAIT, "
      "fx={fill=0xF81F}) -> DD_OK");
  for (DWORD y = 0; y < 4; ++y)
    for (DWORD x = 0; x < 6; ++x)
      EXPECT_EQ(PixelAt(dest, x, y), (x >= 1 && x < 3 && y >= 1) ? 0xF81Fu : 0u) << x << "," << y;

  DDBLTFX fx{};
  // A structure size 4 bytes short must be refused, as must a fill without the structure that
  // carries its colour.
  fx.dwSize = sizeof fx - 4;
  EXPECT_EQ(dest->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dest->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dest->Blt(&rect, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS)
      << "nothing to copy";
}

TEST_F(BlitTest, RectanglesOutsideEitherSurfaceAreRefused) {
  IDirectDrawSurface7* source = Patterned(4, 4);
  IDirectDrawSurface7* dest = Blank(8, 8);
  struct Case {
    const char* what;
    RECT dst;
    RECT src;
  };
  const Case cases[] = {
      {"destination beyond the right edge", {6, 0, 9, 2}, {0, 0, 3, 2}},
      {"destination left of the surface", {-1, 0, 2, 2}, {0, 0, 3, 2}},
      {"destination inverted", {4, 4, 2, 6}, {0, 0, 2, 2}},
      {"destination empty", {2, 2, 2, 4}, {0, 0, 2, 2}},
      {"source beyond the bottom", {0, 0, 2, 2}, {0, 3, 2, 5}},
      {"source inverted", {0, 0, 2, 2}, {2, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Blt takes pointers to non-const rectangles, so the constant table entries are copied first.
    RECT dst = c.dst, src = c.src;
    EXPECT_EQ(dest->Blt(&dst, source, &src, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  }
  RECT tall{0, 0, 2, 4};
  // At (7, 5) a 2 x 4 block would reach column 9 and row 9 of an 8 x 8 surface. It is refused and
  // not clipped, so pixel (7, 7), which a clipped copy would have written, stays 0.
  EXPECT_EQ(dest->BltFast(7, 5, source, &tall, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  EXPECT_EQ(PixelAt(dest, 7, 7), 0u) << "a refused blit writes nothing";
}

TEST_F(BlitTest, BltFastCopiesOneToOneAtAPoint) {
  IDirectDrawSurface7* source = Patterned(8, 8);
  IDirectDrawSurface7* dest = Blank(8, 8);
  // A 3 x 2 block, so at (4, 1) it covers columns 4 to 6 and rows 1 to 2. The checks take its
  // first and last pixels and then the nearest ones outside, to the right and below.
  RECT from{2, 3, 5, 5};
  ASSERT_EQ(dest->BltFast(4, 1, source, &from, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDrawSurface7#2.BltFast(x=4, y=1, source=IDirectDrawSurface7#1, src={2,3,5,5}, "
            "flags=DDBLTFAST_WAIT) -> DD_OK");
  EXPECT_EQ(PixelAt(dest, 4, 1), Pattern(2, 3));
  EXPECT_EQ(PixelAt(dest, 6, 2), Pattern(4, 4));
  EXPECT_EQ(PixelAt(dest, 7, 1), 0u);
  EXPECT_EQ(PixelAt(dest, 4, 3), 0u);
}

TEST_F(BlitTest, PixelsAreConvertedBetweenFormats) {
  const DDPIXELFORMAT wide = Xrgb8888();
  const DDPIXELFORMAT narrow = Rgb565();
  IDirectDrawSurface7* source16 = Plain(3, 1, &narrow);
  IDirectDrawSurface7* dest32 = Plain(3, 1, &wide);
  SetPixel(source16, 0, 0, 0xF800);
  SetPixel(source16, 1, 0, 0x07E0);
  // Red and blue are 16 of 31 and green 32 of 63. Repeating the high bits gives 0x84 for the 5-bit
  // channels and 0x82 for the 6-bit one.
  SetPixel(source16, 2, 0, 0x8410);
  ASSERT_EQ(dest32->Blt(nullptr, source16, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(PixelAt(dest32, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelAt(dest32, 1, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(dest32, 2, 0), 0x848284u) << "5 and 6 bits widened by repeating their high bits";

  IDirectDrawSurface7* dest16 = Plain(3, 1, &narrow);
  // Narrowing drops the low bits: 0x80 becomes 16 in 5 bits and 32 in 6 bits, which packs to
  // 0x8410.
  SetPixel(dest32, 2, 0, 0x808080);
  ASSERT_EQ(dest16->BltFast(0, 0, dest32, nullptr, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(PixelAt(dest16, 0, 0), 0xF800u);
  EXPECT_EQ(PixelAt(dest16, 2, 0), 0x8410u);

  // Palette-indexed pixels go through the source's palette; colours cannot
  // become indices.
  const DDPIXELFORMAT indexed = soft::MakePaletteFormat();
  IDirectDrawSurface7* source8 = Plain(1, 1, &indexed);
  PALETTEENTRY entries[256] = {};
  entries[9] = PALETTEENTRY{0x12, 0x34, 0x56, 0};
  IDirectDrawPalette* palette = nullptr;
  ASSERT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
  ASSERT_EQ(source8->SetPalette(palette), DD_OK);
  // The surface holds its own reference to the palette after SetPalette, so this one can go before
  // the blit that uses it.
  palette->Release();
  SetPixel(source8, 0, 0, 9);
  // The 32-bit surface is 3 pixels wide; with a null rectangle the single source pixel would be
  // stretched over all of them.
  RECT one{0, 0, 1, 1};
  ASSERT_EQ(dest32->Blt(&one, source8, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(PixelAt(dest32, 0, 0), 0x123456u);
  EXPECT_EQ(source8->Blt(nullptr, dest32, &one, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
}

}  // namespace

// Blt and BltFast between images, textures and the back buffer in the
// texture formats: copies with the source colour key, stretching, and the
// calls DirectDraw refuses, which touch no pixel whatever the caller passes.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/texture_fixture.h"

namespace {

// Each test writes known raw pixel values, blits, and compares raw values read back, so a
// conversion or a wrongly matched key shows up as a changed number. Row serves the tests that
// expect a copy, Bytes the one that expects no write at all, and FillWith puts a destination into
// a known state before a blit.
class TextureBlitTest : public TextureFixture {
 protected:
  // The raw pixels of the first row.
  static std::vector<uint32_t> Row(IDirectDrawSurface7* surface, DWORD count) {
    std::vector<uint32_t> pixels;
    for (DWORD x = 0; x < count; ++x) pixels.push_back(PixelAt(surface, x, 0));
    return pixels;
  }

  // Every byte of a surface's memory, to see that a refused call wrote none.
  static std::vector<BYTE> Bytes(IDirectDrawSurface7* surface) {
    const soft::Surface* behind = soft::Surface::From(surface);
    const BYTE* begin = behind->pixels();
    // The vector is a copy, so a snapshot taken before a blit keeps the old contents and can be
    // compared with one taken afterwards.
    return std::vector<BYTE>(begin, begin + behind->memory()->bytes.size());
  }

  // Fills the whole surface, since the destination rectangle is null. The value is a raw pixel in
  // the surface's own format, not an RGB colour, so each caller has to pass one that suits the
  // format. The result is returned for the caller to assert on.
  static HRESULT FillWith(IDirectDrawSurface7* surface, uint32_t pixel) {
    DDBLTFX fx{};
    // DirectDraw checks dwSize to recognise the structure, so it must be set before the call.
    fx.dwSize = sizeof fx;
    fx.dwFillColor = pixel;
    return surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
};

// A 4 x 1 image keyed at its second and fourth pixel goes onto a texture or
// the back buffer filled with another value: keyed pixels leave the
// destination as it was, with Blt, with BltFast and when stretched; without
// the flag the key is copied like any pixel.
TEST_F(TextureBlitTest, SourceColourKeyLeavesKeyedPixelsInEveryFormat) {
  struct Case {
    const char* what;
    DDPIXELFORMAT format;
    // Raw values in the case's format. Within a case all four differ, so a pixel read back tells
    // whether it was copied, skipped or taken from the wrong place.
    uint32_t first, key, third, fill;
    bool ontoBackBuffer;
  };
  // The third case shows that the whole pixel is compared with the key: 0x7C1F differs from the
  // key 0xFC1F only in the top bit, the alpha bit, and must still be copied. Two other cases use
  // zero as the key, which must work like any other value.
  const Case cases[] = {
      {"5-6-5", Rgb565(), 0xF800, 0xF81F, 0x07E0, 0x0841, false},
      {"1-5-5-5", Argb1555(), 0xFC00, 0x7C1F, 0x83E0, 0x0421, false},
      {"1-5-5-5, the key differs only in alpha", Argb1555(), 0x7C1F, 0xFC1F, 0x001F, 0x0421, false},
      {"4-4-4-4", Argb4444(), 0xFF00, 0x0F0F, 0x80F0, 0x1111, false},
      {"8-8-8-8", Argb8888(), 0xFFFF0000, 0x00FF00FF, 0x8000FF00, 0x01010101, false},
      {"X8R8G8B8", Xrgb8888(), 0x00FF0000, 0x00FF00FF, 0x0000FF00, 0x00010101, false},
      {"8-bit palette", Palette8(), 0x12, 0x00, 0xFE, 0x77, false},
      {"X8R8G8B8 onto the back buffer", Xrgb8888(), 0x00FF0000, 0x00000000, 0x0000FF00, 0x00404040, true},
      {"5-6-5 onto the back buffer", Rgb565(), 0x001F, 0xFFFF, 0xF800, 0x0841, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request keyed = Image(4, 1, c.format);
    keyed.colorKey = c.key;
    IDirectDrawSurface7* source = Create(keyed);
    IDirectDrawSurface7* dest = c.ontoBackBuffer ? MakeTarget(c.format) : Create(Managed(8, 1, c.format));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(dest, nullptr);
    const uint32_t pixels[] = {c.first, c.key, c.third, c.key};
    for (DWORD x = 0; x < 4; ++x) SetPixelOf(source, pixels[x], x);

    const std::vector<uint32_t> keyedCopy = {c.first, c.fill, c.third, c.fill, c.fill, c.fill, c.fill, c.fill};
    // The destination is given as 4 x 1 because a null rectangle would mean the whole surface and
    // stretch the image.
    RECT left{0, 0, 4, 1};
    ASSERT_EQ(FillWith(dest, c.fill), DD_OK);
    ASSERT_EQ(dest->Blt(&left, source, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Row(dest, 8), keyedCopy) << "Blt";

    // Filling again wipes out the previous copy; otherwise a BltFast that wrote nothing would
    // still pass.
    ASSERT_EQ(FillWith(dest, c.fill), DD_OK);
    ASSERT_EQ(dest->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Row(dest, 8), keyedCopy) << "BltFast";

    ASSERT_EQ(FillWith(dest, c.fill), DD_OK);
    RECT wide{0, 0, 8, 1};
    ASSERT_EQ(dest->Blt(&wide, source, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    // Four pixels become eight, so each source pixel covers two: the keyed ones at x = 1 and 3
    // leave the fill at 2, 3, 6 and 7.
    const std::vector<uint32_t> stretched = {c.first, c.first, c.fill, c.fill, c.third, c.third, c.fill, c.fill};
    EXPECT_EQ(Row(dest, 8), stretched) << "stretched twice as wide";

    // There is no refill here on purpose: the left half must still hold the stretched row, while
    // the right half takes all four source pixels, key included.
    ASSERT_EQ(dest->BltFast(4, 0, source, nullptr, DDBLTFAST_WAIT), DD_OK);
    const std::vector<uint32_t> unkeyed = {c.first, c.first, c.fill, c.fill, c.first, c.key, c.third, c.key};
    EXPECT_EQ(Row(dest, 8), unkeyed) << "without the flag";
  }
}

// 8-bit palette pixels go to 8-bit palette pixels as they are, whatever the
// two palettes hold; between RGB formats colours are carried over.
TEST_F(TextureBlitTest, PaletteIndicesAreCopiedAsTheyAre) {
  PALETTEENTRY sourceColours[256] = {}, destColours[256] = {};
  // Index 5 is red in the source palette and blue in the destination palette. A blit that matched
  // colours would have to change the index, so reading back 5 proves that the palettes were not
  // consulted.
  sourceColours[5] = PALETTEENTRY{0xFF, 0, 0, 0};
  destColours[5] = PALETTEENTRY{0, 0, 0xFF, 0};
  IDirectDrawPalette* sourcePalette = nullptr;
  IDirectDrawPalette* destPalette = nullptr;
  ASSERT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, sourceColours, &sourcePalette, nullptr), DD_OK);
  made_.push_back(sourcePalette);
  ASSERT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, destColours, &destPalette, nullptr), DD_OK);
  made_.push_back(destPalette);
  IDirectDrawSurface7* image = Create(Image(3, 1, Palette8()));
  IDirectDrawSurface7* texture = Create(Managed(3, 1, Palette8()));
  ASSERT_EQ(image->SetPalette(sourcePalette), DD_OK);
  ASSERT_EQ(texture->SetPalette(destPalette), DD_OK);
  for (DWORD x = 0; x < 3; ++x) SetPixelOf(image, 5 + x, x);
  ASSERT_EQ(texture->Blt(nullptr, image, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Row(texture, 3), (std::vector<uint32_t>{5, 6, 7}));

  IDirectDrawSurface7* rgb = Create(Managed(3, 1, Argb4444()));
  ASSERT_EQ(rgb->BltFast(0, 0, image, nullptr, DDBLTFAST_WAIT), DD_OK);
  // Index 5 is red, which is 0xF00 in 4-4-4-4; the alpha nibble becomes 0xF although the palette
  // entry's last byte is 0.
  EXPECT_EQ(PixelAt(rgb, 0, 0), 0xFF00u) << "through the source's palette, opaque";
  EXPECT_EQ(texture->Blt(nullptr, rgb, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT)
      << "colours have no index";
}

// Whatever the rectangles and points, a refused blit reads and writes
// nothing; DWORD points are what a program passes for negative ints.
TEST_F(TextureBlitTest, RefusedBlitsTouchNoPixel) {
  IDirectDrawSurface7* source = Create(Image(4, 4));
  IDirectDrawSurface7* dest = Create(Managed(8, 8));
  IDirectDrawSurface7* top = Create(MipChain(8, 8, 2));
  ASSERT_NE(source, nullptr);
  ASSERT_NE(dest, nullptr);
  ASSERT_NE(top, nullptr);
  // The last level of an 8 x 8 chain of two is 4 x 4, which is why a 2 x 2 copy to y = 3 is out of
  // bounds: 3 + 2 = 5.
  IDirectDrawSurface7* level = Levels(top).back();
  // A different value at each step of the diagonal, none equal to the fill 0x0841, so a stray copy
  // of these pixels would alter the destination's bytes.
  for (DWORD x = 0; x < 4; ++x) SetPixelOf(source, 0x1111 * (x + 1), x, x);
  ASSERT_EQ(FillWith(dest, 0x0841), DD_OK);
  ASSERT_EQ(FillWith(level, 0x0841), DD_OK);

  // Runs a blit while the surface is locked and unlocks it before returning, so the next case
  // starts with nothing locked. If the lock itself fails, E_FAIL matches none of the expected
  // results and the case fails.
  auto locked = [](IDirectDrawSurface7* surface, const std::function<HRESULT()>& blit) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return E_FAIL;
    const HRESULT result = blit();
    surface->Unlock(nullptr);
    return result;
  };
  auto blt = [&](IDirectDrawSurface7* to, RECT destRect, RECT sourceRect) {
    return to->Blt(&destRect, source, &sourceRect, DDBLT_WAIT, nullptr);
  };
  auto bltFast = [&](IDirectDrawSurface7* to, DWORD x, DWORD y, RECT sourceRect) {
    return to->BltFast(x, y, source, &sourceRect, DDBLTFAST_WAIT);
  };
  constexpr RECT kAll{0, 0, 4, 4};
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT result;
  };
  // The extreme values are picked to break careless arithmetic. With x = -1 passed as a DWORD, x +
  // 4 wraps round to 3 and would look in range; INT_MAX + 1 overflows an int; and the width from
  // INT_MIN to INT_MAX is 4294967295, which is -1 as an int.
  const Case cases[] = {
      {"destination locked", [&] { return locked(dest, [&] { return blt(dest, kAll, kAll); }); },
       DDERR_SURFACEBUSY},
      {"source locked", [&] { return locked(source, [&] { return blt(dest, kAll, kAll); }); },
       DDERR_SURFACEBUSY},
      {"BltFast onto a locked level",
       [&] { return locked(level, [&] { return bltFast(level, 0, 0, RECT{0, 0, 2, 2}); }); }, DDERR_SURFACEBUSY},
      {"BltFast from a locked source", [&] { return locked(source, [&] { return bltFast(dest, 0, 0, kAll); }); },
       DDERR_SURFACEBUSY},
      {"destination past the right edge", [&] { return blt(dest, RECT{5, 0, 9, 4}, kAll); }, DDERR_INVALIDRECT},
      {"destination above the top", [&] { return blt(dest, RECT{0, -1, 4, 3}, kAll); }, DDERR_INVALIDRECT},
      {"destination inverted", [&] { return blt(dest, RECT{4, 0, 0, 4}, kAll); }, DDERR_INVALIDRECT},
      {"source past the bottom", [&] { return blt(dest, kAll, RECT{0, 1, 4, 5}); }, DDERR_INVALIDRECT},
      {"source inverted", [&] { return blt(dest, kAll, RECT{0, 4, 4, 0}); }, DDERR_INVALIDRECT},
      {"destination at INT_MAX", [&] { return blt(dest, RECT{INT_MAX - 1, 0, INT_MAX, 1}, kAll); },
       DDERR_INVALIDRECT},
      {"destination up to INT_MAX", [&] { return blt(dest, RECT{0, 0, INT_MAX, INT_MAX}, kAll); },
       DDERR_INVALIDRECT},
      {"destination from INT_MIN", [&] { return blt(dest, RECT{INT_MIN, INT_MIN, 4, 4}, kAll); },
       DDERR_INVALIDRECT},
      {"source from INT_MIN to INT_MAX", [&] { return blt(dest, kAll, RECT{INT_MIN, 0, INT_MAX, 4}); },
       DDERR_INVALIDRECT},
      {"source at INT_MAX", [&] { return blt(dest, kAll, RECT{INT_MAX - 4, 0, INT_MAX, 4}); }, DDERR_INVALIDRECT},
      {"BltFast past the right edge", [&] { return bltFast(dest, 5, 0, kAll); }, DDERR_INVALIDRECT},
      {"BltFast past the bottom of a level", [&] { return bltFast(level, 0, 3, RECT{0, 0, 2, 2}); },
       DDERR_INVALIDRECT},
      {"BltFast at x = -1", [&] { return bltFast(dest, static_cast<DWORD>(-1), 0, kAll); }, DDERR_INVALIDRECT},
      {"BltFast at y = -4", [&] { return bltFast(dest, 0, static_cast<DWORD>(-4), kAll); }, DDERR_INVALIDRECT},
      {"BltFast at x = INT_MAX", [&] { return bltFast(dest, INT_MAX, 0, RECT{0, 0, 1, 1}); }, DDERR_INVALIDRECT},
      {"BltFast of a source rectangle up to INT_MAX", [&] { return bltFast(dest, 0, 0, RECT{0, 0, INT_MAX, 1}); },
       DDERR_INVALIDRECT},
      {"BltFast of an inverted source rectangle", [&] { return bltFast(dest, 0, 0, RECT{3, 0, 1, 1}); },
       DDERR_INVALIDRECT},
  };
  // Taken once, before the first case, so every later comparison is against the untouched
  // contents.
  const std::vector<BYTE> destBefore = Bytes(dest);
  const std::vector<BYTE> levelBefore = Bytes(level);
  const std::vector<BYTE> sourceBefore = Bytes(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(Bytes(dest), destBefore);
    EXPECT_EQ(Bytes(level), levelBefore);
    EXPECT_EQ(Bytes(source), sourceBefore);
  }
  // The trace shows -1 as the DWORD it was passed as. The numbers #1 and #2 follow the order in
  // which source and dest were created, so creating another surface ahead of them would change
  // this text.
  EXPECT_EQ(soft::TraceLinesContaining("x=4294967295").front(),
            "IDirectDrawSurface7#2.BltFast(x=4294967295, y=0, source=IDirectDrawSurface7#1, src={0,0,4,4}, "
            "flags=DDBLTFAST_WAIT) -> DDERR_INVALIDRECT");
}

// A destination that a clipper cuts to the window may reach as far as a
// RECT can; the stretch is worked out without overflowing and only the
// window's pixels are written.
TEST_F(TextureBlitTest, ClippedDestinationsReachingTheEndsOfARectStretchExactly) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // Only the caps are given, because a primary surface takes its size and format from the display
  // mode.
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface7* primary = nullptr;
  ASSERT_EQ(directDraw_->CreateSurface(&desc, &primary, nullptr), DD_OK);
  made_.push_back(primary);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(directDraw_->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, window_), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  // The primary surface holds its own reference to the clipper, so the local one can go at once.
  clipper->Release();

  IDirectDrawSurface7* source = Create(Image(2, 2, Xrgb8888()));
  // Indexed as [y][x], with four different colours, so the colour seen names the source pixel that
  // was sampled.
  const uint32_t colours[2][2] = {{0x00110000, 0x00002200}, {0x00000033, 0x00444444}};
  for (DWORD y = 0; y < 2; ++y)
    for (DWORD x = 0; x < 2; ++x) SetPixelOf(source, colours[y][x], x, y);
  struct Case {
    const char* what;
    RECT dest;
    uint32_t seen;  // every pixel of the window at the screen's corner
  };
  // For INT_MIN to INT_MAX the width is 4294967295 and screen x = 0 lies 2147483648 into it; times
  // 2 source columns, divided by the width, that is just past 1, so the window begins exactly
  // where column 1 does. From 0 to INT_MAX even x = 639 stays far inside column 0. The third case
  // mixes the two, column 1 and row 0.
  const Case cases[] = {
      {"INT_MIN to INT_MAX: the window lies in the lower right half", {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
       colours[1][1]},
      {"0 to INT_MAX: the window lies in the upper left half", {0, 0, INT_MAX, INT_MAX}, colours[0][0]},
      {"upper right source pixel", {INT_MIN, 0, INT_MAX, INT_MAX}, colours[0][1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT dest = c.dest;
    ASSERT_EQ(primary->Blt(&dest, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const soft::Frame frame = soft::ReadWindowFrame(window_);
    ASSERT_EQ(frame.pixels.size(), 640u * 480u);
    // An assertion rather than an expectation, so a wrong stretch stops at the first bad pixel
    // instead of reporting up to 307200 of them.
    for (uint32_t pixel : frame.pixels) ASSERT_EQ(pixel, c.seen);
  }
  // All three destination rectangles cover this point, which lies outside the 640 x 480 window, so
  // only the clipper keeps it at zero.
  EXPECT_EQ(PixelAt(primary, 700, 500), 0u) << "beyond the window nothing was written";
}

}  // namespace

// Palettes of 8-bit palette textures: made from 256 entries, read and
// written within their range, and held by the surface they are set on.
#include <cstring>
#include <vector>

#include "tests/platform/texture_fixture.h"

namespace {

// Adds palette helpers to the texture fixture. Palettes from MakePalette go into made_, so a test
// that needs one gone earlier has to take it out of that list first.
class PaletteTest : public TextureFixture {
 protected:
  // A palette whose entry i is {i, 255 - i, i / 2}; kept until TearDown.
  IDirectDrawPalette* MakePalette() {
    PALETTEENTRY entries[256];
    // The three channels differ so that a shifted index or swapped channel shows: entry 200 is
    // {200, 55, 100}.
    for (int i = 0; i < 256; ++i)
      entries[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    IDirectDrawPalette* palette = nullptr;
    EXPECT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    if (palette != nullptr) made_.push_back(palette);
    return palette;
  }

  // Reads the full range and expects success, so it can serve as a snapshot before and after a
  // call under test.
  static std::vector<PALETTEENTRY> AllEntries(IDirectDrawPalette* palette) {
    std::vector<PALETTEENTRY> entries(256);
    EXPECT_EQ(palette->GetEntries(0, 0, 256, entries.data()), DD_OK);
    return entries;
  }

  // Sizes are compared first, since memcmp over a.size() entries would read past a shorter b. The
  // flags byte of each entry counts as well.
  static bool SameEntries(const std::vector<PALETTEENTRY>& a, const std::vector<PALETTEENTRY>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PALETTEENTRY)) == 0;
  }
};

TEST_F(PaletteTest, EntriesAreReadAndWrittenWithinTheirRange) {
  IDirectDrawPalette* palette = MakePalette();
  ASSERT_NE(palette, nullptr);
  DWORD caps = 0;
  ASSERT_EQ(palette->GetCaps(&caps), DD_OK);
  EXPECT_EQ(caps, DWORD{DDPCAPS_8BIT | DDPCAPS_ALLOW256});

  struct Case {
    const char* what;
    DWORD start, count;
    HRESULT result;
  };
  // The last two cases catch a check that adds start and count in 32 bits: 0xFFFFFFFF + 2 wraps to
  // 1 and 200 + 0xFFFFFFF0 wraps to 184, both of which look as if they were within 256.
  const Case cases[] = {
      {"all 256", 0, 256, DD_OK},
      {"the last", 255, 1, DD_OK},
      {"four from 16", 16, 4, DD_OK},
      {"one past the end", 0, 257, DDERR_INVALIDPARAMS},
      {"starting at 256", 256, 1, DDERR_INVALIDPARAMS},
      {"two from 255", 255, 2, DDERR_INVALIDPARAMS},
      {"a start of -1", 0xFFFFFFFF, 2, DDERR_INVALIDPARAMS},
      {"a count that wraps the end around", 200, 0xFFFFFFF0, DDERR_INVALIDPARAMS},
  };
  // 300 entries leave room for the count of 257.
  std::vector<PALETTEENTRY> buffer(300, PALETTEENTRY{0xAB, 0xCD, 0xEF, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case because accepted cases change the palette and later ones start from
    // the result.
    std::vector<PALETTEENTRY> expected = AllEntries(palette);
    std::vector<PALETTEENTRY> read(300);
    EXPECT_EQ(palette->GetEntries(0, c.start, c.count, read.data()), c.result);
    EXPECT_EQ(palette->SetEntries(0, c.start, c.count, buffer.data()), c.result);
    // A refused call leaves expected as it was, so the comparison below then demands an untouched
    // palette. For an accepted one the written range is copied in: start 16 and count 4 replace
    // entries 16 to 19.
    if (c.result == DD_OK) {
      EXPECT_EQ(read[0].peRed, expected[c.start].peRed) << "read from the start";
      EXPECT_EQ(read[c.count - 1].peGreen, expected[c.start + c.count - 1].peGreen);
      for (DWORD i = 0; i < c.count; ++i) expected[c.start + i] = buffer[i];
    }
    EXPECT_TRUE(SameEntries(AllEntries(palette), expected)) << "only the range changes";
  }
  PALETTEENTRY one{};
  EXPECT_EQ(palette->SetEntries(1, 0, 1, &one), DDERR_INVALIDPARAMS) << "flags must be 0";
  EXPECT_EQ(palette->GetEntries(0, 0, 1, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(soft::TraceLinesContaining(".SetEntries(").front(),
            "IDirectDrawPalette#1.SetEntries(flags=0, start=0, count=256) -> DD_OK");
}

// SetPalette holds a reference until the palette is replaced, detached with
// null, or the surface goes; GetPalette hands out one of its own.
TEST_F(PaletteTest, SurfaceHoldsItsPalette) {
  IDirectDrawPalette* first = MakePalette();
  IDirectDrawPalette* second = MakePalette();
  IDirectDrawSurface7* texture = nullptr;
  ASSERT_EQ(TryCreate(MipChain(8, 8, 2, Palette8()), &texture), DD_OK);
  // Takes the texture off the fixture's list, because this test releases it itself at the end to
  // watch the palette reference come back. Left in the list, it would be released twice.
  made_.pop_back();
  IDirectDrawPalette* attached = nullptr;
  EXPECT_EQ(texture->GetPalette(&attached), DDERR_NOPALETTEATTACHED);

  ASSERT_EQ(texture->SetPalette(first), DD_OK);
  // One reference is the creator's, kept in made_, and one is the surface's.
  EXPECT_EQ(soft::ReferenceCount(first), 2u);
  ASSERT_EQ(texture->GetPalette(&attached), DD_OK);
  EXPECT_EQ(attached, first);
  // GetPalette raised the count to 3, and Release returns what remains: the creator's and the
  // surface's.
  EXPECT_EQ(attached->Release(), 2u);
  ASSERT_EQ(texture->SetPalette(first), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(first), 2u) << "the same palette again holds no second reference";

  ASSERT_EQ(texture->SetPalette(second), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(first), 1u);
  EXPECT_EQ(soft::ReferenceCount(second), 2u);
  ASSERT_EQ(texture->SetPalette(nullptr), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(second), 1u);
  EXPECT_EQ(texture->GetPalette(&attached), DDERR_NOPALETTEATTACHED);

  IDirectDrawSurface7* rgb = Create(Managed(8, 8));
  // An RGB surface has no use for a palette. The refusal must come without a reference kept, hence
  // the count check that follows.
  EXPECT_EQ(rgb->SetPalette(first), DDERR_INVALIDPIXELFORMAT);
  EXPECT_EQ(soft::ReferenceCount(first), 1u);

  // Attached once more so that releasing the texture has a palette reference to give back.
  ASSERT_EQ(texture->SetPalette(first), DD_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDrawSurface7#1.SetPalette(palette=IDirectDrawPalette#1) -> DD_OK");
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(soft::ReferenceCount(first), 1u) << "the texture gave its reference back";
}

TEST_F(PaletteTest, CreatePaletteNeedsEntriesAndTakesAll256) {
  PALETTEENTRY entries[256] = {};
  // Distinct values in the last slot show that creation copies the whole table, not just its
  // beginning.
  entries[255] = PALETTEENTRY{1, 2, 3, 0};
  // Read before any palette exists, as the baseline for the reference a palette holds on its
  // creator.
  const ULONG directDrawReferences = soft::ReferenceCount(directDraw_);
  IDirectDrawPalette* palette = nullptr;
  EXPECT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, nullptr, &palette, nullptr),
            DDERR_INVALIDPARAMS);
  EXPECT_EQ(palette, nullptr);
  // The two flags ask for 256 and for 16 entries at once, so the table's size would be ambiguous.
  EXPECT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_4BIT, entries, &palette, nullptr),
            DDERR_INVALIDPARAMS)
      << "one size";
  ASSERT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
  // Handed to the fixture at once, so a failing assertion below does not leave the palette alive.
  made_.push_back(palette);
  PALETTEENTRY last{};
  ASSERT_EQ(palette->GetEntries(0, 255, 1, &last), DD_OK);
  EXPECT_EQ(last.peRed, 1);
  EXPECT_EQ(last.peBlue, 3);
  EXPECT_EQ(soft::ReferenceCount(directDraw_), directDrawReferences + 1) << "a palette holds its DirectDraw object";
}

}  // namespace

// Texture access: locking records, palettes of palette-indexed textures,
// blits between records in full screen and in a window, and colour keys.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/device_fixture.h"
#include "tests/common/texture_descriptions.h"

namespace {

using test::DescOf;
using test::DeviceTest;
using test::Format;
using test::kNoColorKey;
using test::ModeOf;
using test::TraceNameOf;

constexpr Format kR5G6B5{16, 0xF800, 0x07E0, 0x001F, 0};
constexpr Format kPalette8{8, 0, 0, 0, 0};

// A surface locked for the length of a scope, read and written pixel by pixel.
class LockedSurface {
 public:
  // Locks the surface directly and past the engine, so the record of that surface knows nothing of
  // it. A refused lock does not throw; check locked() before touching pixels.
  explicit LockedSurface(IDirectDrawSurface7* surface) : surface_(surface) {
    // DirectDraw checks the structure's size, so it is set before the call.
    desc_.dwSize = sizeof desc_;
    locked_ = SUCCEEDED(surface_->Lock(nullptr, &desc_, DDLOCK_WAIT, nullptr));
  }
  ~LockedSurface() {
    // Unlocks only what this object locked itself.
    if (locked_) surface_->Unlock(nullptr);
  }
  // A copy would unlock the same surface a second time.
  LockedSurface(const LockedSurface&) = delete;
  LockedSurface& operator=(const LockedSurface&) = delete;

  bool locked() const { return locked_; }
  const DDSURFACEDESC2& desc() const { return desc_; }

  uint32_t At(int x, int y) const {
    // Starts at 0 because the copy fills only the pixel's own bytes: two for a 16-bit surface,
    // with the upper half staying 0.
    uint32_t value = 0;
    std::memcpy(&value, Address(x, y), Bytes());
    return value;
  }
  void Set(int x, int y, uint32_t value) { std::memcpy(Address(x, y), &value, Bytes()); }
  void Fill(uint32_t value) {
    for (DWORD y = 0; y < desc_.dwHeight; ++y)
      for (DWORD x = 0; x < desc_.dwWidth; ++x) Set(static_cast<int>(x), static_cast<int>(y), value);
  }

 private:
  uint32_t Bytes() const { return (desc_.ddpfPixelFormat.dwRGBBitCount + 7) / 8; }
  uint8_t* Address(int x, int y) const {
    // The pitch is signed and may exceed the row's pixel bytes, so rows are stepped by it in
    // signed arithmetic and never by the width.
    return static_cast<uint8_t*>(desc_.lpSurface) + static_cast<std::ptrdiff_t>(y) * desc_.lPitch + x * Bytes();
  }

  IDirectDrawSurface7* surface_;
  DDSURFACEDESC2 desc_{};
  bool locked_ = false;
};

// Keeps a list of the records a test makes, so that they are destroyed before the device goes,
// even when an assertion ends the test early.
class TextureAccessTest : public DeviceTest {
 protected:
  // Tests start in a window unless they call StartIn again or override this.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(StartIn(false));
  }

  // Full screen at 16 bits or a window on the 32-bit desktop; the records of
  // an earlier start go first. The trace starts empty.
  bool StartIn(bool fullScreen) {
    if (d_->IsStarted()) {
      // Records belong to the running device, so they go before Shutdown, and the list is cleared
      // to keep TearDown from destroying them twice.
      for (TextureRecord* record : records_) engine_->DestroyTexture(record);
      records_.clear();
      d_->Shutdown();
    }
    engine_ = d_;
    const bool started = Start(fullScreen ? ModeOf(640, 480, 16) : ModeOf(640, 480, 32), fullScreen);
    soft::ClearTrace();
    return started;
  }

  void TearDown() override {
    // The same order as in StartIn: records first, the device after them.
    for (TextureRecord* record : records_) engine_->DestroyTexture(record);
    DeviceTest::TearDown();
  }

  // Registers a record for clean-up and hands it back. Null passes through unregistered, so the
  // caller can assert on the result.
  TextureRecord* Keep(TextureRecord* record) {
    if (record != nullptr) records_.push_back(record);
    return record;
  }

  TextureRecord* MakeTexture(uint32_t width, uint32_t height, const Format& format) {
    const TextureDesc desc = DescOf(width, height, format);
    return Keep(engine_->CreateTexture(&desc, 0, 1));
  }

  // Asks the engine instead of reading record->desc, so the tests see what a caller of the engine
  // sees.
  TextureDesc DescriptionOfRecord(const TextureRecord* record) {
    TextureDesc desc{};
    engine_->GetTextureDesc(&desc, record);
    return desc;
  }

  CGFXDevice* engine_ = nullptr;
  std::vector<TextureRecord*> records_;
};

// ---- Locking ---------------------------------------------------------------

TEST_F(TextureAccessTest, SecondLockCallsNothingAndOneUnlockUnlocks) {
  TextureRecord* record = MakeTexture(32, 16, kR5G6B5);
  ASSERT_NE(record, nullptr);
  // The name is taken before the lock because taking it clears the trace.
  const std::string surface = TraceNameOf(record->surface);

  engine_->UnlockTexture(record);
  EXPECT_TRUE(soft::TraceLines().empty()) << "an unlocked record has nothing to unlock";

  ASSERT_TRUE(engine_->LockTexture(record));
  // The pitch of 64 is 32 pixels of two bytes.
  EXPECT_TRUE(test::TraceHasLine({surface + ".Lock(rect=null, flags=DDLOCK_WAIT, pitch=64) -> DD_OK"}));
  EXPECT_EQ(record->lockedSurface, record->surface);
  TextureDesc locked = DescriptionOfRecord(record);
  EXPECT_EQ(locked.pitch, 64);
  ASSERT_NE(locked.bits, nullptr);
  EXPECT_EQ(locked.width, 32u);
  EXPECT_EQ(locked.height, 16u);
  // A pixel written through the description lands in the surface.
  std::memcpy(static_cast<uint8_t*>(locked.bits) + 2 * locked.pitch + 3 * 2, "\x34\x12", 2);

  // From here an empty trace means that the second lock reached no surface.
  soft::ClearTrace();
  EXPECT_TRUE(engine_->LockTexture(record));
  EXPECT_TRUE(soft::TraceLines().empty()) << "already locked";

  engine_->UnlockTexture(record);
  EXPECT_TRUE(test::TraceHasLine({surface + ".Unlock(rect=null) -> DD_OK"}));
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Unlock"), 1);
  EXPECT_EQ(record->lockedSurface, nullptr);
  // Unlocking also takes the pitch and the pointer out of the description, so that stale pixels
  // cannot be reached through it.
  const TextureDesc unlocked = DescriptionOfRecord(record);
  EXPECT_EQ(unlocked.pitch, -1);
  EXPECT_EQ(unlocked.bits, nullptr);

  soft::ClearTrace();
  engine_->UnlockTexture(record);
  EXPECT_TRUE(soft::TraceLines().empty());

  // This lock would be refused if the engine still held its own. The two bytes written above at 2
  // * 64 + 3 * 2 = 134 are the pixel at (3, 2), low byte first, which makes 0x1234.
  LockedSurface check(record->surface);
  ASSERT_TRUE(check.locked()) << "the surface was unlocked";
  EXPECT_EQ(check.At(3, 2), 0x1234u);
}

// The first Lock is made to fail and the second goes through, which shows that a refusal leaves
// nothing behind that blocks a later try.
TEST_F(TextureAccessTest, RefusedLockLeavesTheRecordAsItWas) {
  TextureRecord* record = MakeTexture(32, 16, kR5G6B5);
  ASSERT_NE(record, nullptr);
  soft::FailCall("IDirectDrawSurface7::Lock", 1, DDERR_SURFACEBUSY);
  TextureDesc out{};
  // Filled with a pattern first, so that the -1, the null and the sizes checked below can only
  // come from the call.
  std::memset(&out, 0x5A, sizeof out);
  EXPECT_FALSE(engine_->LockAndDescribeTexture(record, &out));
  EXPECT_EQ(record->lockedSurface, nullptr);
  EXPECT_EQ(out.pitch, -1) << "the unchanged description is still written out";
  EXPECT_EQ(out.bits, nullptr);
  EXPECT_EQ(out.width, 32u);
  EXPECT_EQ(out.redMask, 0xF800u);

  EXPECT_TRUE(engine_->LockAndDescribeTexture(record, &out));
  EXPECT_EQ(out.pitch, 64);
  EXPECT_NE(out.bits, nullptr);
  EXPECT_EQ(out.bits, record->desc.bits);
  engine_->UnlockTexture(record);
}

// The record must go on describing the locked pixels when the surface refuses to unlock. Had it
// forgotten the lock, the next UnlockTexture would do nothing and the surface would stay locked
// for good.
TEST_F(TextureAccessTest, RefusedUnlockKeepsTheRecordLocked) {
  TextureRecord* record = MakeTexture(32, 16, kR5G6B5);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(engine_->LockTexture(record));
  void* bits = record->desc.bits;
  soft::FailCall("IDirectDrawSurface7::Unlock", 1, DDERR_GENERIC);
  engine_->UnlockTexture(record);
  EXPECT_EQ(record->lockedSurface, record->surface);
  EXPECT_EQ(record->desc.pitch, 64);
  EXPECT_EQ(record->desc.bits, bits);

  soft::ClearTrace();
  engine_->UnlockTexture(record);
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Unlock"), 1) << "the next unlock tries again";
  EXPECT_EQ(record->lockedSurface, nullptr);
  EXPECT_EQ(record->desc.bits, nullptr);
  // The temporary locks the surface and unlocks it again at the end of this statement.
  EXPECT_TRUE(LockedSurface(record->surface).locked());
}

// ---- Palettes ----------------------------------------------------------------

// All zero when the palette refuses to tell, which no colour here converts to.
std::vector<PALETTEENTRY> EntriesOf(IDirectDrawPalette* palette) {
  std::vector<PALETTEENTRY> entries(256);
  if (FAILED(palette->GetEntries(0, 0, 256, entries.data()))) entries.assign(256, PALETTEENTRY{});
  return entries;
}

// The narrowing casts keep one byte each: 0xFF123456 gives 0x12, 0x34, 0x56, and the top byte is
// dropped. The flags are 0.
PALETTEENTRY EntryOf(uint32_t colour) {
  return PALETTEENTRY{static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour), 0};
}

bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

// Every entry of the palette is the entry of its colour in the table.
::testing::AssertionResult PaletteHolds(IDirectDrawPalette* palette, const std::vector<uint32_t>& colours) {
  // Needs 256 colours. It stops at the first entry that differs and names it, which tells more
  // than a bare failure.
  const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
  for (std::size_t i = 0; i < 256; ++i)
    if (!SameEntry(entries[i], EntryOf(colours[i])))
      return ::testing::AssertionFailure()
             << "entry " << i << " is {" << int{entries[i].peRed} << ", " << int{entries[i].peGreen} << ", "
             << int{entries[i].peBlue} << ", " << int{entries[i].peFlags} << "}, expected the colour 0x" << std::hex
             << colours[i];
  return ::testing::AssertionSuccess();
}

// The lowest byte grows by 5 at each step, and since 5 is odd it takes all 256 values, so no two
// entries of a table are equal. Tables from the two seeds used here also differ at every index. An
// entry that was missed, moved or wrongly updated therefore shows. Entry 1 of seed 0x102030 is
// 0x112335.
std::vector<uint32_t> ColoursFrom(uint32_t seed) {
  std::vector<uint32_t> colours(256);
  for (uint32_t i = 0; i < 256; ++i) colours[i] = (seed + i * 0x010305) & 0x00FFFFFF;
  return colours;
}

// Adds one 16x16 palette-indexed record and the trace name of its surface. The record starts
// without a palette; each test sets its own.
class TexturePaletteTest : public TextureAccessTest {
 protected:
  void SetUp() override {
    TextureAccessTest::SetUp();
    record_ = MakeTexture(16, 16, kPalette8);
    ASSERT_NE(record_, nullptr);
    surface_ = TraceNameOf(record_->surface);
  }

  TextureRecord* record_ = nullptr;
  std::string surface_;
};

// Checks the three things a first palette leads to: a palette object with the converted colours,
// its attachment to the surface, and a colour table of the record's own.
TEST_F(TexturePaletteTest, FirstPaletteIsMadeFromTheColoursAndAttached) {
  std::vector<uint32_t> colours = ColoursFrom(0x102030);
  colours[1] = 0x00123456;
  colours[2] = 0xFF123456;  // the top byte is no part of the colour
  engine_->SetTexturePalette(record_, colours.data());

  ASSERT_NE(record_->palette, nullptr);
  const std::string palette = TraceNameOf(record_->palette);
  soft::ClearTrace();
  IDirectDrawPalette* attached = nullptr;
  ASSERT_EQ(record_->surface->GetPalette(&attached), DD_OK);
  EXPECT_EQ(attached, record_->palette);
  // GetPalette added a reference for the caller. It has to go before the count below, which would
  // otherwise be 3.
  attached->Release();
  EXPECT_EQ(soft::ReferenceCount(record_->palette), 2u) << "the record and the surface";
  DWORD caps = 0;
  record_->palette->GetCaps(&caps);
  EXPECT_EQ(caps, DWORD{DDPCAPS_8BIT | DDPCAPS_ALLOW256});

  const std::vector<PALETTEENTRY> entries = EntriesOf(record_->palette);
  EXPECT_TRUE(SameEntry(entries[1], PALETTEENTRY{0x12, 0x34, 0x56, 0}));
  EXPECT_TRUE(SameEntry(entries[2], PALETTEENTRY{0x12, 0x34, 0x56, 0}));
  EXPECT_TRUE(PaletteHolds(record_->palette, colours));

  ASSERT_NE(record_->desc.colorTable, nullptr);
  EXPECT_NE(record_->desc.colorTable, colours.data()) << "the record has its own table";
  // 1024 bytes are 256 colours of four bytes. The table keeps the colours as given, top byte
  // included; only the palette entries drop it.
  EXPECT_EQ(std::memcmp(record_->desc.colorTable, colours.data(), 1024), 0);
}

// A full update replaces the palette object but keeps the record's colour table, so pointers to
// the table stay good while pointers to the old palette do not.
TEST_F(TexturePaletteTest, SecondFullPaletteReusesTheTableAndMakesANewPalette) {
  const std::vector<uint32_t> first = ColoursFrom(0x102030);
  engine_->SetTexturePalette(record_, first.data());
  ASSERT_NE(record_->palette, nullptr);
  const std::string oldPalette = TraceNameOf(record_->palette);
  const uint32_t* table = record_->desc.colorTable;
  // Counted while one palette exists. An equal count afterwards shows that neither a second table
  // nor the old palette's memory is left over.
  const std::size_t heapBefore = soft::LiveHeapBlocks();

  const std::vector<uint32_t> second = ColoursFrom(0x405060);
  engine_->SetTexturePalette(record_, second.data());
  // The order matters: the surface lets go of the old palette first, so the record's Release is
  // the last one and answers 0. This is checked before TraceNameOf clears the trace.
  EXPECT_TRUE(test::TraceHasInOrder({surface_ + ".SetPalette(palette=null) -> DD_OK",
                                     oldPalette + ".Release() -> 0",
                                     ".CreatePalette(flags=DDPCAPS_8BIT|DDPCAPS_ALLOW256, palette=",
                                     surface_ + ".SetPalette(palette=IDirectDrawPalette#"}));
  EXPECT_EQ(record_->desc.colorTable, table);
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore);
  ASSERT_NE(record_->palette, nullptr);
  EXPECT_NE(TraceNameOf(record_->palette), oldPalette);
  // Exactly one palette may be left, the new one.
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawPalette"), 1) << soft::LiveObjectReport();
  EXPECT_TRUE(PaletteHolds(record_->palette, second));
}

// A requested range beside the part of it that lies in the table's 256 entries. begin is included
// and end is not, so 16 and 20 stand for four entries.
struct RangeCase {
  const char* name;
  int32_t first;
  int32_t count;
  int32_t begin;  // the entries that change; begin == end: none
  int32_t end;
};

// Lets GoogleTest print the case by name instead of as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

// Ranges are cut at both ends: first -5 with count 10 covers -5 to 4, of which 0 to 4 remain. The
// cases with INT_MAX need care, as 1 + INT_MAX does not fit in 32 signed bits; a sum that wrapped
// to a negative end would bring nothing across where 1 to 255 is expected. INT_MIN + INT_MAX is
// -1, which ends before the table.
const RangeCase kRangeCases[] = {
    // The engine writes the whole table but brings four entries across.
    {"inside", 16, 4, 16, 20},
    {"starts_below_zero", -5, 10, 0, 5},
    {"ends_above_255", 250, 10, 250, 256},
    {"last_entry", 255, 1, 255, 256},
    {"from_one_to_int_max", 1, INT_MAX, 1, 256},
    {"starts_at_256", 256, 1, 0, 0},
    {"starts_at_300", 300, 10, 0, 0},
    {"count_zero", 10, 0, 0, 0},
    {"count_minus_one", 0, -1, 0, 0},
    {"int_max_both", INT_MAX, INT_MAX, 0, 0},
    {"int_min_first", INT_MIN, INT_MAX, 0, 0},
    {"int_min_count", 100, INT_MIN, 0, 0},
    {"ends_before_zero", -20, 10, 0, 0},
};

class PaletteRangeTest : public TexturePaletteTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PaletteRangeTest, OnlyEntriesInsideTheTableAreBroughtAcross) {
  const RangeCase& c = GetParam();
  const std::vector<uint32_t> first = ColoursFrom(0x102030);
  engine_->SetTexturePalette(record_, first.data());
  ASSERT_NE(record_->palette, nullptr);
  IDirectDrawPalette* palette = record_->palette;
  const std::string paletteName = TraceNameOf(palette);
  const std::vector<uint32_t> second = ColoursFrom(0x405060);
  std::memcpy(record_->desc.colorTable, second.data(), 1024);

  soft::ClearTrace();
  engine_->UpdateTexturePalette(record_, c.first, c.count);
  if (c.begin == c.end) {
    EXPECT_TRUE(soft::TraceLines().empty()) << soft::TraceLines().front();
  } else {
    EXPECT_TRUE(test::TraceHasLine({paletteName + ".SetEntries(flags=0, start=" + std::to_string(c.begin) +
                                    ", count=" + std::to_string(c.end - c.begin) + ") -> DD_OK"}));
  }
  EXPECT_EQ(record_->palette, palette) << "an update keeps the palette object";
  EXPECT_EQ(soft::CallCount("IDirectDraw7::CreatePalette"), 0);
  std::vector<uint32_t> expected = first;
  std::copy(second.begin() + c.begin, second.begin() + c.end, expected.begin() + c.begin);
  EXPECT_TRUE(PaletteHolds(palette, expected));
  EXPECT_EQ(std::memcmp(record_->desc.colorTable, second.data(), 1024), 0) << "the table is only read";
}

INSTANTIATE_TEST_SUITE_P(Cases, PaletteRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The conversion table is shared: a record without a palette gets one made
// from it, with only its own range brought across and the rest as the table
// last held it.
TEST_F(TexturePaletteTest, PartialUpdateWithoutAPaletteTakesTheRestFromTheSharedTable) {
  // Two records are needed: one that has a colour table but no palette, and one whose full update
  // fills the shared table after it.
  TextureRecord* other = MakeTexture(16, 16, kPalette8);
  ASSERT_NE(other, nullptr);
  const std::vector<uint32_t> own = ColoursFrom(0x102030);
  // With creation refused, record_ keeps its own colours but gets no palette, which is the state
  // the partial update below starts from.
  soft::FailCall("IDirectDraw7::CreatePalette", 1, DDERR_OUTOFMEMORY);
  engine_->SetTexturePalette(record_, own.data());
  soft::ClearFaults();
  ASSERT_EQ(record_->palette, nullptr);
  const std::vector<uint32_t> others = ColoursFrom(0x405060);
  // This comes after record_'s own update on purpose, so the shared table now holds the other
  // record's colours.
  engine_->SetTexturePalette(other, others.data());

  soft::ClearTrace();
  engine_->UpdateTexturePalette(record_, 16, 4);
  ASSERT_NE(record_->palette, nullptr);
  EXPECT_TRUE(test::TraceHasInOrder({".CreatePalette(flags=DDPCAPS_8BIT|DDPCAPS_ALLOW256, palette=",
                                     surface_ + ".SetPalette(palette=IDirectDrawPalette#"}));
  // Entries 16 to 19 come from record_'s own table and the other 252 from the other record's, as
  // the conversion table still held those.
  std::vector<uint32_t> expected = others;
  std::copy(own.begin() + 16, own.begin() + 20, expected.begin() + 16);
  EXPECT_TRUE(PaletteHolds(record_->palette, expected));
}

// A refused creation must leave the record usable: no palette is attached, none is leaked, and the
// next full update makes one as if it were the first.
TEST_F(TexturePaletteTest, RefusedPaletteIsMadeAtTheNextFullUpdate) {
  const std::vector<uint32_t> colours = ColoursFrom(0x102030);
  soft::FailCall("IDirectDraw7::CreatePalette", 1, DDERR_OUTOFMEMORY);
  engine_->SetTexturePalette(record_, colours.data());
  soft::ClearFaults();
  EXPECT_EQ(record_->palette, nullptr);
  // With no palette made there is nothing to attach, and the surface is not called at all.
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::SetPalette"), 0);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawPalette"), 0);

  engine_->SetTexturePalette(record_, colours.data());
  ASSERT_NE(record_->palette, nullptr);
  EXPECT_TRUE(PaletteHolds(record_->palette, colours));
}

// ---- Blits ----------------------------------------------------------------------

enum class Operation { Blit, StretchBlit };
// Tells where the key is put. InDescription creates the source with it; OnlyOnTheSurface sets it
// on the surface behind the engine's back, and the cases expect the engine to ignore it there.
enum class SourceKey { None, InDescription, OnlyOnTheSurface };

// One blit with the exact trace line and the pixels it must give. The line is put together from
// the destination's name, call, the source's name and flags.
struct BlitCase {
  const char* name;
  bool fullScreen;
  Operation operation;
  SourceKey key;
  bool wholeSource;    // null source rectangle
  const char* call;    // the trace line's text up to the flags
  const char* flags;
  int copiedSize;      // the 20x20 source lands in this square at (100, 50)
  bool keyed;          // the source's keyed quadrant leaves the destination alone
};

void PrintTo(const BlitCase& c, std::ostream* out) { *out << c.name; }

// BltFast takes a corner and no size, so the 20x20 source is copied unscaled and covers more than
// the 10x10 destination rectangle.
constexpr const char* kFastCall = ".BltFast(x=100, y=50, source=";
// Blt takes the whole destination rectangle and so shrinks the source to 10x10.
constexpr const char* kBltCall = ".Blt(dst={100,50,110,60}, source=";

// Full screen and window differ only for Operation::Blit: BltFast in the first, Blt in the second.
// StretchBlit goes through Blt in both. The key flag appears only when the key is in the source's
// description.
const BlitCase kBlitCases[] = {
    {"full_screen_copies_at_the_corner", true, Operation::Blit, SourceKey::None, false, kFastCall,
     "src={0,0,20,20}, flags=DDBLTFAST_WAIT)", 20, false},
    {"full_screen_whole_source", true, Operation::Blit, SourceKey::None, true, kFastCall,
     "src=null, flags=DDBLTFAST_WAIT)", 20, false},
    {"full_screen_keyed", true, Operation::Blit, SourceKey::InDescription, false, kFastCall,
     "src={0,0,20,20}, flags=DDBLTFAST_SRCCOLORKEY|DDBLTFAST_WAIT)", 20, true},
    {"full_screen_surface_key_alone_is_not_used", true, Operation::Blit, SourceKey::OnlyOnTheSurface, false,
     kFastCall, "src={0,0,20,20}, flags=DDBLTFAST_WAIT)", 20, false},
    {"full_screen_stretch_blit_stretches", true, Operation::StretchBlit, SourceKey::None, false, kBltCall,
     "src={0,0,20,20}, flags=DDBLT_WAIT, fx=null)", 10, false},
    {"window_stretches", false, Operation::Blit, SourceKey::None, false, kBltCall,
     "src={0,0,20,20}, flags=DDBLT_WAIT, fx=null)", 10, false},
    {"window_keyed", false, Operation::Blit, SourceKey::InDescription, false, kBltCall,
     "src={0,0,20,20}, flags=DDBLT_KEYSRC|DDBLT_WAIT, fx=null)", 10, true},
    {"window_surface_key_alone_is_not_used", false, Operation::Blit, SourceKey::OnlyOnTheSurface, false, kBltCall,
     "src={0,0,20,20}, flags=DDBLT_WAIT, fx=null)", 10, false},
    {"window_stretch_blit_keyed", false, Operation::StretchBlit, SourceKey::InDescription, false, kBltCall,
     "src={0,0,20,20}, flags=DDBLT_KEYSRC|DDBLT_WAIT, fx=null)", 10, true},
};

// Runs each case in the mode it asks for.
class TextureBlitTest : public TextureAccessTest, public ::testing::WithParamInterface<BlitCase> {
 protected:
  void SetUp() override {
    // Calls the base fixture directly and skips TextureAccessTest::SetUp, which would first start
    // a window.
    DeviceTest::SetUp();
    ASSERT_TRUE(StartIn(GetParam().fullScreen));
  }
};

// The source's quadrants: red, green, blue, and the key colour at the bottom right.
uint32_t QuadrantColour(int x, int y) {
  // Indexed by row and then by column: (19, 19) picks the last entry, 0xFFFF00.
  static const uint32_t kColours[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFF00}};
  return kColours[y >= 10][x >= 10];
}

// Converts an 0xRRGGBB colour to the back buffer's format, so the same cases work at 16 and 32
// bits. Alpha bits stay 0.
uint32_t PixelOf(uint32_t colour, const TextureDesc& format) {
  const auto channel = [](uint32_t value8, uint32_t mask) {
    // An empty mask has no lowest bit: the count would be 32, and shifting by that is undefined.
    if (mask == 0) return 0u;
    const int shift = std::countr_zero(mask);
    const uint32_t maximum = mask >> shift;
    // Scales 0 to 255 onto the channel's range and truncates. For the red of R5G6B5, 0x80 gives
    // 128 * 31 / 255 = 15, shifted to 0x7800, and 0xFF gives the full 31.
    return ((value8 * maximum / 255) << shift) & mask;
  };
  return channel(colour >> 16 & 0xFF, format.redMask) | channel(colour >> 8 & 0xFF, format.greenMask) |
         channel(colour & 0xFF, format.blueMask);
}

// Paints a source with four quadrants and a grey destination, blits once, then checks the call in
// the trace and the pixels around the target square.
TEST_P(TextureBlitTest, CopiesOrStretchesTheSourceWithItsKey) {
  const BlitCase& c = GetParam();
  TextureRecord* destination = engine_->GetBackBufferTexture();
  ASSERT_NE(destination, nullptr);
  const TextureDesc target = DescriptionOfRecord(destination);
  const uint32_t background = PixelOf(0x808080, target);
  // Goes through the same conversion as the source's pixels, so the key equals the bottom right
  // quadrant bit for bit at either depth.
  const uint32_t key = PixelOf(QuadrantColour(19, 19), target);

  // The source takes the back buffer's own format, so the blit has no pixels to convert and the
  // results can be compared exactly.
  TextureDesc sourceDesc = DescOf(20, 20, {target.bitsPerPixel, target.redMask, target.greenMask, target.blueMask, 0},
                                  c.key == SourceKey::InDescription ? key : kNoColorKey);
  TextureRecord* source = Keep(engine_->CreateImageSurface(&sourceDesc));
  ASSERT_NE(source, nullptr);
  if (c.key == SourceKey::OnlyOnTheSurface) {
    // The low and high ends are the same, which makes the key a single colour.
    DDCOLORKEY surfaceKey{key, key};
    ASSERT_EQ(source->surface->SetColorKey(DDCKEY_SRCBLT, &surfaceKey), DD_OK);
  }
  {
    // The scope ends the lock before the blit, which would otherwise meet a locked surface.
    LockedSurface pixels(source->surface);
    ASSERT_TRUE(pixels.locked());
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) pixels.Set(x, y, PixelOf(QuadrantColour(x, y), target));
  }
  {
    LockedSurface pixels(destination->surface);
    ASSERT_TRUE(pixels.locked());
    pixels.Fill(background);
  }
  // Taking the names also clears the trace of the locks above, so the blit's line is the only one
  // left to count.
  const std::string sourceName = TraceNameOf(source->surface);
  const std::string destinationName = TraceNameOf(destination->surface);

  const RECT destinationRect{100, 50, 110, 60};
  const RECT sourceRect{0, 0, 20, 20};
  const RECT* sourceArgument = c.wholeSource ? nullptr : &sourceRect;
  const bool done = c.operation == Operation::Blit
                        ? engine_->BlitTexture(destination, &destinationRect, source, sourceArgument, 0)
                        : engine_->StretchBlitTexture(destination, &destinationRect, source, sourceArgument, 0);
  EXPECT_TRUE(done);
  EXPECT_TRUE(test::TraceHasLine({destinationName + c.call + sourceName + ", " + c.flags + " -> DD_OK"}));
  EXPECT_EQ(soft::TraceLines().size(), 1u);

  // Locked only after the trace checks, since the lock itself adds a line.
  LockedSurface pixels(destination->surface);
  ASSERT_TRUE(pixels.locked());
  int wrong = 0;
  // The area checked reaches ten pixels beyond the larger, 20x20 result on every side, so a blit
  // that spills over or lands in the wrong place is caught.
  for (int y = 40; y < 80; ++y) {
    for (int x = 90; x < 130; ++x) {
      const int u = x - 100;
      const int v = y - 50;
      const bool covered = u >= 0 && v >= 0 && u < c.copiedSize && v < c.copiedSize;
      uint32_t expected = background;
      if (covered) {
        // Finds the source pixel behind a destination pixel. In the shrunk square u = 5 gives 5 *
        // 20 / 10 = 10, the first column of the right half, so the keyed quadrant covers 5x5
        // pixels there. In the unscaled one u stands for itself.
        const int sourceX = u * 20 / c.copiedSize;
        const int sourceY = v * 20 / c.copiedSize;
        const bool keyedOut = c.keyed && sourceX >= 10 && sourceY >= 10;
        if (!keyedOut) expected = PixelOf(QuadrantColour(sourceX, sourceY), target);
      }
      // The count goes up only for pixels that differ. The first five are reported one by one, and
      // the total is checked after the loops.
      if (pixels.At(x, y) != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << pixels.At(x, y) << ", expected 0x"
                      << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureBlitTest, ::testing::ValuesIn(kBlitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes each kind of blit fail once in both modes, then blits again to show that a refusal does
// not last.
TEST_F(TextureAccessTest, RefusedBlitAnswersFalse) {
  for (const bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "window");
    ASSERT_TRUE(StartIn(fullScreen));
    TextureRecord* destination = engine_->GetBackBufferTexture();
    // Read anew in each round because the back buffer's format changes with the mode.
    const TextureDesc target = DescriptionOfRecord(destination);
    TextureDesc sourceDesc = DescOf(8, 8, {target.bitsPerPixel, target.redMask, target.greenMask, target.blueMask, 0});
    TextureRecord* source = Keep(engine_->CreateImageSurface(&sourceDesc));
    ASSERT_NE(source, nullptr);
    const RECT rect{0, 0, 8, 8};
    // The fault has to be set on the call that the mode uses, or the blit would go through.
    soft::FailCall(fullScreen ? "IDirectDrawSurface7::BltFast" : "IDirectDrawSurface7::Blt", 1, DDERR_SURFACEBUSY);
    EXPECT_FALSE(engine_->BlitTexture(destination, &rect, source, &rect, 0));
    // Stretching uses Blt in full screen as well, so this name does not depend on the mode.
    soft::FailCall("IDirectDrawSurface7::Blt", 1, DDERR_SURFACEBUSY);
    EXPECT_FALSE(engine_->StretchBlitTexture(destination, &rect, source, &rect, 0));
    soft::ClearFaults();
    EXPECT_TRUE(engine_->BlitTexture(destination, &rect, source, &rect, 0));
  }
}

// ---- Colour keys ----------------------------------------------------------------

TEST_F(TextureAccessTest, ColourKeyGoesIntoTheDescriptionWhateverTheSurfaceSays) {
  // The refused case sits between two accepted ones, so the key also has to be accepted again
  // after a failure.
  struct KeyCase {
    const char* name;
    uint32_t key;
    bool refused;
  };
  const KeyCase kKeyCases[] = {
      {"key", 0x1234, false},
      {"refused key", 0x4321, true},
      {"no key", kNoColorKey, false},
  };
  TextureRecord* record = MakeTexture(16, 16, kR5G6B5);
  ASSERT_NE(record, nullptr);
  const std::string surface = TraceNameOf(record->surface);
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    soft::ClearTrace();
    if (c.refused) soft::FailCall("IDirectDrawSurface7::SetColorKey", 1, DDERR_GENERIC);
    // The answer reports the surface's result, while the description takes the new key either way.
    // A caller that gets false still finds the key in the description.
    EXPECT_EQ(engine_->SetTextureColorKey(record, c.key), !c.refused);
    soft::ClearFaults();
    // For the refused case this must be 0x4321 and not the 0x1234 set in the round before.
    EXPECT_EQ(DescriptionOfRecord(record).colorKey, c.key);
    char keyText[40];
    std::snprintf(keyText, sizeof keyText, "key={0x%X,0x%X})", c.key, c.key);
    // The text stops before the result, so it fits both the accepted and the refused call. The
    // line is wanted for kNoColorKey too: that value is handed to the surface like any other key.
    EXPECT_TRUE(test::TraceHasLine({surface + ".SetColorKey(flags=DDCKEY_SRCBLT, " + keyText}));
    if (!c.refused) {
      // Only an accepted key is looked up on the surface. Both ends must equal it, as the engine
      // sets one colour and not a range.
      DDCOLORKEY onSurface{};
      ASSERT_EQ(record->surface->GetColorKey(DDCKEY_SRCBLT, &onSurface), DD_OK);
      EXPECT_EQ(onSurface.dwColorSpaceLowValue, c.key);
      EXPECT_EQ(onSurface.dwColorSpaceHighValue, c.key);
    }
  }
}

}  // namespace

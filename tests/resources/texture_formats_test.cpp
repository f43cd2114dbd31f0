// The texture formats the device offers the engine, locking single mip
// levels, and mip levels generated from the top level on real chains.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/device_fixture.h"
#include "tests/common/texture_descriptions.h"

namespace {

using test::DescOf;
using test::DescriptionOf;
using test::DeviceTest;
using test::Format;
using test::kNoColorKey;
using test::ModeOf;
using test::TraceNameOf;

// The masks are those of the pixel layout; an alpha mask of 0 means no alpha. The palette format
// has no masks at all, as its pixels are indices.
constexpr Format kR5G6B5{16, 0xF800, 0x07E0, 0x001F, 0};
constexpr Format kX8R8G8B8{32, 0xFF0000, 0xFF00, 0xFF, 0};
constexpr Format kPalette8{8, 0, 0, 0, 0};

DDPIXELFORMAT Rgb(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
  return soft::MakeRgbFormat(bits, red, green, blue, alpha);
}

// dwRGBBitCount shares a union with the luminance, alpha and bump bit counts, so one assignment
// serves each of the flags passed in.
DDPIXELFORMAT WithFlags(DWORD flags, DWORD bits) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwFlags = flags;
  format.dwRGBBitCount = bits;
  return format;
}

DDPIXELFORMAT FourCharacterCode() {
  DDPIXELFORMAT format = WithFlags(DDPF_FOURCC, 0);
  format.dwFourCC = MAKEFOURCC('D', 'X', 'T', '1');
  return format;
}

// Replaces the formats of each device on the first adapter, so it does not matter which one the
// engine starts.
soft::Machine MachineOffering(const std::vector<DDPIXELFORMAT>& formats) {
  soft::Machine machine = soft::DefaultMachine();
  for (soft::DeviceSpec3D& device : machine.adapters[0].devices) device.textureFormats = formats;
  return machine;
}

std::string Text(const TextureFormat& f) {
  // The longest text has ten digits and four masks of eight, 60 characters with the punctuation,
  // so it fits with its terminator.
  char text[80];
  std::snprintf(text, sizeof text, "{%u, 0x%X, 0x%X, 0x%X, 0x%X}", f.bitsPerPixel, f.redMask, f.greenMask,
                f.blueMask, f.alphaMask);
  return text;
}

::testing::AssertionResult ListIs(const TextureFormatList* list, const std::vector<TextureFormat>& expected) {
  if (list == nullptr) return ::testing::AssertionFailure() << "no list";
  std::string got;
  // Both lists become text, so one comparison covers order and all five fields, and the same text
  // explains a mismatch.
  for (uint32_t i = 0; i < list->count; ++i) got += " " + Text(list->entries[i]);
  std::string wanted;
  for (const TextureFormat& f : expected) wanted += " " + Text(f);
  if (list->count != expected.size() || got != wanted)
    return ::testing::AssertionFailure() << "list is" << got << "\n  expected" << wanted;
  return ::testing::AssertionSuccess();
}

// Leaves the start of the device to each test, since the formats have to be chosen before it.
class TextureFormatTest : public DeviceTest {
 protected:
  // A device started in a window on the machine; the trace starts empty.
  ::testing::AssertionResult StartOn(const soft::Machine& machine) {
    // Some tests call this several times, so a device that is still running is taken down before
    // the machine changes.
    d_->Shutdown();
    UseMachine(machine);
    // Taken only after UseMachine, so that engine_ is the device that is started next.
    engine_ = d_;
    if (d_ == nullptr || !Start(ModeOf(640, 480, 32), false))
      return ::testing::AssertionFailure() << "the device did not start";
    soft::ClearTrace();
    return ::testing::AssertionSuccess();
  }

  CGFXDevice* engine_ = nullptr;
};

// ---- The format list -------------------------------------------------------

struct FormatListCase {
  // The formats a device enumerates and the entries the engine should keep of them, in the same
  // order.
  const char* name;
  std::vector<DDPIXELFORMAT> offered;
  std::vector<TextureFormat> listed;
};

void PrintTo(const FormatListCase& c, std::ostream* out) { *out << c.name; }

const TextureFormat k565{16, 0xF800, 0x07E0, 0x001F, 0};
const TextureFormat k1555{16, 0x7C00, 0x03E0, 0x001F, 0x8000};
const TextureFormat k4444{16, 0x0F00, 0x00F0, 0x000F, 0xF000};
const TextureFormat kPaletteEntry{8, 0, 0, 0, 0};

// Above 8 bits, an RGB format is listed when its alpha is at most four bits wide. 0x8F000000
// counts as four, because the run from bit 24 ends at bit 27, and is listed; 0x1F000000 counts as
// five and is dropped. At 8 bits or fewer any alpha passes and the entry has its masks zeroed. Of
// the formats without RGB, only 8-bit palettes are kept.
const FormatListCase kFormatListCases[] = {
    {"four_of_six_in_the_order_offered",
     {Rgb(16, 0xF800, 0x07E0, 0x001F, 0), Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
      Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000), Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
      soft::MakePaletteFormat(), FourCharacterCode()},
     {k565, k1555, k4444, kPaletteEntry}},
    {"default_machine",
     soft::DefaultMachine().adapters[0].devices[0].textureFormats,
     {k565, k1555, k4444, {32, 0xFF0000, 0xFF00, 0xFF, 0}, kPaletteEntry}},
    // The width of an alpha mask is its run of ones from the lowest set bit.
    {"alpha_width_is_the_first_run_of_ones",
     {Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0x8F000000), Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0x1F000000),
      Rgb(32, 0, 0, 0, 0xFFFFFFFF), Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0x80000000)},
     {{32, 0xFF0000, 0xFF00, 0xFF, 0x8F000000}, {32, 0xFF0000, 0xFF00, 0xFF, 0x80000000}}},
    {"eight_bits_or_fewer_list_no_masks_and_any_alpha",
     {Rgb(8, 0xE0, 0x1C, 0x03, 0), Rgb(8, 0, 0, 0, 0xFF), Rgb(4, 0x8, 0x4, 0x2, 0x1)},
     {kPaletteEntry, kPaletteEntry, {4, 0, 0, 0, 0}}},
    {"only_rgb_and_palette_formats",
     {WithFlags(DDPF_LUMINANCE, 8), FourCharacterCode(), WithFlags(DDPF_ALPHA, 8), WithFlags(DDPF_BUMPDUDV, 16),
      WithFlags(DDPF_PALETTEINDEXED4, 4), WithFlags(DDPF_PALETTEINDEXED8, 8)},
     {kPaletteEntry}},
    {"nothing_offered", {}, {}},
};

class TextureFormatListTest : public TextureFormatTest, public ::testing::WithParamInterface<FormatListCase> {};

TEST_P(TextureFormatListTest, ListsTheSampleableFormatsInOrder) {
  ASSERT_TRUE(StartOn(MachineOffering(GetParam().offered)));
  const TextureFormatList* list = engine_->GetTextureFormats();
  EXPECT_TRUE(ListIs(list, GetParam().listed));
  // The trace was cleared after start-up, so the single enumeration is the one this request caused
  // and not part of starting the device.
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::EnumTextureFormats"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureFormatListTest, ::testing::ValuesIn(kFormatListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureFormatTest, ListIsMadeOnceAndOutlivesShutdown) {
  ASSERT_TRUE(StartOn(soft::DefaultMachine()));
  const TextureFormatList* first = engine_->GetTextureFormats();
  ASSERT_EQ(first, &d_->textures.m_textureFormats) << "the list lives inside the device";
  // Kept to show later that the array itself survives; an equal count could also come from a list
  // made anew.
  const TextureFormat* entries = first->entries;
  soft::ClearTrace();
  EXPECT_EQ(engine_->GetTextureFormats(), first);
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::EnumTextureFormats"), 0);

  engine_->Shutdown();
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  // Drops the calls of the restart, so the zero below speaks for the request alone.
  soft::ClearTrace();
  const TextureFormatList* later = engine_->GetTextureFormats();
  EXPECT_EQ(later, first);
  EXPECT_EQ(later->entries, entries) << "start-up keeps the list";
  EXPECT_EQ(later->count, 5u);
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::EnumTextureFormats"), 0);
}

TEST_F(TextureFormatTest, EmptyOrFailedEnumerationIsTriedAgain) {
  ASSERT_TRUE(StartOn(MachineOffering({})));
  EXPECT_EQ(engine_->GetTextureFormats()->count, 0u);
  // An empty list is not taken as the finished answer, so each request asks the device again and
  // the count reaches 2.
  EXPECT_EQ(engine_->GetTextureFormats()->count, 0u);
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::EnumTextureFormats"), 2);

  ASSERT_TRUE(StartOn(soft::DefaultMachine()));
  soft::FailCall("IDirect3DDevice7::EnumTextureFormats", 1, DDERR_GENERIC);
  // A failed enumeration still gives a list, an empty one and not null. The fault hits just the
  // first call, so the next request fills all five entries.
  EXPECT_TRUE(ListIs(engine_->GetTextureFormats(), {}));
  EXPECT_EQ(engine_->GetTextureFormats()->count, 5u);
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::EnumTextureFormats"), 2);
}

TEST_F(TextureFormatTest, HeapExhaustionWhileGrowingKeepsTheEntriesSoFar) {
  struct ExhaustionCase {
    int failingAllocation;  // counted from the first entry's
    const char* message;
    uint32_t kept;
  };
  // Each entry costs one allocation: the first is made by MemAllocFun and the later ones by
  // ResizeMemFun. If the fifth is refused, the four entries stored before it remain.
  const ExhaustionCase kExhaustionCases[] = {
      {1, "MemAllocFun", 0},
      {2, "ResizeMemFun", 1},
      {5, "ResizeMemFun", 4},
  };
  const std::vector<TextureFormat> all = {k565, k1555, k4444, {32, 0xFF0000, 0xFF00, 0xFF, 0}, kPaletteEntry};
  for (const ExhaustionCase& c : kExhaustionCases) {
    SCOPED_TRACE("allocation " + std::to_string(c.failingAllocation));
    ASSERT_TRUE(StartOn(soft::DefaultMachine()));
    // Set after the start, so that allocations made while starting are not counted.
    soft::FailAllocation(c.failingAllocation);
    bool threw = false;
    try {
      engine_->GetTextureFormats();
    } catch (const CGFXException& exception) {
      threw = true;
      EXPECT_EQ(exception.code, -65534);
      EXPECT_STREQ(exception.message, c.message);
    }
    // Cleared before the list is requested again, since an empty one has to allocate anew.
    soft::ClearFaults();
    EXPECT_TRUE(threw);
    const std::vector<TextureFormat> kept(all.begin(), all.begin() + c.kept);
    // Read from the member directly, because GetTextureFormats would enumerate again if the list
    // were empty.
    EXPECT_TRUE(ListIs(&d_->textures.m_textureFormats, kept));
    // An empty list is enumerated again; a partial one is kept as it is.
    EXPECT_TRUE(ListIs(engine_->GetTextureFormats(), c.kept == 0 ? all : kept));
    // Nothing kept means a second enumeration, two in all. One or four entries count as a finished
    // list, so the request adds none.
    EXPECT_EQ(soft::CallCount("IDirect3DDevice7::EnumTextureFormats"), c.kept == 0 ? 2 : 1);
  }
}

// ---- Mip levels of a real chain ---------------------------------------------

// The surfaces of a mipmap chain from the top; the chain keeps them alive.
std::vector<IDirectDrawSurface7*> LevelsOf(IDirectDrawSurface7* top) {
  std::vector<IDirectDrawSurface7*> levels{top};
  for (;;) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface7* next = nullptr;
    // The search fails at the last level, which ends the walk; a surface with nothing attached
    // gives a list of just itself.
    if (FAILED(levels.back()->GetAttachedSurface(&caps, &next))) return levels;
    // GetAttachedSurface adds a reference. It is given back at once, so the pointers are valid
    // only as long as the chain exists.
    next->Release();
    levels.push_back(next);
  }
}

// Rounds up to whole bytes: 16 bits give 23 / 8 = 2, and 8 bits give 15 / 8 = 1.
uint32_t BytesPerPixel(const TextureDesc& desc) { return (desc.bitsPerPixel + 7) / 8; }

uint32_t PixelAt(const TextureDesc& locked, uint32_t x, uint32_t y) {
  // The pitch is signed and can be larger than a row of pixels. The cast keeps the product signed;
  // with an unsigned y it would be computed unsigned.
  const auto* row = static_cast<const uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(y) * locked.pitch;
  uint32_t value = 0;
  // Copies just the bytes of one pixel, so narrow formats leave the upper bytes of the value zero
  // on the little-endian platform.
  std::memcpy(&value, row + x * BytesPerPixel(locked), BytesPerPixel(locked));
  return value;
}

void SetPixel(const TextureDesc& locked, uint32_t x, uint32_t y, uint32_t value) {
  auto* row = static_cast<uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(y) * locked.pitch;
  // Only the low bytes are stored, so a value wider than the pixel loses its upper part:
  // 0xABABABAB becomes 0xABAB at 16 bits.
  std::memcpy(row + x * BytesPerPixel(locked), &value, BytesPerPixel(locked));
}

// Starts the device on the default machine and destroys the records its tests have made.
class MipLevelTest : public TextureFormatTest {
 protected:
  void SetUp() override {
    TextureFormatTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    engine_ = d_;
    soft::ClearTrace();
  }

  TextureRecord* MakeTexture(uint32_t width, uint32_t height, const Format& format, int32_t levels,
                             uint32_t colorKey = kNoColorKey) {
    const TextureDesc desc = DescOf(width, height, format, colorKey);
    TextureRecord* record = engine_->CreateTexture(&desc, 0, levels);
    // Only records that were made are kept, so TearDown has no null to handle; the caller checks
    // the returned pointer.
    if (record != nullptr) records_.push_back(record);
    return record;
  }

  void TearDown() override {
    // The records go before the base class takes the device down, because DestroyTexture is called
    // on it.
    for (TextureRecord* record : records_) engine_->DestroyTexture(record);
    TextureFormatTest::TearDown();
  }

  // Level (1 = top) of the record, row after row; nothing when it cannot be
  // locked.
  std::vector<uint32_t> ReadLevel(TextureRecord* record, int32_t level) {
    TextureDesc locked{};
    std::vector<uint32_t> pixels;
    // A refused lock returns no pixels, which fails the caller's comparison. The size comes from
    // the locked description, so it is that of the level and not of the top.
    if (!engine_->LockTextureLevel(record, &locked, level)) return pixels;
    for (uint32_t y = 0; y < locked.height; ++y)
      for (uint32_t x = 0; x < locked.width; ++x) pixels.push_back(PixelAt(locked, x, y));
    engine_->UnlockTexture(record);
    return pixels;
  }

  // Every pixel of a level from a list in row order, or one value for all.
  ::testing::AssertionResult WriteLevel(TextureRecord* record, int32_t level, const std::vector<uint32_t>& pixels) {
    TextureDesc locked{};
    if (!engine_->LockTextureLevel(record, &locked, level))
      return ::testing::AssertionFailure() << "level " << level << " cannot be locked";
    // Checked before any pixel is written, and the level is unlocked on this way out too, so a
    // wrong list does not leave a lock behind.
    if (pixels.size() != 1 && pixels.size() != std::size_t{locked.width} * locked.height) {
      engine_->UnlockTexture(record);
      return ::testing::AssertionFailure() << pixels.size() << " pixels for a level of " << locked.width << "x"
                                           << locked.height;
    }
    for (uint32_t y = 0; y < locked.height; ++y)
      for (uint32_t x = 0; x < locked.width; ++x)
        SetPixel(locked, x, y, pixels.size() == 1 ? pixels[0] : pixels[y * locked.width + x]);
    engine_->UnlockTexture(record);
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult AllLevelsUnlocked(TextureRecord* record) {
    for (IDirectDrawSurface7* level : LevelsOf(record->surface)) {
      DDSURFACEDESC2 desc{};
      desc.dwSize = sizeof desc;
      // Locks each surface directly, past the engine: a lock left open on any level makes this
      // fail, while the record itself could only tell of one surface.
      if (FAILED(level->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        return ::testing::AssertionFailure() << "a level of " << desc.dwWidth << "x" << desc.dwHeight
                                             << " is still locked";
      level->Unlock(nullptr);
    }
    return ::testing::AssertionSuccess();
  }

  // Owned by the fixture. A record made without MakeTexture has to be added here or it is not
  // destroyed.
  std::vector<TextureRecord*> records_;
};

// ---- LockTextureLevel --------------------------------------------------------

struct LevelLockCase {
  const char* name;
  int32_t level;
  int lockedIndex;            // index into the chain; -1: nothing locked
  const char* failingMethod;  // or null
  // Which call of failingMethod is refused, counted from 1 once the fault is set; unused without a
  // method.
  int failingCall;
};

void PrintTo(const LevelLockCase& c, std::ostream* out) { *out << c.name; }

// A chain of 64x32, 32x16, 16x8 and 8x4.
const LevelLockCase kLevelLockCases[] = {
    {"level_1_is_the_top", 1, 0, nullptr, 0},
    {"level_2_is_the_first_below", 2, 1, nullptr, 0},
    {"level_4_is_the_last", 4, 3, nullptr, 0},
    {"beyond_the_last", 5, -1, nullptr, 0},
    {"level_0", 0, -1, nullptr, 0},
    {"level_minus_1", -1, -1, nullptr, 0},
    {"lock_refused", 2, -1, "IDirectDrawSurface7::Lock", 1},
    {"walk_refused", 3, -1, "IDirectDrawSurface7::GetAttachedSurface", 2},
};

class LockTextureLevelTest : public MipLevelTest, public ::testing::WithParamInterface<LevelLockCase> {};

TEST_P(LockTextureLevelTest, LocksTheLevelCountedFromTheTop) {
  const LevelLockCase& c = GetParam();
  TextureRecord* record = MakeTexture(64, 32, kR5G6B5, 4);
  ASSERT_NE(record, nullptr);
  const std::vector<IDirectDrawSurface7*> levels = LevelsOf(record->surface);
  ASSERT_EQ(levels.size(), 4u);
  std::vector<ULONG> references;
  std::vector<std::string> names;
  for (IDirectDrawSurface7* level : levels) {
    // Taken after LevelsOf has released its own references, so these are the counts the chain has
    // at rest.
    references.push_back(soft::ReferenceCount(level));
    names.push_back(TraceNameOf(level));
  }

  soft::ClearTrace();
  // Reaching level 3 takes two steps down the chain, so refusing the second GetAttachedSurface
  // stops the walk in the middle, with level 2 already in hand.
  if (c.failingMethod != nullptr) soft::FailCall(c.failingMethod, c.failingCall, DDERR_GENERIC);
  TextureDesc out{};
  // Fills the output with a pattern, so that a field the call does not write shows up in the
  // checks below.
  std::memset(&out, 0x5A, sizeof out);
  const bool locked = engine_->LockTextureLevel(record, &out, c.level);
  soft::ClearFaults();

  for (std::size_t i = 0; i < levels.size(); ++i)
    EXPECT_EQ(soft::ReferenceCount(levels[i]), references[i]) << "level " << i + 1 << " keeps its references";
  EXPECT_EQ(locked, c.lockedIndex >= 0);
  EXPECT_EQ(out.redMask, 0xF800u) << "the whole description is written out";
  EXPECT_EQ(out.colorKey, kNoColorKey);
  if (c.lockedIndex < 0) {
    // A refused lock reports pitch 0, unlike the -1 of a record that is merely unlocked.
    EXPECT_EQ(out.pitch, 0);
    EXPECT_EQ(out.bits, nullptr);
    EXPECT_EQ(out.width, 64u) << "the description keeps the top's size";
    EXPECT_EQ(out.height, 32u);
    EXPECT_EQ(record->lockedSurface, nullptr);
    if (c.failingMethod == nullptr) {
      // For levels out of range no Lock is even tried. The cases with an injected fault are left
      // out, as one of them is refused by Lock itself.
      EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Lock"), 0);
    }
    soft::ClearTrace();
    engine_->UnlockTexture(record);
    // The record holds no locked surface, so unlocking it makes no call and can follow a refused
    // lock.
    EXPECT_TRUE(soft::TraceLines().empty()) << "nothing to unlock";
    EXPECT_TRUE(AllLevelsUnlocked(record));
    return;
  }

  IDirectDrawSurface7* level = levels[c.lockedIndex];
  const DDSURFACEDESC2 expected = DescriptionOf(level);
  EXPECT_EQ(record->lockedSurface, level);
  EXPECT_EQ(out.width, expected.dwWidth);
  EXPECT_EQ(out.height, expected.dwHeight);
  // Each level halves the width: index 3 gives 64 >> 3 = 8.
  EXPECT_EQ(out.width, 64u >> c.lockedIndex);
  EXPECT_EQ(out.pitch, expected.lPitch);
  ASSERT_NE(out.bits, nullptr);
  EXPECT_TRUE(test::TraceHasLine({names[c.lockedIndex] + ".Lock(rect=null, flags=DDLOCK_WAIT, "}));
  // DescriptionOf does not lock, so the single Lock is the engine's.
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Lock"), 1);

  soft::ClearTrace();
  engine_->UnlockTexture(record);
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Unlock"), 1);
  EXPECT_EQ(record->lockedSurface, nullptr);
  TextureDesc after{};
  engine_->GetTextureDesc(&after, record);
  EXPECT_EQ(after.pitch, -1);
  EXPECT_EQ(after.bits, nullptr);
  EXPECT_EQ(after.width, expected.dwWidth) << "the level's size stays until the top is locked again";

  DDSURFACEDESC2 relocked{};
  relocked.dwSize = sizeof relocked;
  // Locking the surface past the engine shows that it is free, and the equal address shows that
  // the engine handed out this level's memory and not the top's.
  ASSERT_EQ(level->Lock(nullptr, &relocked, DDLOCK_WAIT, nullptr), DD_OK) << "the level was unlocked";
  EXPECT_EQ(relocked.lpSurface, out.bits) << "the bits were the level's own";
  level->Unlock(nullptr);

  // Locking the top writes its size back into the record, replacing the size the lower level left
  // there.
  ASSERT_TRUE(engine_->LockTexture(record));
  engine_->GetTextureDesc(&after, record);
  EXPECT_EQ(after.width, 64u);
  EXPECT_EQ(after.height, 32u);
  engine_->UnlockTexture(record);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockTextureLevelTest, ::testing::ValuesIn(kLevelLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- GenerateMipLevels ---------------------------------------------------------

constexpr uint32_t R565(uint32_t r) { return r << 11; }
constexpr uint32_t G565(uint32_t g) { return g << 5; }
// Full red and blue without green, used as the colour key of the 16-bit case.
constexpr uint32_t kMagenta565 = 0xF81F;
// Written to the lower levels beforehand, so that a level that was not generated can be told from
// a correct one.
constexpr uint32_t kFiller = 0xABABABAB;

struct GenerateCase {
  const char* name;
  Format format;
  uint32_t colorKey;
  // Must hold 16 pixels, as WriteLevel refuses a list that does not fit the level.
  std::vector<uint32_t> top;     // 4x4, row after row
  std::vector<uint32_t> level2;  // 2x2
  uint32_t level3;               // 1x1
};

void PrintTo(const GenerateCase& c, std::ostream* out) { *out << c.name; }

// In the 16-bit case the 1x1 level divides by the 12 pixels that are not key: green 12 / 12 = 1
// and red 4 / 12 = 0. The 32-bit case carries nothing over: with the remainder 3 of its left
// neighbour the last blue would be 13 / 4 = 3, not 2. Its red at 1x1 is 510 / 16 = 31, or 0x1F.
// Made from level 2 instead, its blue would be 2 / 4 = 0.
const GenerateCase kGenerateCases[] = {
    // Block (0,0) has red 1,0,0,0: red 0 and a carry of 1, which turns the
    // red sum 3 of block (1,0) into 1. Block (0,1) is all key, so its pixel
    // is the key; the 1x1 level leaves the four keyed pixels out.
    {"r5g6b5_carry_and_colour_key",
     kR5G6B5,
     kMagenta565,
     {R565(1), R565(0), R565(1), R565(1),          //
      R565(0), R565(0), R565(1), R565(0),          //
      kMagenta565, kMagenta565, G565(3), G565(3),  //
      kMagenta565, kMagenta565, G565(3), G565(3)},
     {R565(0), R565(1), kMagenta565, G565(3)},
     G565(1)},
    // Block (0,0) averages two 0x00FF0000 and two black pixels to
    // 0x007F0000. Blue sums 3, 3, 3 and 10 truncate to 0, 0, 0 and 2, while
    // the 1x1 level, taken from the top, has blue 16 / 16 = 1.
    {"x8r8g8b8_truncates_and_comes_from_the_top",
     kX8R8G8B8,
     kNoColorKey,
     {0xFF0000, 0x000000, 0x000001, 0x000001,  //
      0x000000, 0xFF0000, 0x000001, 0x000000,  //
      0x000003, 0x000000, 0x000004, 0x000003,  //
      0x000000, 0x000000, 0x000003, 0x000000},
     {0x7F0000, 0x000000, 0x000000, 0x000002},
     0x1F0001},
};

class GenerateMipLevelsTest : public MipLevelTest, public ::testing::WithParamInterface<GenerateCase> {};

TEST_P(GenerateMipLevelsTest, LevelsBelowTheTopAreFilteredFromIt) {
  const GenerateCase& c = GetParam();
  TextureRecord* record = MakeTexture(4, 4, c.format, 3, c.colorKey);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(WriteLevel(record, 1, c.top));
  ASSERT_TRUE(WriteLevel(record, 2, {kFiller}));
  ASSERT_TRUE(WriteLevel(record, 3, {kFiller}));

  soft::ClearTrace();
  EXPECT_TRUE(engine_->GenerateMipLevels(record));
  // One lock for each of the three levels. The counts are taken before the pixels are read back,
  // because ReadLevel locks too.
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Lock"), 3);
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Unlock"), 3);
  for (const std::string& lock : soft::TraceLinesContaining(".Lock(")) {
    EXPECT_NE(lock.find(".Lock(rect=null, flags=DDLOCK_WAIT, "), std::string::npos) << lock;
  }
  EXPECT_TRUE(AllLevelsUnlocked(record));
  // Generating must leave the record as if it had not been locked, with neither a surface nor a
  // pointer into one.
  EXPECT_EQ(record->lockedSurface, nullptr);
  EXPECT_EQ(record->desc.bits, nullptr);
  EXPECT_EQ(record->desc.pitch, -1);

  EXPECT_EQ(ReadLevel(record, 1), c.top) << "the top level is only read";
  EXPECT_EQ(ReadLevel(record, 2), c.level2);
  EXPECT_EQ(ReadLevel(record, 3), std::vector<uint32_t>{c.level3});
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerateMipLevelsTest, ::testing::ValuesIn(kGenerateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 256x64 gets seven levels; the last is 4x1 and each of its pixels averages
// a 64x64 block. Four columns of flat colour keep every average exact.
TEST_F(MipLevelTest, EveryLevelOfASevenLevelChainAveragesItsBlockOfTheTop) {
  // MakeTexture is given 0 levels below, which takes this default. Nine are asked for, but the
  // chain ends at seven, where the height of 64 has come down to 1.
  ASSERT_TRUE(engine_->SetDefaultMipLevels(9));
  TextureRecord* record = MakeTexture(256, 64, kR5G6B5, 0);
  ASSERT_NE(record, nullptr);
  const uint32_t columns[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  std::vector<uint32_t> top;
  // Each colour fills a column 64 pixels wide, so no block of any level down to 4x1 mixes two
  // colours.
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 256; ++x) top.push_back(columns[x / 64]);
  ASSERT_TRUE(WriteLevel(record, 1, top));
  for (int32_t level = 2; level <= 7; ++level) ASSERT_TRUE(WriteLevel(record, level, {0}));

  EXPECT_TRUE(engine_->GenerateMipLevels(record));
  for (int32_t level = 2; level <= 7; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const uint32_t width = 256u >> (level - 1);
    const uint32_t height = std::max(1u, 64u >> (level - 1));
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) expected.push_back(columns[x * 4 / width]);
    EXPECT_EQ(ReadLevel(record, level), expected);
  }
  TextureDesc beyond{};
  EXPECT_FALSE(engine_->LockTextureLevel(record, &beyond, 8));
}

TEST_F(MipLevelTest, PaletteTextureLevelsAreLockedAndLeftAlone) {
  TextureRecord* record = MakeTexture(4, 4, kPalette8, 3);
  ASSERT_NE(record, nullptr);
  std::vector<uint32_t> top;
  // Gives 0 to 240, sixteen different indices that fit in 8 bits.
  for (uint32_t i = 0; i < 16; ++i) top.push_back(i * 16);
  ASSERT_TRUE(WriteLevel(record, 1, top));
  ASSERT_TRUE(WriteLevel(record, 2, {0x77}));
  ASSERT_TRUE(WriteLevel(record, 3, {0x77}));

  std::vector<std::string> names;
  // Collected before the measured call, since TraceNameOf adds to the trace and clears it.
  for (IDirectDrawSurface7* level : LevelsOf(record->surface)) names.push_back(TraceNameOf(level));
  ASSERT_EQ(names.size(), 3u);

  soft::ClearTrace();
  EXPECT_TRUE(engine_->GenerateMipLevels(record));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Checks the pair for each surface by name; the totals below could also be reached by locking
    // one level twice.
    EXPECT_TRUE(test::TraceHasInOrder({name + ".Lock(", name + ".Unlock("}));
  }
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Lock"), 3);
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Unlock"), 3);
  EXPECT_TRUE(AllLevelsUnlocked(record));
  EXPECT_EQ(ReadLevel(record, 1), top);
  // The lower levels keep their 0x77: averaging indices would give unrelated palette entries.
  EXPECT_EQ(ReadLevel(record, 2), std::vector<uint32_t>(4, 0x77));
  EXPECT_EQ(ReadLevel(record, 3), std::vector<uint32_t>{0x77});
}

TEST_F(MipLevelTest, WithoutLevelsBelowTheTopNothingIsWritten) {
  const TextureDesc imageDesc = DescOf(4, 4, kR5G6B5);
  TextureRecord* image = engine_->CreateImageSurface(&imageDesc);
  ASSERT_NE(image, nullptr);
  // Made without MakeTexture, so it has to be handed to TearDown by hand.
  records_.push_back(image);
  struct Case {
    const char* name;
    TextureRecord* record;
  };
  for (const Case& c : {Case{"one-level chain", MakeTexture(4, 4, kR5G6B5, 1)}, Case{"image surface", image}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.record, nullptr);
    const std::vector<uint32_t> top = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(WriteLevel(c.record, 1, top));
    soft::ClearTrace();
    // Having no level to generate counts as success. The top is still locked once and released.
    EXPECT_TRUE(engine_->GenerateMipLevels(c.record));
    EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Lock"), 1);
    EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::Unlock"), 1);
    EXPECT_EQ(c.record->lockedSurface, nullptr);
    EXPECT_EQ(ReadLevel(c.record, 1), top);
  }
}

TEST_F(MipLevelTest, LevelsThatCannotBeLockedAreSkipped) {
  // The 32-bit case, whose pixels hold the filler in full, so that it can be compared without
  // cutting it to 16 bits.
  const GenerateCase& c = kGenerateCases[1];
  TextureRecord* record = MakeTexture(4, 4, c.format, 3, c.colorKey);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(WriteLevel(record, 1, c.top));
  ASSERT_TRUE(WriteLevel(record, 2, {kFiller}));
  ASSERT_TRUE(WriteLevel(record, 3, {kFiller}));

  struct FailureCase {
    const char* name;
    int failingLock;  // 1: the top level
    bool level2Written;
    bool level3Written;
  };
  // The top is locked first and level 2 second. If level 2 refuses, level 3 is still right,
  // because it is made from the top and not from level 2. If the top refuses, there is no source
  // and both keep the filler.
  for (const FailureCase& f : {FailureCase{"level 2 refuses", 2, false, true},
                               FailureCase{"the top refuses", 1, false, false}}) {
    SCOPED_TRACE(f.name);
    soft::FailCall("IDirectDrawSurface7::Lock", f.failingLock, DDERR_SURFACEBUSY);
    // Returns true even when no level could be written, so the result does not tell whether the
    // levels are up to date.
    EXPECT_TRUE(engine_->GenerateMipLevels(record));
    soft::ClearFaults();
    EXPECT_TRUE(AllLevelsUnlocked(record));
    EXPECT_EQ(record->desc.bits, nullptr);
    EXPECT_EQ(ReadLevel(record, 2), f.level2Written ? c.level2 : std::vector<uint32_t>(4, kFiller));
    EXPECT_EQ(ReadLevel(record, 3), std::vector<uint32_t>{f.level3Written ? c.level3 : kFiller});
    // Puts the filler back for the second pass. Level 2 needs none, since the first pass left it
    // untouched.
    ASSERT_TRUE(WriteLevel(record, 3, {kFiller}));
  }
}

}  // namespace

// Texture records: what CreateTexture and CreateImageSurface ask DirectDraw
// for, the records they hand back, the back-buffer record, the default
// number of mip levels, and every creating operation with each of its
// platform calls and heap allocations failed alone.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/common/call_sites.h"
#include "tests/common/device_fixture.h"
#include "tests/common/texture_descriptions.h"

namespace {

using test::DescOf;
using test::DescriptionOf;
using test::DeviceTest;
using test::Format;
using test::kNoColorKey;
using test::ModeOf;
using test::ObjectNamedOn;

constexpr DWORD kMiB = 1024 * 1024;

constexpr Format kR5G6B5{16, 0xF800, 0x07E0, 0x001F, 0};
constexpr Format kA4R4G4B4{16, 0x0F00, 0x00F0, 0x000F, 0xF000};
// Masks an 8-bit description may carry; a palette format ignores them.
constexpr Format kPalette8WithMasks{8, 0xE0, 0x1C, 0x03, 0};

// Surfaces of a mipmap chain, the top level included.
int ChainLength(IDirectDrawSurface7* top) {
  int length = 1;
  IDirectDrawSurface7* level = top;
  // GetAttachedSurface hands out a reference with each surface it finds. Taking one on the top
  // level too lets the loop release every level the same way, so the caller's reference counts are
  // unchanged afterwards.
  level->AddRef();
  for (;;) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface7* next = nullptr;
    const HRESULT found = level->GetAttachedSurface(&caps, &next);
    // Released only after the next level has been asked for, and before the result is looked at,
    // so the last level is let go on the way out as well.
    level->Release();
    if (FAILED(found)) return length;
    level = next;
    ++length;
  }
}

// Counts matches at position 0 only, so an object that merely appears as an argument of another
// object's call is not counted. Callers pass the name with the dot and method, because
// "IDirectDrawSurface7#1" alone would also match "IDirectDrawSurface7#12".
int LinesStartingWith(const std::string& prefix) {
  int count = 0;
  for (const std::string& line : soft::TraceLines())
    if (line.rfind(prefix, 0) == 0) ++count;
  return count;
}

// Ways in which the simulated machine departs from the default one, each touching one thing that
// decides whether a texture gets a mipmap chain: the mip filter capabilities or the free texture
// memory.
enum class Hardware { Default, NoMipFilterCaps, OnlyLinearMipLinear, TwoMiBTextureMemory, ThreeMiBTextureMemory };

// Starts from a fresh default machine on each call and alters only its first adapter, so cases
// can't influence each other. Hardware::Default returns it as it is.
soft::Machine MachineWith(Hardware hardware) {
  soft::Machine machine = soft::DefaultMachine();
  soft::AdapterSpec& adapter = machine.adapters[0];
  for (soft::DeviceSpec3D& device : adapter.devices) {
    // Bound by reference, as is the device in the loop, so that the masking below changes the
    // machine that is returned and not a copy.
    DWORD& filterCaps = device.desc.dpcTriCaps.dwTextureFilterCaps;
    // All four filters that use mip levels. NoMipFilterCaps clears every one of them, while
    // OnlyLinearMipLinear clears them and puts a single one back, to show that one is enough for a
    // chain.
    constexpr DWORD kMipFilterCaps = D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
                                     D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR;
    if (hardware == Hardware::NoMipFilterCaps) filterCaps &= ~kMipFilterCaps;
    if (hardware == Hardware::OnlyLinearMipLinear)
      filterCaps = (filterCaps & ~kMipFilterCaps) | D3DPTFILTERCAPS_LINEARMIPLINEAR;
  }
  // 2 MiB and 3 MiB lie on either side of the limit: the level cases expect a plain texture with
  // the first and a full chain with the second.
  if (hardware == Hardware::TwoMiBTextureMemory) adapter.memory.textureFree = 2 * kMiB;
  if (hardware == Hardware::ThreeMiBTextureMemory) adapter.memory.textureFree = 3 * kMiB;
  return machine;
}

// A device started in a window on the default machine, driven through the
// engine's interface.
class TextureRecordTest : public DeviceTest {
 protected:
  // The trace is cleared last, so that the calls made while the device started are not counted or
  // matched by a test body.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    engine_ = d_;
    soft::ClearTrace();
  }

  // Goes through GetTextureDesc and not through record->desc, so the tests see the description the
  // way a user of the engine gets it.
  TextureDesc DescriptionOfRecord(const TextureRecord* record) {
    TextureDesc desc{};
    engine_->GetTextureDesc(&desc, record);
    return desc;
  }

  // The same object as the fixture's d_, held as a CGFXDevice pointer. Tests call the engine
  // through this one and use d_ where they look at internal state such as display or textures.
  CGFXDevice* engine_ = nullptr;
};

// ---- Level counts --------------------------------------------------------

struct LevelCase {
  const char* name;
  Hardware hardware;
  uint32_t width, height;
  // Passed to CreateTexture: 0 takes the default number of levels, -1 asks for as many as the size
  // allows, and a positive number is a wish that may be cut down.
  int32_t levels;
  // Set before the texture is made. A 1 means that the test leaves the start-up value alone.
  int32_t defaultLevels;
  uint32_t expectedLevels;  // 0: a plain texture, no chain asked for
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

// Each cap is shown both by a request that reaches it and by one that stays below: 100x64 with
// five wanted keeps five, as 64 would allow seven. With 100x100 the smaller side is no power of
// two, which leaves a chain of one level. That differs from the plain texture expected when the
// hardware rules mipmaps out, even if levels were asked for explicitly.
const LevelCase kLevelCases[] = {
    {"default_of_nine_capped_by_the_smaller_side", Hardware::Default, 256, 64, 0, 9, 7},
    {"only_the_smaller_side_counts", Hardware::Default, 100, 64, 5, 1, 5},
    {"width_is_the_smaller_side", Hardware::Default, 32, 128, 0, 9, 6},
    {"side_not_a_power_of_two_gets_one_level_chain", Hardware::Default, 100, 100, 5, 1, 1},
    {"minus_one_asks_for_the_most", Hardware::Default, 64, 64, -1, 1, 7},
    {"one_by_one", Hardware::Default, 1, 1, 0, 9, 1},
    {"default_after_start_up_is_one", Hardware::Default, 64, 64, 0, 1, 1},
    {"no_mip_filter_caps", Hardware::NoMipFilterCaps, 256, 64, 0, 9, 0},
    {"no_mip_filter_caps_even_when_asked", Hardware::NoMipFilterCaps, 64, 64, 7, 1, 0},
    {"one_mip_filter_cap_is_enough", Hardware::OnlyLinearMipLinear, 256, 64, 0, 9, 7},
    {"two_mib_free_texture_memory", Hardware::TwoMiBTextureMemory, 256, 64, 0, 9, 0},
    {"two_mib_free_even_when_asked", Hardware::TwoMiBTextureMemory, 64, 64, 3, 1, 0},
    {"three_mib_free_is_enough", Hardware::ThreeMiBTextureMemory, 256, 64, 0, 9, 7},
};

class TextureLevelCountTest : public TextureRecordTest, public ::testing::WithParamInterface<LevelCase> {
 protected:
  // Calls DeviceTest::SetUp directly and repeats the rest of the parent's set-up, because the
  // machine has to be replaced before Start, and the parent would already have started the device
  // on the default one.
  void SetUp() override {
    DeviceTest::SetUp();
    UseMachine(MachineWith(GetParam().hardware));
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    engine_ = d_;
    soft::ClearTrace();
  }
};

TEST_P(TextureLevelCountTest, SurfaceIsAskedForTheCappedLevelCount) {
  const LevelCase& c = GetParam();
  // Skipping the call for 1 keeps the case about the start-up default honest: it sees the value
  // the device started with and not one the test has just set.
  if (c.defaultLevels != 1) {
    ASSERT_TRUE(engine_->SetDefaultMipLevels(c.defaultLevels));
  }
  const TextureDesc desc = DescOf(c.width, c.height, kR5G6B5);
  TextureRecord* record = engine_->CreateTexture(&desc, 0, c.levels);
  ASSERT_NE(record, nullptr);

  // The trace shows each member the request's flags name, so the line tells
  // the flags too: 0x21007 with a level count, 0x1007 without.
  const std::string size = "width=" + std::to_string(c.width) + ", height=" + std::to_string(c.height);
  const std::string caps2 = "caps2=DDSCAPS2_HINTSTATIC|DDSCAPS2_D3DTEXTUREMANAGE, ";
  // The expected text runs without a gap from the call's name to "surface=", so an extra or absent
  // member breaks the match. A plain texture that still carried mipLevels= would fail here. The
  // text stops before the surface's name, which depends on how many surfaces were made earlier.
  const std::string request =
      c.expectedLevels != 0
          ? "CreateSurface(caps=DDSCAPS_COMPLEX|DDSCAPS_TEXTURE|DDSCAPS_MIPMAP, " + caps2 + size +
                ", mipLevels=" + std::to_string(c.expectedLevels) + ", format=R5G6B5, surface="
          : "CreateSurface(caps=DDSCAPS_TEXTURE, " + caps2 + size + ", format=R5G6B5, surface=";
  EXPECT_TRUE(test::TraceHasLine({request}));

  // The trace shows what was asked for; reading the surface back shows what was made of it.
  const DDSURFACEDESC2 made = DescriptionOf(record->surface);
  // 0x401008 is DDSCAPS_MIPMAP, DDSCAPS_TEXTURE and DDSCAPS_COMPLEX together; 0x1000 is
  // DDSCAPS_TEXTURE alone.
  const DWORD expectedCaps = c.expectedLevels != 0 ? DWORD{0x401008} : DWORD{0x1000};
  EXPECT_EQ(made.ddsCaps.dwCaps, expectedCaps);
  EXPECT_EQ(made.dwMipMapCount, c.expectedLevels);
  // A plain texture is listed with 0 expected levels, yet it still consists of one surface, hence
  // the lower bound of 1.
  EXPECT_EQ(ChainLength(record->surface), std::max<int>(1, static_cast<int>(c.expectedLevels)));
  engine_->DestroyTexture(record);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureLevelCountTest, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Usage hints and pixel formats ---------------------------------------

TEST_F(TextureRecordTest, OnlyUsageOneIsDynamic) {
  struct UsageCase {
    int32_t usage;
    DWORD caps2;
  };
  // Besides 0 and 1, the table tries a value above and one below that range. Both fall back to the
  // static hint, so usage isn't treated as a true-or-false flag.
  const UsageCase kUsageCases[] = {
      {0, DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTSTATIC},
      {1, DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC},
      {2, DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTSTATIC},
      {-1, DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTSTATIC},
  };
  const TextureDesc desc = DescOf(32, 32, kR5G6B5);
  for (const UsageCase& c : kUsageCases) {
    SCOPED_TRACE("usage " + std::to_string(c.usage));
    TextureRecord* record = engine_->CreateTexture(&desc, c.usage, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(DescriptionOf(record->surface).ddsCaps.dwCaps2, c.caps2);
    engine_->DestroyTexture(record);
  }
}

// Selects the creating method, so that one test body can hold both against the same descriptions.
enum class Maker { Texture, ImageSurface };

struct PixelFormatCase {
  const char* name;
  Maker maker;
  Format format;
  DWORD flags;    // of the surface's DDPIXELFORMAT
  Format asked;   // bit count and masks the surface was asked for
};

void PrintTo(const PixelFormatCase& c, std::ostream* out) { *out << c.name; }

// The pairs show where the two methods differ. An 8-bit description loses its masks in both: 0xE0,
// 0x1C and 0x03 go in and zeros are expected back. With A4R4G4B4 both keep the alpha mask 0xF000,
// but only the texture also gets the DDPF_ALPHAPIXELS flag.
const PixelFormatCase kPixelFormatCases[] = {
    {"texture_8_bit_is_palette_indexed_without_masks", Maker::Texture, kPalette8WithMasks,
     DDPF_RGB | DDPF_PALETTEINDEXED8, {8, 0, 0, 0, 0}},
    {"image_8_bit_is_palette_indexed_without_masks", Maker::ImageSurface, kPalette8WithMasks,
     DDPF_RGB | DDPF_PALETTEINDEXED8, {8, 0, 0, 0, 0}},
    {"texture_with_alpha_has_alpha_pixels", Maker::Texture, kA4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, kA4R4G4B4},
    {"image_with_alpha_never_has_alpha_pixels", Maker::ImageSurface, kA4R4G4B4, DDPF_RGB, kA4R4G4B4},
    {"texture_without_alpha", Maker::Texture, kR5G6B5, DDPF_RGB, kR5G6B5},
    {"image_without_alpha", Maker::ImageSurface, kR5G6B5, DDPF_RGB, kR5G6B5},
};

class TexturePixelFormatTest : public TextureRecordTest, public ::testing::WithParamInterface<PixelFormatCase> {};

TEST_P(TexturePixelFormatTest, SurfaceHasTheDescribedFormat) {
  const PixelFormatCase& c = GetParam();
  const TextureDesc desc = DescOf(16, 16, c.format);
  TextureRecord* record = c.maker == Maker::Texture ? engine_->CreateTexture(&desc, 0, 1)
                                                    : engine_->CreateImageSurface(&desc);
  ASSERT_NE(record, nullptr);
  const DDPIXELFORMAT format = DescriptionOf(record->surface).ddpfPixelFormat;
  EXPECT_EQ(format.dwFlags, c.flags);
  EXPECT_EQ(format.dwRGBBitCount, c.asked.bits);
  EXPECT_EQ(format.dwRBitMask, c.asked.red);
  EXPECT_EQ(format.dwGBitMask, c.asked.green);
  EXPECT_EQ(format.dwBBitMask, c.asked.blue);
  EXPECT_EQ(format.dwRGBAlphaBitMask, c.asked.alpha);
  engine_->DestroyTexture(record);
}

INSTANTIATE_TEST_SUITE_P(Cases, TexturePixelFormatTest, ::testing::ValuesIn(kPixelFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureRecordTest, TextureColorKeyGoesIntoTheRequest) {
  // In R5G6B5 0xF81F is full red plus full blue, 0xF800 | 0x001F, a key that fits the 16-bit
  // format.
  const TextureDesc desc = DescOf(32, 32, kR5G6B5, 0xF81F);
  TextureRecord* record = engine_->CreateTexture(&desc, 0, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(test::TraceHasLine({"CreateSurface(", "format=R5G6B5, colorKey=0xF81F, surface="}));
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::SetColorKey"), 0) << "the request carries the key";
  const DDSURFACEDESC2 made = DescriptionOf(record->surface);
  // Without this flag DirectDraw gives the key fields no meaning, so it is checked along with the
  // values. Equal low and high values make the key a single colour and not a range.
  EXPECT_TRUE(made.dwFlags & DDSD_CKSRCBLT);
  EXPECT_EQ(made.ddckCKSrcBlt.dwColorSpaceLowValue, 0xF81Fu);
  EXPECT_EQ(made.ddckCKSrcBlt.dwColorSpaceHighValue, 0xF81Fu);
  engine_->DestroyTexture(record);
}

TEST_F(TextureRecordTest, ImageSurfaceIsPlainSystemMemoryAndGetsItsKeySetAgain) {
  struct KeyCase {
    uint32_t colorKey;
    const char* request;
  };
  // The two requests differ only in the colorKey member, which must be missing altogether when the
  // description has no key.
  const KeyCase kKeyCases[] = {
      {0x1234, "CreateSurface(caps=DDSCAPS_OFFSCREENPLAIN|DDSCAPS_SYSTEMMEMORY, width=20, height=10, "
               "format=R5G6B5, colorKey=0x1234, surface="},
      {kNoColorKey, "CreateSurface(caps=DDSCAPS_OFFSCREENPLAIN|DDSCAPS_SYSTEMMEMORY, width=20, height=10, "
                    "format=R5G6B5, surface="},
  };
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.request);
    // Cleared for each case because the checks below look for the first CreateSurface line and
    // count SetColorKey calls from zero; leftovers of the keyed case would spoil the one without a
    // key.
    soft::ClearTrace();
    const TextureDesc desc = DescOf(20, 10, kR5G6B5, c.colorKey);
    TextureRecord* record = engine_->CreateImageSurface(&desc);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(test::TraceHasLine({c.request}));
    const DDSURFACEDESC2 made = DescriptionOf(record->surface);
    // 0x840 is DDSCAPS_OFFSCREENPLAIN (0x40) with DDSCAPS_SYSTEMMEMORY (0x800).
    EXPECT_EQ(made.ddsCaps.dwCaps, DWORD{0x840});
    std::string surface;
    ASSERT_TRUE(ObjectNamedOn(".CreateSurface(", "surface", &surface));
    if (c.colorKey != kNoColorKey) {
      // The key is already in the request, and still a separate SetColorKey on the new surface has
      // to follow. Using the name read from the creation line ties that call to this very surface.
      EXPECT_TRUE(test::TraceHasInOrder(
          {".CreateSurface(", surface + ".SetColorKey(flags=DDCKEY_SRCBLT, key={0x1234,0x1234}) -> DD_OK"}));
    } else {
      EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::SetColorKey"), 0);
      EXPECT_FALSE(made.dwFlags & DDSD_CKSRCBLT);
    }
    engine_->DestroyTexture(record);
  }
}

// ---- The records ----------------------------------------------------------

TEST_F(TextureRecordTest, RecordsKeepTheDescriptionButNeverTheCallersColourTable) {
  // A real table, so that a null colorTable in the records shows the pointer was dropped and was
  // not simply absent from the start.
  uint32_t callersTable[256] = {};
  TextureDesc desc = DescOf(64, 32, kR5G6B5, 0x07E0);
  desc.pitch = 1234;  // whatever the engine left there is kept
  desc.colorTable = callersTable;
  // Both counts are taken before anything is created, so the growth can be checked after creation
  // and its complete disappearance after the records are destroyed.
  const int surfacesBefore = soft::LiveObjectCount("IDirectDrawSurface7");
  const std::size_t heapBefore = soft::LiveHeapBlocks();

  TextureRecord* texture = engine_->CreateTexture(&desc, 0, 3);
  TextureRecord* image = engine_->CreateImageSurface(&desc);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore + 2) << "one block per record";

  // Both kinds of record share all checks but one: only a texture's record fills textureSurface,
  // since an image surface in system memory isn't sampled from.
  struct Expected {
    const char* name;
    TextureRecord* record;
    bool sampled;
  };
  for (const Expected& e : {Expected{"texture", texture, true}, Expected{"image", image, false}}) {
    SCOPED_TRACE(e.name);
    const TextureRecord& record = *e.record;
    ASSERT_NE(record.surface, nullptr);
    // Together with the next check this tells that textureSurface is a second pointer to the same
    // surface without a reference of its own. Releasing both on destruction would be one release
    // too many.
    EXPECT_EQ(soft::ReferenceCount(record.surface), 1u) << "the record holds the only reference";
    EXPECT_EQ(record.textureSurface, e.sampled ? record.surface : nullptr);
    EXPECT_EQ(record.lockedSurface, nullptr);
    EXPECT_EQ(record.palette, nullptr);
    EXPECT_EQ(record.tag, 0x45975201u);
    EXPECT_EQ(record.device, d_);
    EXPECT_EQ(record.bindCount, 0u);

    const TextureDesc kept = DescriptionOfRecord(e.record);
    EXPECT_EQ(kept.width, 64u);
    EXPECT_EQ(kept.height, 32u);
    EXPECT_EQ(kept.bitsPerPixel, 16u);
    EXPECT_EQ(kept.redMask, 0xF800u);
    EXPECT_EQ(kept.greenMask, 0x07E0u);
    EXPECT_EQ(kept.blueMask, 0x001Fu);
    EXPECT_EQ(kept.alphaMask, 0u);
    EXPECT_EQ(kept.colorKey, 0x07E0u);
    EXPECT_EQ(kept.pitch, 1234);
    EXPECT_EQ(kept.bits, nullptr);
    EXPECT_EQ(kept.colorTable, nullptr);
  }
  // A mipmap chain counts one surface per level, so the texture adds three and the image one.
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), surfacesBefore + 3 + 1) << "three levels and an image";

  engine_->DestroyTexture(texture);
  engine_->DestroyTexture(image);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), surfacesBefore) << soft::LiveObjectReport();
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore);
}

TEST_F(TextureRecordTest, DestroyReleasesThePaletteAndFreesTheColourTable) {
  // Taken before the texture exists, so that the final comparison covers the record as well as the
  // colour table SetTexturePalette allocates.
  const std::size_t heapBefore = soft::LiveHeapBlocks();
  const TextureDesc desc = DescOf(16, 16, {8, 0, 0, 0, 0});
  TextureRecord* record = engine_->CreateTexture(&desc, 0, 1);
  ASSERT_NE(record, nullptr);
  const uint32_t colours[256] = {0x00FF0000};
  engine_->SetTexturePalette(record, colours);
  // Makes sure there is a palette to release; otherwise the count of 0 after DestroyTexture would
  // prove nothing.
  ASSERT_NE(record->palette, nullptr);
  ASSERT_EQ(soft::LiveObjectCount("IDirectDrawPalette"), 1);

  engine_->DestroyTexture(record);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawPalette"), 0) << soft::LiveObjectReport();
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore) << "the record and its colour table are freed";
}

// ---- The default number of mip levels --------------------------------------

TEST_F(TextureRecordTest, DefaultMipLevelsOutsideOneToNineBecomeOne) {
  struct DefaultCase {
    int32_t asked;
    int32_t kept;
  };
  // Values outside the range are not moved to the nearest limit: 10 becomes 1 and not 9. The
  // integer extremes are there to catch arithmetic or narrowing on the way to the comparison.
  const DefaultCase kDefaultCases[] = {
      {0, 1}, {10, 1}, {-3, 1}, {INT_MIN, 1}, {INT_MAX, 1}, {9, 9}, {5, 5}, {1, 1},
  };
  for (const DefaultCase& c : kDefaultCases) {
    SCOPED_TRACE("asked " + std::to_string(c.asked));
    // Puts a value in place that no case expects, so an ignored call would show up as 7, even
    // where 1 is the right answer.
    engine_->SetDefaultMipLevels(7);
    // The call reports success for a value it replaces, too, so only GetDefaultMipLevels tells
    // what was kept.
    EXPECT_TRUE(engine_->SetDefaultMipLevels(c.asked));
    EXPECT_EQ(engine_->GetDefaultMipLevels(), c.kept);
  }
}

// Sets 6 before each of the three operations, since the first two reset it. The switch goes to the
// very mode already in use, which shows that the reset does not depend on the mode changing.
TEST_F(TextureRecordTest, StartUpAndModeSwitchPutTheDefaultBackToOne) {
  ASSERT_TRUE(engine_->SetDefaultMipLevels(6));
  engine_->Shutdown();
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  EXPECT_EQ(engine_->GetDefaultMipLevels(), 1) << "after start-up";

  ASSERT_TRUE(engine_->SetDefaultMipLevels(6));
  const DisplayMode mode = ModeOf(640, 480, 32);
  ASSERT_TRUE(engine_->SwitchMode(window_, false, &mode));
  EXPECT_EQ(engine_->GetDefaultMipLevels(), 1) << "after a mode switch";

  ASSERT_TRUE(engine_->SetDefaultMipLevels(6));
  engine_->RecreateWindowSurfaces(window_);
  EXPECT_EQ(engine_->GetDefaultMipLevels(), 6) << "a window rebuild keeps it";
}

// ---- The back-buffer record ----------------------------------------------

struct PresentationCase {
  const char* name;
  bool fullScreen;
  DisplayMode mode;
};

void PrintTo(const PresentationCase& c, std::ostream* out) { *out << c.name; }

const PresentationCase kPresentations[] = {
    {"window", false, ModeOf(640, 480, 32)},
    {"full_screen", true, ModeOf(800, 600, 16)},
};

class BackBufferRecordTest : public TextureRecordTest, public ::testing::WithParamInterface<PresentationCase> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(GetParam().mode, GetParam().fullScreen));
    engine_ = d_;
    ASSERT_EQ(d_->display.m_d3dDevice->GetRenderTarget(&backBuffer_), D3D_OK);
    // GetRenderTarget added a reference. Dropping it at once leaves backBuffer_ a borrowed
    // pointer, valid only as long as the device keeps its render target, and makes the count read
    // next the undisturbed baseline.
    backBuffer_->Release();  // the device keeps it alive
    backBufferReferences_ = soft::ReferenceCount(backBuffer_);
    soft::ClearTrace();
  }

  // "IDirectDrawSurface7#n" of the back buffer, read off a GetSurfaceDesc call.
  std::string BackBufferName() {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    soft::ClearTrace();
    backBuffer_->GetSurfaceDesc(&desc);
    const std::string line = soft::TraceLines().at(0);
    soft::ClearTrace();
    return line.substr(0, line.find('.'));
  }

  IDirectDrawSurface7* backBuffer_ = nullptr;
  ULONG backBufferReferences_ = 0;
};

TEST_P(BackBufferRecordTest, MadeOnceAndDescribesTheBackBuffer) {
  const DisplayMode& mode = GetParam().mode;
  TextureRecord* record = engine_->GetBackBufferTexture();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(engine_->GetBackBufferTexture(), record);
  // Has to be checked before DescriptionOf is used on the back buffer further down, as that makes
  // a GetSurfaceDesc call of its own.
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::GetSurfaceDesc"), 1) << "later calls ask DirectDraw nothing";

  EXPECT_EQ(record->surface, backBuffer_);
  EXPECT_EQ(record->textureSurface, nullptr);
  EXPECT_EQ(record->tag, 0x45975201u);
  EXPECT_EQ(record->device, d_);
  EXPECT_EQ(soft::ReferenceCount(backBuffer_), backBufferReferences_) << "the record adds no reference";

  const TextureDesc desc = DescriptionOfRecord(record);
  // The surface's own answer serves as the reference, so the masks need not be written out for
  // each presentation.
  const DDPIXELFORMAT format = DescriptionOf(backBuffer_).ddpfPixelFormat;
  EXPECT_EQ(desc.width, mode.width);
  EXPECT_EQ(desc.height, mode.height);
  EXPECT_EQ(desc.bitsPerPixel, mode.bitsPerPixel);
  EXPECT_EQ(desc.redMask, format.dwRBitMask);
  EXPECT_EQ(desc.greenMask, format.dwGBitMask);
  EXPECT_EQ(desc.blueMask, format.dwBBitMask);
  EXPECT_EQ(desc.alphaMask, format.dwRGBAlphaBitMask);
  // Guards the comparisons above: DescriptionOf answers all zeros when it fails, and zeros on both
  // sides would otherwise agree.
  EXPECT_NE(desc.redMask, 0u);
  EXPECT_EQ(desc.colorKey, kNoColorKey);
  EXPECT_EQ(desc.pitch, -1);
  EXPECT_EQ(desc.bits, nullptr);
  EXPECT_EQ(desc.colorTable, nullptr);
}

TEST_P(BackBufferRecordTest, DestroyingItLeavesTheBackBufferAndTheNextCallMakesANewRecord) {
  // Fetched before the record is made, since the helper clears the trace and with it any release
  // that should be noticed.
  const std::string backBuffer = BackBufferName();
  const std::size_t heapBefore = soft::LiveHeapBlocks();
  TextureRecord* record = engine_->GetBackBufferTexture();
  ASSERT_NE(record, nullptr);
  engine_->DestroyTexture(record);
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore) << "the record is freed";
  // An unchanged reference count alone could hide an extra AddRef and Release pair; the trace
  // shows that the back buffer wasn't released at all.
  EXPECT_EQ(LinesStartingWith(backBuffer + ".Release("), 0);
  EXPECT_EQ(soft::ReferenceCount(backBuffer_), backBufferReferences_);

  // Starting from an empty trace, a count of 1 can only come from the second record. A count of 0
  // would mean that the device had gone on using the destroyed one.
  soft::ClearTrace();
  TextureRecord* again = engine_->GetBackBufferTexture();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::GetSurfaceDesc"), 1) << "a new record describes the back buffer";
  EXPECT_EQ(again->surface, backBuffer_);
  EXPECT_EQ(soft::ReferenceCount(backBuffer_), backBufferReferences_);
}

TEST_P(BackBufferRecordTest, DestroyingItReleasesItsPaletteAndFreesItsColourTable) {
  // Measured before the record exists, so the record and the table added to it must both be gone
  // at the end.
  const std::size_t heapBefore = soft::LiveHeapBlocks();
  TextureRecord* record = engine_->GetBackBufferTexture();
  ASSERT_NE(record, nullptr);
  const uint32_t colours[256] = {0x00112233};
  engine_->SetTexturePalette(record, colours);
  ASSERT_NE(record->palette, nullptr) << "made even though an RGB surface refuses to carry it";

  engine_->DestroyTexture(record);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawPalette"), 0) << soft::LiveObjectReport();
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore);
  EXPECT_EQ(soft::ReferenceCount(backBuffer_), backBufferReferences_);
}

TEST_P(BackBufferRecordTest, DeviceOperationsFreeTheRecordAndReleaseTheBackBufferOnlyOnce) {
  constexpr int kAsBefore = -1;  // a rebuild makes the objects it let go again
  // A device operation that has to drop the back-buffer record by itself. RecreateWindowSurfaces
  // is the one left out in full screen.
  struct Operation {
    const char* name;
    bool inFullScreen;
    std::function<void(CGFXDevice*, HWND, const DisplayMode&)> run;
    // Live DirectDraw and Direct3D objects expected afterwards: none after Shutdown, one after
    // ReleaseDisplayResources, and an unchanged number for the operations that rebuild what they
    // release.
    int objectsLeft;
  };
  const Operation kOperations[] = {
      {"Shutdown", true, [](CGFXDevice* engine, HWND, const DisplayMode&) { engine->Shutdown(); }, 0},
      {"ReleaseDisplayResources", true,
       [](CGFXDevice* engine, HWND, const DisplayMode&) { engine->ReleaseDisplayResources(); }, 1},
      {"SwitchMode", true,
       [this](CGFXDevice* engine, HWND window, const DisplayMode& mode) {
         EXPECT_TRUE(engine->SwitchMode(window, GetParam().fullScreen, &mode));
       },
       kAsBefore},
      {"RecreateWindowSurfaces", false,
       [](CGFXDevice* engine, HWND window, const DisplayMode&) { engine->RecreateWindowSurfaces(window); },
       kAsBefore},
  };
  for (const Operation& operation : kOperations) {
    if (GetParam().fullScreen && !operation.inFullScreen) continue;
    SCOPED_TRACE(operation.name);
    // Shutdown and ReleaseDisplayResources leave no back buffer for the next round. Testing the
    // pointer as well as IsStarted covers a device that is started but has had its display
    // resources released.
    if (!engine_->IsStarted() || d_->display.m_backBuffer == nullptr) {
      engine_->Shutdown();
      ASSERT_TRUE(Start(GetParam().mode, GetParam().fullScreen));
    }
    // Read again in each round, because a restart or rebuild makes a new back buffer and the
    // pointer from SetUp may no longer be valid.
    ASSERT_EQ(d_->display.m_d3dDevice->GetRenderTarget(&backBuffer_), D3D_OK);
    backBuffer_->Release();
    const std::string backBuffer = BackBufferName();
    // Taken before the record is made: after the operation the heap must be back to this level,
    // with the record gone and everything else as it was.
    const std::size_t heapBefore = soft::LiveHeapBlocks();
    ASSERT_NE(engine_->GetBackBufferTexture(), nullptr);
    ASSERT_NE(d_->textures.m_backBufferTexture, nullptr);

    // Taken with the record in place. The record holds no reference, so this is also the number of
    // objects a rebuild should end with.
    const int objectsBefore = soft::LiveObjectCount();
    soft::ClearTrace();
    operation.run(engine_, window_, GetParam().mode);
    EXPECT_EQ(d_->textures.m_backBufferTexture, nullptr);
    EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore) << "the record is freed, nothing else of the heap";
    // The record points at the back buffer without owning it. A second Release line would mean
    // that the record's pointer was released along with the device's.
    EXPECT_EQ(LinesStartingWith(backBuffer + ".Release("), 1) << "only the device's own reference goes";
    EXPECT_EQ(soft::LiveObjectCount(), operation.objectsLeft == kAsBefore ? objectsBefore : operation.objectsLeft)
        << soft::LiveObjectReport();
  }
  // Ends with a full stop and start, to show that no trace of an earlier record keeps the
  // restarted device from describing its new back buffer.
  engine_->Shutdown();
  ASSERT_TRUE(Start(GetParam().mode, GetParam().fullScreen));
  soft::ClearTrace();
  EXPECT_NE(engine_->GetBackBufferTexture(), nullptr);
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::GetSurfaceDesc"), 1) << "a new start makes a new record";
}

INSTANTIATE_TEST_SUITE_P(Presentations, BackBufferRecordTest, ::testing::ValuesIn(kPresentations),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Creating operations with their calls and allocations failing ----------

using test::CallSite;
using test::CallSites;

// One creating operation for the fault tests, split so that only act runs under a fault. Whatever
// record act returns belongs to the test, which destroys it; for set_texture_palette that is the
// prepared record itself.
struct CreationCase {
  const char* name;
  // Made before the faults, for operations that work on a record.
  std::function<TextureRecord*(CGFXDevice*)> prepare;
  // The operation under test; answers the record that is to be destroyed.
  std::function<TextureRecord*(CGFXDevice*, TextureRecord*)> act;
  // Calls whose failure makes the operation answer null; the others it
  // survives.
  std::set<std::string> fatalCalls;
  const char* heapFailureMessage;
};

void PrintTo(const CreationCase& c, std::ostream* out) { *out << c.name; }

// For operations that need no record beforehand. The null tells RunOnce that there is nothing to
// clean up after an exception.
TextureRecord* NoRecord(CGFXDevice*) { return nullptr; }

const uint32_t kSomeColours[256] = {0x00102030, 0x00405060};

// fatalCalls names the calls an operation can't do without. Creating the image surface, for
// example, fails with CreateSurface, but a failed SetColorKey still yields a record. The palette
// case lists none: its record exists already and stays usable whichever platform call fails.
const CreationCase kCreationCases[] = {
    {"create_texture_with_mip_levels", NoRecord,
     [](CGFXDevice* engine, TextureRecord*) {
       // On the default machine -1 gives 256x64 the full seven levels, so this case runs through
       // the mipmap path and the colour key together.
       const TextureDesc desc = DescOf(256, 64, kR5G6B5, 0xF81F);
       return engine->CreateTexture(&desc, 0, -1);
     },
     {"IDirectDraw7::CreateSurface"}, ""},
    {"create_palette_texture", NoRecord,
     [](CGFXDevice* engine, TextureRecord*) {
       const TextureDesc desc = DescOf(16, 16, {8, 0, 0, 0, 0});
       return engine->CreateTexture(&desc, 1, 1);
     },
     {"IDirectDraw7::CreateSurface"}, ""},
    {"create_image_surface_with_colour_key", NoRecord,
     [](CGFXDevice* engine, TextureRecord*) {
       const TextureDesc desc = DescOf(20, 20, kA4R4G4B4, 0x0F00);
       return engine->CreateImageSurface(&desc);
     },
     {"IDirectDraw7::CreateSurface"}, ""},
    {"get_back_buffer_texture", NoRecord,
     [](CGFXDevice* engine, TextureRecord*) { return engine->GetBackBufferTexture(); },
     {"IDirectDrawSurface7::GetSurfaceDesc"}, ""},
    {"set_texture_palette",
     [](CGFXDevice* engine) {
       const TextureDesc desc = DescOf(16, 16, {8, 0, 0, 0, 0});
       return engine->CreateTexture(&desc, 0, 1);
     },
     [](CGFXDevice* engine, TextureRecord* record) {
       engine->SetTexturePalette(record, kSomeColours);
       return record;
     },
     {}, ""},
};

class TextureCreationFaultTest : public TextureRecordTest, public ::testing::WithParamInterface<CreationCase> {
 protected:
  // The baselines are taken after the device has started, so they contain its own objects and
  // blocks, and every run has to return exactly to them.
  void SetUp() override {
    TextureRecordTest::SetUp();
    objectsAtStart_ = soft::LiveObjectCount();
    heapAtStart_ = soft::LiveHeapBlocks();
  }

  // Runs the operation once under the faults set by arm; answers what it
  // answered, or null when it threw (the exception then in *thrown).
  TextureRecord* RunOnce(const std::function<void()>& arm, bool* threw, CGFXException* thrown) {
    // Prepared before arm is called, so the fault can strike only inside the operation under test.
    TextureRecord* prepared = GetParam().prepare(engine_);
    *threw = false;
    TextureRecord* result = nullptr;
    arm();
    try {
      result = GetParam().act(engine_, prepared);
    } catch (const CGFXException& exception) {
      *threw = true;
      *thrown = exception;
    }
    // Cleared on both paths before any clean-up. A fault that wasn't reached would otherwise stay
    // armed and hit DestroyTexture or the next run.
    soft::ClearFaults();
    // After an exception the result is null and the caller has no way to reach the prepared
    // record, so it is destroyed here. Without an exception the operation hands the record back,
    // and destroying it here would do so twice.
    if (*threw && prepared != nullptr) engine_->DestroyTexture(prepared);
    return result;
  }

  ::testing::AssertionResult NothingLeftBehind() {
    // The objects are compared first because their failure message can list what is still alive,
    // which says more than a number of heap blocks.
    if (soft::LiveObjectCount() != objectsAtStart_)
      return ::testing::AssertionFailure() << "objects alive: " << soft::LiveObjectCount() << ", at start "
                                           << objectsAtStart_ << "\n"
                                           << soft::LiveObjectReport();
    if (soft::LiveHeapBlocks() != heapAtStart_)
      return ::testing::AssertionFailure() << "heap blocks: " << soft::LiveHeapBlocks() << ", at start "
                                           << heapAtStart_;
    return ::testing::AssertionSuccess();
  }

  int objectsAtStart_ = 0;
  std::size_t heapAtStart_ = 0;
};

// A first run without faults records every platform call the operation makes; then the operation
// is repeated once per recorded call with just that call failing. A call added to an operation is
// thus covered without changing the test, and only needs an entry in fatalCalls if the operation
// can't survive its failure.
TEST_P(TextureCreationFaultTest, EachPlatformCallFailedAlone) {
  const CreationCase& c = GetParam();
  TextureRecord* prepared = c.prepare(engine_);
  soft::ClearTrace();
  TextureRecord* made = c.act(engine_, prepared);
  // Collected before DestroyTexture, whose own calls would otherwise be listed as calls of the
  // operation.
  const std::vector<CallSite> sites = CallSites();
  ASSERT_NE(made, nullptr);
  engine_->DestroyTexture(made);
  ASSERT_TRUE(NothingLeftBehind());
  // With no calls recorded the loop below would pass without testing anything.
  ASSERT_FALSE(sites.empty());

  for (const CallSite& site : sites) {
    SCOPED_TRACE(site.method + " #" + std::to_string(site.nth));
    bool threw = false;
    CGFXException thrown(0, "");
    // The method's name alone isn't enough when an operation calls it several times; nth picks out
    // the one call that fails in this run.
    TextureRecord* record = RunOnce([&] { soft::FailCall(site.method, site.nth, DDERR_GENERIC); }, &threw, &thrown);
    EXPECT_FALSE(threw) << "only the heap makes an operation throw";
    if (c.fatalCalls.count(site.method) > 0) {
      EXPECT_EQ(record, nullptr);
    } else {
      EXPECT_NE(record, nullptr);
    }
    if (record != nullptr) engine_->DestroyTexture(record);
    // Holds after success as well, since the record has been destroyed by then. For the
    // back-buffer case this shows that the device keeps no pointer to a freed or half-made record.
    EXPECT_EQ(d_->textures.m_backBufferTexture, nullptr);
    EXPECT_TRUE(NothingLeftBehind());
  }
}

// The number of allocations isn't known in advance, so the failing one moves on by one per round
// until a round completes without an exception, which means it was past the last allocation. An
// operation with a single allocation throws in round 1, succeeds in round 2 and ends with failures
// at 1.
TEST_P(TextureCreationFaultTest, EachHeapAllocationFailedAlone) {
  const CreationCase& c = GetParam();
  int failures = 0;
  for (int nth = 1; nth <= 16; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    bool threw = false;
    CGFXException thrown(0, "");
    TextureRecord* record = RunOnce([&] { soft::FailAllocation(nth); }, &threw, &thrown);
    if (!threw) {
      // A null without an exception would mean that a failed allocation was swallowed, so it stops
      // the test and isn't taken for the end of the search.
      ASSERT_NE(record, nullptr) << "an operation that did not throw succeeded";
      engine_->DestroyTexture(record);
      EXPECT_TRUE(NothingLeftBehind());
      break;
    }
    ++failures;
    EXPECT_EQ(thrown.code, -65534);
    EXPECT_STREQ(thrown.message, c.heapFailureMessage);
    EXPECT_EQ(d_->textures.m_backBufferTexture, nullptr);
    EXPECT_TRUE(NothingLeftBehind());
  }
  // If the very first round succeeded, the fault never reached the operation and none of the
  // checks in the loop would have run.
  EXPECT_GE(failures, 1) << "the operation allocates at least its record or table";
}

INSTANTIATE_TEST_SUITE_P(Operations, TextureCreationFaultTest, ::testing::ValuesIn(kCreationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed description must not be remembered. The first call frees what it allocated and answers
// null, the second asks DirectDraw again and succeeds, which makes two GetSurfaceDesc calls in
// all.
TEST_F(TextureRecordTest, FailedBackBufferDescriptionIsTriedAgain) {
  const std::size_t heapBefore = soft::LiveHeapBlocks();
  // Only the first call is made to fail, so the second attempt can succeed without clearing the
  // faults in between.
  soft::FailCall("IDirectDrawSurface7::GetSurfaceDesc", 1, DDERR_GENERIC);
  EXPECT_EQ(engine_->GetBackBufferTexture(), nullptr);
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBefore);
  TextureRecord* record = engine_->GetBackBufferTexture();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->desc.width, 640u);
  EXPECT_EQ(soft::CallCount("IDirectDrawSurface7::GetSurfaceDesc"), 2);
}

// Fixes the order inside SetTexturePalette: the colour table is allocated before DirectDraw is
// asked for a palette. When that allocation throws, no palette has been made and the record is as
// it was before.
TEST_F(TextureRecordTest, PaletteTableAllocationFailureMakesNoPalette) {
  const TextureDesc desc = DescOf(16, 16, {8, 0, 0, 0, 0});
  TextureRecord* record = engine_->CreateTexture(&desc, 0, 1);
  ASSERT_NE(record, nullptr);
  soft::ClearTrace();
  // Armed after the texture has been created, so the first allocation from here on is the one in
  // SetTexturePalette.
  soft::FailAllocation(1);
  EXPECT_THROW(engine_->SetTexturePalette(record, kSomeColours), CGFXException);
  soft::ClearFaults();
  EXPECT_EQ(record->desc.colorTable, nullptr);
  EXPECT_EQ(record->palette, nullptr);
  EXPECT_EQ(soft::CallCount("IDirectDraw7::CreatePalette"), 0);
  // The record survives the exception and still belongs to the test, so it is destroyed in the
  // ordinary way.
  engine_->DestroyTexture(record);
}

}  // namespace

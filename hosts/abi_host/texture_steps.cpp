#include "texture_steps.h"

#include "descriptions.h"
#include "raw_call.h"
#include "result_by_value.h"
#include "texture_pixels.h"

namespace {

// Just the low byte reaches memset, so a description the callee leaves untouched reads 0xA5A5A5A5
// in each 32-bit field. That is neither the null pointer nor the -1 or 0 pitch the checks look
// for, so an unwritten field is not taken for an answer.
constexpr uint32 kFillPattern = 0xA5A5A5A5;
constexpr uint32 kMaxAlphaBits = 4;
// Below this much free texture memory the library makes no mipmap levels.
constexpr uint32 kMipmapMemoryFloor = 0x300000;
// Side of level 1. A level's side is kMipSide >> (level - 1), so level 3 has 64 >> 2 = 16 and
// level 7 has 64 >> 6 = 1. This and kMipLevelCount must change together.
constexpr uint32 kMipSide = 64;
constexpr int32 kMipLevelCount = 7;  // 64x64 down to 1x1
// image_pixel multiplies coordinates by 16, so 16 columns reach 15 * 16 = 240 and still fit a
// byte. A larger image would overflow the channel values and repeat colours.
constexpr uint32 kImageSide = 16;
// 16 x 16 pixels give 256 positions, one for each index an 8-bit pixel can hold.
constexpr uint32 kPaletteSide = 16;
constexpr uint32 kPaletteSize = 256;
constexpr int32 kFilterCount = 4;

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0xF000 takes four passes
// and 0 takes none.
uint32 bit_count(uint32 mask) {
  uint32 count = 0;
  for (; mask != 0; mask &= mask - 1) ++count;
  return count;
}

// The describe overloads append to the caller's line and return that same line, so a call can
// stand in the middle of a chain of text.
Line& describe(Line& line, const TextureFormat& format) {
  return line.unsigned_number(format.bitsPerPixel)
      .text(" bits, masks ")
      .hex(format.redMask)
      .text(" ")
      .hex(format.greenMask)
      .text(" ")
      .hex(format.blueMask)
      .text(" ")
      .hex(format.alphaMask);
}

// Prints the same eleven fields that same_desc compares, so whichever field causes a mismatch can
// be found in the report.
Line& describe(Line& line, const TextureDesc& desc) {
  return line.unsigned_number(desc.width)
      .text("x")
      .unsigned_number(desc.height)
      .text("x")
      .unsigned_number(desc.bitsPerPixel)
      .text(" masks ")
      .hex(desc.redMask)
      .text(" ")
      .hex(desc.greenMask)
      .text(" ")
      .hex(desc.blueMask)
      .text(" ")
      .hex(desc.alphaMask)
      .text(" key ")
      .hex(desc.colorKey)
      .text(" pitch ")
      .number(desc.pitch)
      .text(" bits ")
      .pointer(desc.bits)
      .text(" table ")
      .pointer(desc.colorTable);
}

// Compares field by field, which keeps padding bytes out of the verdict. bits and colorTable are
// compared as addresses; the pixels and colours behind them are not looked at.
bool same_desc(const TextureDesc& a, const TextureDesc& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel && a.redMask == b.redMask &&
         a.greenMask == b.greenMask && a.blueMask == b.blueMask && a.alphaMask == b.alphaMask &&
         a.colorKey == b.colorKey && a.pitch == b.pitch && a.bits == b.bits && a.colorTable == b.colorTable;
}

// An unlocked image of the format as the engine describes it.
TextureDesc desc_of(const TextureFormat& format, uint32 width, uint32 height, uint32 colorKey) {
  // The values are matched to fields by position, so the order must follow the declaration of
  // TextureDesc. Pitch -1 with null bits is the state the checks expect of an unlocked record.
  return TextureDesc{width,
                     height,
                     format.bitsPerPixel,
                     format.redMask,
                     format.greenMask,
                     format.blueMask,
                     format.alphaMask,
                     colorKey,
                     -1,
                     nullptr,
                     nullptr};
}

TextureFormat format_of(const TextureDesc& desc) {
  return TextureFormat{desc.bitsPerPixel, desc.redMask, desc.greenMask, desc.blueMask, desc.alphaMask};
}

// Disjoint masks that fit in the format's bits; an 8-bit (palette) format
// has none, an RGB format all three colours.
bool format_plausible(const TextureFormat& format) {
  // The upper bound also protects the shift further down, which needs a depth below 32.
  if (format.bitsPerPixel == 0 || format.bitsPerPixel > 32) return false;
  const uint32 masks[] = {format.redMask, format.greenMask, format.blueMask, format.alphaMask};
  uint32 taken = 0;
  for (uint32 mask : masks) {
    // taken gathers the masks seen so far, so a common bit means two channels overlap. A zero mask
    // passes, which leaves absent channels to the last two tests.
    if ((taken & mask) != 0) return false;
    taken |= mask;
  }
  // Shifting a 32-bit value by 32 is undefined, so full-depth formats skip this test; their masks
  // cannot lie outside anyway. At 16 bits a mask of 0x10000 leaves 1 after the shift and is
  // refused.
  if (format.bitsPerPixel < 32 && (taken >> format.bitsPerPixel) != 0) return false;
  if (format.bitsPerPixel <= 8) return taken == 0;
  // Alpha is left out on purpose of the rule: a format such as 5-6-5 has no alpha mask and still
  // passes.
  return format.redMask != 0 && format.greenMask != 0 && format.blueMask != 0;
}

// Returns the first entry that fits, as a pointer into the library's own list and not a copy. A
// null list gives null, so the answer of GetTextureFormats can be passed in unchecked.
template <typename Fits>
const TextureFormat* find_format(const TextureFormatList* list, Fits fits) {
  if (list == nullptr) return nullptr;
  for (uint32 i = 0; i < list->count; ++i) {
    if (fits(list->entries[i])) return &list->entries[i];
  }
  return nullptr;
}

// 5-6-5 when offered, else the first 16-bit format.
const TextureFormat* sixteen_bit_format(const TextureFormatList* list) {
  const TextureFormat* format = find_format(list, [](const TextureFormat& f) {
    return f.bitsPerPixel == 16 && f.redMask == 0xF800 && f.greenMask == 0x07E0 && f.blueMask == 0x001F;
  });
  if (format != nullptr) return format;
  return find_format(list, [](const TextureFormat& f) { return f.bitsPerPixel == 16; });
}

// The channel layout is ignored here: with several formats of one depth, the order of the list
// decides.
const TextureFormat* format_of_depth(const TextureFormatList* list, uint32 bitsPerPixel) {
  return find_format(list, [&](const TextureFormat& f) { return f.bitsPerPixel == bitsPerPixel; });
}

bool texture_desc_contract(Report& report, CGFXDevice* device, const TextureRecord* record,
                           const TextureDesc& expected) {
  return check_result_by_value(report, device, {25, "GetTextureDesc", same_desc, describe}, record, expected);
}

// The defaults for file and line are evaluated where check_desc is called, so a failure is
// reported at the calling step and not in here.
void check_desc(Report& report, const char* what, const TextureDesc& got, const TextureDesc& expected,
                const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  Line text = Line().text(what).text(": ");
  describe(text, got);
  // The expected description is added just on a mismatch, which keeps lines for passing checks
  // short.
  if (!same_desc(got, expected)) describe(text.text(", expected "), expected);
  report.check(same_desc(got, expected), text, file, line);
}

// A linear congruential generator with a fixed start value, so each run writes the same pixels and
// a difference can be reproduced. The state relies on unsigned arithmetic wrapping at 32 bits.
struct Random {
  uint32 state;
  uint32 next() {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods. Folding higher bits into them
    // matters because the 16-bit fill keeps the low half of the number.
    return state ^ (state >> 15);
  }
};

// Where the 16-bit top level holds keyed pixels: one 2x2 block wholly, the
// next but one all but its bottom-right pixel. Both lie in the bottom half.
constexpr uint32 kKeyedBlockX = 4;
// Counted in blocks, not pixels: block (4, 20) covers columns 8 and 9 of rows 40 and 41 in the
// 64x64 top level, and becomes pixel (4, 20) of level 2.
constexpr uint32 kKeyedBlockY = 20;
// Block (6, 20) covers columns 12 and 13; its pixel (13, 41) keeps a random value. The check by
// hand does not look at this block, so its result is judged by level_matches alone.
constexpr uint32 kMostlyKeyedBlockX = 6;

// Red and blue get all ones, green and alpha zero. The colour depends on the masks alone, so it
// can be computed from a description that has no key yet.
uint32 key_colour(const TextureDesc& format) { return compose(format, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0); }

// Green, blue and alpha of the 2x2 block (x, y) of the 16-bit top half.
uint32 block_colour(const TextureDesc& format, uint32 red, uint32 x, uint32 y) {
  // The fill and the check by hand both come through here, so they agree on whatever compose makes
  // of a number wider than its channel, such as 5 * 31 + 15 = 170 for blue in block (31, 15).
  return compose(format, red, x + 3 * y, 5 * x + y, x + y);
}

// Top half: one red unit in the top-left pixel of every 2x2 block and the
// other channels uniform per block, so that level 2 is known by hand.
// Bottom half: pseudo-random pixels, with the keyed blocks.
void fill_16_bit_top(const TextureDesc& format, const PixelGrid& top) {
  Random random{0x01234567};
  for (uint32 y = 0; y < top.height; ++y) {
    for (uint32 x = 0; x < top.width; ++x) {
      // A block's red sum is then 1, and 1 / 4 truncates to 0. A filter that dropped the remainder
      // of each block would give no red at all in level 2, so the carry becomes visible.
      const uint32 red = x % 2 == 0 && y % 2 == 0 ? 1 : 0;
      // Halving the coordinates turns a pixel into its block, so pixels (6, 2) and (7, 3) both
      // take the colour of block (3, 1). The mask cuts the random number to the 16 bits of a
      // pixel.
      top.at(x, y) = y < top.height / 2 ? block_colour(format, red, x / 2, y / 2) : random.next() & 0xFFFF;
    }
  }
  // The key goes in after the loop above, which would otherwise overwrite it with random pixels.
  const uint32 key = key_colour(format);
  for (uint32 i = 0; i < 4; ++i) {
    // i % 2 is the column and i / 2 the row inside the block, so i runs through top-left,
    // top-right, bottom-left and bottom-right; i == 3 is the pixel the second block leaves
    // unkeyed.
    top.at(2 * kKeyedBlockX + i % 2, 2 * kKeyedBlockY + i / 2) = key;
    if (i != 3) top.at(2 * kMostlyKeyedBlockX + i % 2, 2 * kKeyedBlockY + i / 2) = key;
  }
}

// The carry rule by hand: each block of the top half adds one red unit to a
// carry shared in row order, so red is 1 at every fourth pixel and 0 at the
// others; the other channels are the block's own. A wholly keyed block gives
// the key.
bool check_16_bit_level_2_by_hand(const TextureDesc& format, const TextureDesc& level, Line& what) {
  uint32 differing = 0;
  // The upper half of the level comes from the upper half of the top level, the part with known
  // blocks. The random lower half has no values known by hand apart from the keyed block.
  for (uint32 y = 0; y < level.height / 2; ++y) {
    for (uint32 x = 0; x < level.width; ++x) {
      // The carry grows 1, 2, 3, 4 over level pixels 0 to 3; at pixel 3 the four units make one
      // whole red and the carry starts again from 0. Pixels 7, 11 and so on follow, across row
      // ends too.
      const uint32 red = (y * level.width + x) % 4 == 3 ? 1 : 0;
      if (read_pixel(level, x, y) != block_colour(format, red, x, y)) ++differing;
    }
  }
  const uint32 keyed = read_pixel(level, kKeyedBlockX, kKeyedBlockY);
  what.text("top half: red 1 at every fourth pixel in row order (carried), ")
      .unsigned_number(differing)
      .text(" pixels differ; the wholly keyed block gives ")
      .hex(keyed)
      .text(", the key ")
      .hex(format.colorKey);
  // The carry and the key are separate rules, and either one broken fails the case; the text above
  // shows which it was.
  return differing == 0 && keyed == format.colorKey;
}

// Pseudo-random pixels; the first 2x2 block holds two full-red and two
// black pixels, whose truncated average is known by hand.
void fill_32_bit_top(const TextureDesc& format, const PixelGrid& top) {
  Random random{0x89ABCDEF};
  for (uint32 y = 0; y < top.height; ++y) {
    for (uint32 x = 0; x < top.width; ++x) top.at(x, y) = random.next();
  }
  // Written after the random loop, which would otherwise replace them. The mask itself is the
  // pixel with red full and the other channels zero.
  top.at(0, 0) = top.at(1, 0) = format.redMask;
  top.at(0, 1) = top.at(1, 1) = 0;
}

bool check_32_bit_level_2_by_hand(const TextureDesc& format, const TextureDesc& level, Line& what) {
  // Shifting the mask down gives the channel's greatest value. With a red mask of 0xFF0000 that is
  // 255; the four pixels sum to 510, and 510 / 4 truncates to 127, the same as 255 / 2.
  const uint32 expected = compose(format, (format.redMask >> channel_shift(format.redMask)) / 2, 0, 0, 0);
  const uint32 got = read_pixel(level, 0, 0);
  what.text("two full-red and two black pixels average to ").hex(got).text(", expected ").hex(expected);
  return got == expected;
}

// One texture to build and judge. The fill writes to a host-side grid, not to the texture, while
// the check by hand reads a level that the caller keeps locked.
struct MipCase {
  const char* name;
  uint32 bitsPerPixel;
  int32 usage;
  int32 levels;  // 0: the default, set to 9 before
  bool keyed;
  void (*fill)(const TextureDesc& format, const PixelGrid& top);
  // Appends its findings to the line and returns the verdict, so the report shows the values even
  // when the check passes.
  bool (*checkLevel2ByHand)(const TextureDesc& format, const TextureDesc& level, Line& what);
};

// Both rows are expected to end up with a chain of kMipLevelCount levels: the first asks for the
// default of 9, but halving 64 reaches 1x1 at level 7, and check_level_locks expects level 8 to be
// missing.
constexpr MipCase kMipCases[] = {
    {"16-bit, colour-keyed, dynamic, levels 0", 16, 1, 0, true, fill_16_bit_top, check_16_bit_level_2_by_hand},
    {"32-bit, static, levels 7", 32, 0, kMipLevelCount, false, fill_32_bit_top, check_32_bit_level_2_by_hand},
};

// Holds the top level exactly as written to the texture, so the expected levels are computed
// without reading the texture back.
uint32 g_topPixels[kMipSide * kMipSide];
// Sized for level 2, the largest level that is computed: 32 x 32. Smaller levels reuse the front
// of the same array.
uint32 g_levelPixels[(kMipSide / 2) * (kMipSide / 2)];

// Every level locks at its size and unlocks back to pitch -1; a level
// beyond the chain, and level 0, answer false with pitch 0 and bits null.
void check_level_locks(Report& report, CGFXDevice* device, TextureRecord* record) {
  for (int32 level = 1; level <= kMipLevelCount; ++level) {
    const uint32 side = kMipSide >> (level - 1);
    TextureDesc out;
    // Filled anew for each level, so values left from the level before cannot pass for an answer.
    __builtin_memset(&out, kFillPattern & 0xFF, sizeof out);
    const bool locked = device->LockTextureLevel(record, &out, level);
    // Must be read before UnlockTexture, which is expected to reset pitch and bits; the record
    // should now describe the same locked level as out.
    const TextureDesc whileLocked = device->GetTextureDesc(record);
    device->UnlockTexture(record);
    const TextureDesc unlocked = device->GetTextureDesc(record);
    // Pitch is tested as a minimum since rows may be padded: a 64-pixel row at two bytes per pixel
    // needs at least 128. The equality with whileLocked covers the remaining fields.
    report.check(locked && out.width == side && out.height == side && out.bits != nullptr &&
                     out.pitch >= static_cast<int32>(side * bytes_per_pixel(out.bitsPerPixel)) &&
                     same_desc(out, whileLocked) && unlocked.pitch == -1 && unlocked.bits == nullptr,
                 Line()
                     .text("LockTextureLevel(")
                     .number(level)
                     .text(") answers ")
                     .text(locked ? "true" : "false")
                     .text(": ")
                     .unsigned_number(out.width)
                     .text("x")
                     .unsigned_number(out.height)
                     .text(" pitch ")
                     .number(out.pitch)
                     .text(" bits ")
                     .pointer(out.bits)
                     .text(", the record's description alike; after UnlockTexture pitch ")
                     .number(unlocked.pitch)
                     .text(" bits ")
                     .pointer(unlocked.bits));
  }
  // One past the end of the chain and one before its start, since levels count from 1.
  const int32 missing[] = {kMipLevelCount + 1, 0};
  for (int32 level : missing) {
    TextureDesc out;
    __builtin_memset(&out, kFillPattern & 0xFF, sizeof out);
    const bool locked = device->LockTextureLevel(record, &out, level);
    report.check(!locked && out.pitch == 0 && out.bits == nullptr, Line()
                                                                       .text("LockTextureLevel(")
                                                                       .number(level)
                                                                       .text(") answers ")
                                                                       .text(locked ? "true" : "false")
                                                                       .text(", pitch ")
                                                                       .number(out.pitch)
                                                                       .text(" bits ")
                                                                       .pointer(out.bits));
  }
  // The last lock to succeed was level 7, so the size is 64 >> 6 = 1. This also shows that the
  // refused locks of levels 8 and 0 did not change the record's size.
  const TextureDesc after = device->GetTextureDesc(record);
  report.check(after.width == 1 && after.height == 1, Line()
                                                          .text("the description keeps the last level's size ")
                                                          .unsigned_number(after.width)
                                                          .text("x")
                                                          .unsigned_number(after.height)
                                                          .text(" until the top level is locked again"));
}

// Compares a locked level with the host's box filter of the top level.
bool level_matches(const TextureDesc& locked, const PixelGrid& expected, Line& what) {
  uint32 differing = 0;
  uint32 firstX = 0;
  uint32 firstY = 0;
  for (uint32 y = 0; y < expected.height; ++y) {
    for (uint32 x = 0; x < expected.width; ++x) {
      if (read_pixel(locked, x, y) == expected.at(x, y)) continue;
      // Counts each difference but remembers the position of the first, in row order, for the
      // report.
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  what.unsigned_number(differing).text(" of ").unsigned_number(expected.width * expected.height).text(" differ");
  if (differing != 0) {
    // Reads the level once more for the message, so the caller must not unlock it before this
    // returns.
    what.text(", first (")
        .unsigned_number(firstX)
        .text(",")
        .unsigned_number(firstY)
        .text(") ")
        .hex(read_pixel(locked, firstX, firstY))
        .text(", expected ")
        .hex(expected.at(firstX, firstY));
  }
  return differing == 0;
}

// Answers false only when GetTextureDesc broke the result contract.
bool mip_case(Session& session, const TextureFormat& format, const MipCase& c, bool checkContract) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  // Without a key first, because key_colour needs a description to take the channel masks from.
  // The keyed description is then built with the colour computed from it.
  const TextureDesc desc = desc_of(format, kMipSide, kMipSide, kNoColorKey);
  const TextureDesc asked = c.keyed ? desc_of(format, kMipSide, kMipSide, key_colour(desc)) : desc;
  TextureRecord* record = device->CreateTexture(&asked, c.usage, c.levels);
  Line created = Line().text("CreateTexture(").text(c.name).text(") of ");
  describe(created, format).text(": ").pointer(record);
  // A refused texture is a failed check, not a reason to stop the run, hence true: the contract
  // for results by value was not broken.
  if (!report.check(record != nullptr, created)) return true;

  // Comes before the first GetTextureDesc call made through the compiler. Those calls depend on
  // the rule checked here, so with the rule broken the rest of the case must not run.
  if (checkContract && !texture_desc_contract(report, device, record, asked)) return false;
  check_desc(report, "GetTextureDesc by value gives the description as given", device->GetTextureDesc(record), asked);
  check_level_locks(report, device, record);

  TextureDesc top;
  // Level 7 was the last one locked, so the record still says 1x1 here. The size check below shows
  // that the top level's size is restored.
  const bool locked = device->LockAndDescribeTexture(record, &top);
  if (report.check(locked && top.width == kMipSide && top.height == kMipSide && top.bits != nullptr,
                   Line()
                       .text("LockAndDescribeTexture locks the top level again: ")
                       .unsigned_number(top.width)
                       .text("x")
                       .unsigned_number(top.height)
                       .text(" pitch ")
                       .number(top.pitch))) {
    const PixelGrid topPixels{g_topPixels, kMipSide, kMipSide};
    // The host's grid is filled first and then copied pixel by pixel through write_pixel, since
    // the texture's pitch may be larger than its row of pixels.
    c.fill(asked, topPixels);
    for (uint32 y = 0; y < kMipSide; ++y) {
      for (uint32 x = 0; x < kMipSide; ++x) write_pixel(top, x, y, topPixels.at(x, y));
    }
    // The top level is released before generation, so GenerateMipLevels runs with no level locked
    // by the host.
    device->UnlockTexture(record);
    report.check(device->GenerateMipLevels(record), Line().text("GenerateMipLevels answers true"));

    // Starts at 2 because level 1 is the source. Each expected level is computed from the top
    // level's pixels, not from the expected level before it.
    for (int32 level = 2; level <= kMipLevelCount; ++level) {
      const uint32 side = kMipSide >> (level - 1);
      // Wraps the shared array as a grid whose rows are side pixels long, so level 3 is 16 x 16
      // values packed at the front.
      const PixelGrid expected{g_levelPixels, side, side};
      expected_mip_level(topPixels, asked, expected);
      TextureDesc out;
      const bool levelLocked = device->LockTextureLevel(record, &out, level);
      Line compared = Line().text("level ").number(level).text(" (").unsigned_number(side).text("x");
      compared.unsigned_number(side).text(") is the box filter of the top level: ");
      report.check(levelLocked && level_matches(out, expected, compared), compared);
      // A second opinion that does not use expected_mip_level: a mistake common to the host's
      // filter and the library's would pass the comparison above but not the values known by hand.
      if (levelLocked && level == 2) {
        Line byHand = Line().text("level 2 by hand: ");
        report.check(c.checkLevel2ByHand(asked, out, byHand), byHand);
      }
      device->UnlockTexture(record);
    }
  }
  // Needed for the path where the top level was locked but its check failed. After the loop it
  // repeats an unlock on a record that is already unlocked.
  device->UnlockTexture(record);
  device->DestroyTexture(record);
  // The record is gone by now; its address is just printed to identify it.
  report.note(Line().text("DestroyTexture(").pointer(record).text(") returned"));
  return true;
}

// The image blitted onto the back buffer: a different colour at every
// pixel but for two: the key colour down column 3 of the top half, and one
// colour over the bottom-right quarter.
constexpr RECT kWholeImage{0, 0, kImageSide, kImageSide};
// Right and bottom are exclusive, so this is columns and rows 8 to 15. One colour throughout means
// that stretching 8x8 to 16x16 gives the same result with or without filtering.
constexpr RECT kUniformQuarter{kImageSide / 2, kImageSide / 2, kImageSide, kImageSide};
// Rows 0 to 7 of this column hold the key, so a keyed blit should leave eight background pixels in
// its destination.
constexpr uint32 kKeyedColumn = 3;

uint32 image_key(const TextureDesc& format) { return compose_bytes(format, 255, 0, 255, 255); }
uint32 quarter_colour(const TextureDesc& format) { return compose_bytes(format, 200, 100, 50, 255); }
uint32 background_colour(const TextureDesc& format) { return compose_bytes(format, 10, 20, 30, 255); }

uint32 image_pixel(const TextureDesc& format, uint32 x, uint32 y) {
  // Column 3 lies left of the quarter, which starts at 8, so the two special areas cannot compete
  // for a pixel.
  if (x >= kUniformQuarter.left && y >= kUniformQuarter.top) return quarter_colour(format);
  if (x == kKeyedColumn && y < kUniformQuarter.top) return image_key(format);
  // Blue stays at 0x80 while the key has 255, so an ordinary pixel is not mistaken for the key.
  // Steps of 16 in red and green are two units of a 5-bit channel, which keeps neighbours distinct
  // at 16 bits as well.
  return compose_bytes(format, x * 16, y * 16, 0x80, 255);
}

enum class BlitResult {
  Copy,       // each pixel from the source rectangle of equal size
  Uniform,    // every pixel the uniform quarter's colour
  KeyedCopy,  // as Copy, but keyed pixels leave the background
};

// The destination is in back-buffer coordinates and the source in image coordinates, both with
// exclusive right and bottom edges. keyed describes the image's key at the time of the blit, not
// an argument of the blit.
struct BlitCase {
  const char* name;
  bool stretchSlot;  // StretchBlitTexture, else BlitTexture
  RECT destination;
  RECT source;
  bool keyed;
  BlitResult expected;
};

// In a window both slots stretch; the destinations lie side by side in the
// back buffer's top rows, one pixel of background around each.
constexpr BlitCase kBlitCases[] = {
    {"BlitTexture, equal rectangles", false, {16, 16, 32, 32}, kWholeImage, false, BlitResult::Copy},
    {"BlitTexture, uniform quarter 2x", false, {48, 16, 64, 32}, kUniformQuarter, false, BlitResult::Uniform},
    {"StretchBlitTexture, equal rectangles", true, {80, 16, 96, 32}, kWholeImage, false, BlitResult::Copy},
    {"StretchBlitTexture, uniform quarter 2x", true, {112, 16, 128, 32}, kUniformQuarter, false, BlitResult::Uniform},
    {"BlitTexture, keyed", false, {144, 16, 160, 32}, kWholeImage, true, BlitResult::KeyedCopy},
    {"StretchBlitTexture, keyed", true, {176, 16, 192, 32}, kWholeImage, true, BlitResult::KeyedCopy},
    {"BlitTexture, the key taken off", false, {208, 16, 224, 32}, kWholeImage, false, BlitResult::Copy},
};
// Must contain each destination with its border: the last one ends at column 224 and row 32, which
// are themselves read as border. A case placed further right or down needs a larger area, or
// check_blit compares with pixels nobody painted.
constexpr RECT kBackgroundArea{0, 0, 240, 48};

uint32 expected_blit_pixel(const TextureDesc& format, const BlitCase& c, uint32 x, uint32 y) {
  // Answered before the source position is computed, because a stretched destination has no
  // one-to-one source pixel: x = 15 in the quarter would give column 8 + 15 = 23 of a 16-pixel
  // image.
  if (c.expected == BlitResult::Uniform) return quarter_colour(format);
  const uint32 pixel = image_pixel(format, c.source.left + x, c.source.top + y);
  // A keyed pixel is not drawn, so what was painted before the blit must still show there.
  if (c.expected == BlitResult::KeyedCopy && pixel == image_key(format)) return background_colour(format);
  return pixel;
}

// Channel bits only: the back buffer's unused bits are nobody's.
bool check_blit(Report& report, const TextureDesc& locked, const BlitCase& c, const char* file = __builtin_FILE(),
                uint32 line = __builtin_LINE()) {
  const uint32 bits = channel_bits(locked);
  const uint32 background = background_colour(locked) & bits;
  uint32 inside = 0;
  uint32 firstX = 0;
  uint32 firstY = 0;
  uint32 firstValue = 0;
  uint32 around = 0;
  const RECT& d = c.destination;
  // Starts one pixel before the rectangle and includes bottom and right, which are exclusive edges
  // and so belong to the border. A 16x16 destination is read as 18x18, 68 pixels of it border.
  for (int32 y = d.top - 1; y <= d.bottom; ++y) {
    for (int32 x = d.left - 1; x <= d.right; ++x) {
      const uint32 pixel = read_pixel(locked, x, y) & bits;
      const bool within = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
      if (!within) {
        // Border pixels are counted apart from the image, so the report tells a blit that spilled
        // over its rectangle from one that drew wrong colours.
        around += pixel != background;
        continue;
      }
      // Both sides are masked: the expected colour would otherwise differ from the read one in
      // bits that belong to no channel.
      if (pixel == (expected_blit_pixel(locked, c, x - d.left, y - d.top) & bits)) continue;
      if (inside++ == 0) {
        firstX = x - d.left;
        firstY = y - d.top;
        firstValue = pixel;
      }
    }
  }
  Line what = Line().text(c.name).text(" at ");
  describe(what, d).text(": ").unsigned_number(inside).text(" pixels differ");
  if (inside != 0) {
    what.text(", first (")
        .unsigned_number(firstX)
        .text(",")
        .unsigned_number(firstY)
        .text(") ")
        .hex(firstValue)
        .text(", expected ")
        .hex(expected_blit_pixel(locked, c, firstX, firstY) & bits);
  }
  what.text("; ").unsigned_number(around).text(" around it changed");
  return report.check(inside == 0 && around == 0, what, file, line);
}

// The back buffer's record as start-up in the window makes it: the client
// area's size at the desktop's depth, unlocked, without a key.
bool check_back_buffer_desc(Session& session, const Line& what, const TextureDesc& desc,
                            const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  const RECT client = client_area_on_screen(session.window);
  Line text = Line().append(what).text(": ");
  describe(text, desc);
  // The client rectangle is in screen coordinates, so its size comes from the differences of its
  // edges and not from right and bottom alone.
  return session.report.check(desc.width == static_cast<uint32>(client.right - client.left) &&
                                  desc.height == static_cast<uint32>(client.bottom - client.top) &&
                                  desc.bitsPerPixel == session.desktop.bitsPerPixel &&
                                  format_plausible(format_of(desc)) && desc.colorKey == kNoColorKey &&
                                  desc.pitch == -1 && desc.bits == nullptr && desc.colorTable == nullptr,
                              text, file, line);
}

void fill_background(const TextureDesc& locked) {
  // The colour is composed once from the masks of the locked surface itself. The caller must hold
  // the lock, since pixels are written straight through the description.
  const uint32 background = background_colour(locked);
  for (int32 y = kBackgroundArea.top; y < kBackgroundArea.bottom; ++y) {
    for (int32 x = kBackgroundArea.left; x < kBackgroundArea.right; ++x) write_pixel(locked, x, y, background);
  }
}

// Sets the image's key when the case wants another one than it has.
void key_image_for(Session& session, TextureRecord* image, const BlitCase& c) {
  CGFXDevice* device = session.device;
  const TextureDesc desc = device->GetTextureDesc(image);
  const uint32 wanted = c.keyed ? image_key(desc) : kNoColorKey;
  // The key stays on the image from case to case. Over the seven blits it is set twice: before the
  // first keyed case, and again to take it off for the last one.
  if (desc.colorKey == wanted) return;
  const bool set = device->SetTextureColorKey(image, wanted);
  // Read back from the record, so a call that answers true without changing the description still
  // fails.
  const uint32 described = device->GetTextureDesc(image).colorKey;
  session.report.check(set && described == wanted, Line()
                                                       .text("SetTextureColorKey(image, ")
                                                       .hex(wanted)
                                                       .text(") answers ")
                                                       .text(set ? "true" : "false")
                                                       .text(", the description's key ")
                                                       .hex(described));
}

// No average of the indices above could fill level 2 with this value: the first block, 0, 1, 16
// and 17, would give 8. Finding it in all 64 pixels shows generation left the level alone.
constexpr uint32 kPaletteLevelFill = 0x5A;

// The host's copy of the colours, kept apart from the record's table so that one can be compared
// with the other.
uint32 g_colours[kPaletteSize];

// The palette operations answer nothing: they must return, leave the colours
// in the record's own table and let the record be destroyed. A mipmapped
// texture also keeps its levels through generation: indices are not averaged.
void exercise_palette(Session& session, TextureRecord* record, bool mipmapped) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  // Red rises with i and green falls, so the 256 entries are all different and a shifted or
  // swapped copy shows up. Entry 40 is 0x28D718: red 40, green 215, blue 280 & 0xFF = 24.
  for (uint32 i = 0; i < kPaletteSize; ++i) g_colours[i] = (i << 16) | ((255 - i) << 8) | ((i * 7) & 0xFF);
  device->SetTexturePalette(record, g_colours);
  uint32* table = device->GetTextureDesc(record).colorTable;
  uint32 copiedColours = 0;
  // A record that merely pointed at g_colours would match trivially, so that case counts as no
  // colours copied. The count stops at the first mismatch and thus also names its index.
  if (table != nullptr && table != g_colours) {
    while (copiedColours < kPaletteSize && table[copiedColours] == g_colours[copiedColours]) ++copiedColours;
  }
  report.check(copiedColours == kPaletteSize, Line()
                                                  .text("SetTexturePalette returned; the record's own colour table ")
                                                  .pointer(table)
                                                  .text(" holds ")
                                                  .unsigned_number(copiedColours)
                                                  .text(" of the 256 colours"));
  // The engine changes colours in the record's table, then brings them over.
  if (table != nullptr) {
    // Entries 16 to 19, the same range the first update names as start 16 and count 4.
    for (uint32 i = 16; i < 20; ++i) table[i] = 0x00FF00FF;
  }
  device->UpdateTexturePalette(record, 16, 4);
  device->UpdateTexturePalette(record, 0, kPaletteSize);
  report.note(Line().text("UpdateTexturePalette(16, 4) and (0, 256) returned"));

  TextureDesc top;
  const bool topLocked = device->LockAndDescribeTexture(record, &top);
  if (topLocked) {
    for (uint32 y = 0; y < top.height; ++y) {
      // Gives each index from 0 to 255 once: pixel (3, 2) gets 2 * 16 + 3 = 35.
      for (uint32 x = 0; x < top.width; ++x) write_pixel(top, x, y, y * kPaletteSide + x);
    }
  }
  device->UnlockTexture(record);
  uint32 readBack = 0;
  // Locked afresh through the other call, LockTexture, so the indices must survive an unlock and
  // the description has to be fetched separately.
  if (device->LockTexture(record)) {
    top = device->GetTextureDesc(record);
    for (uint32 y = 0; y < top.height; ++y) {
      for (uint32 x = 0; x < top.width; ++x) readBack += read_pixel(top, x, y) == y * kPaletteSide + x;
    }
  }
  device->UnlockTexture(record);
  // Tests for exactly 256 matches, so a top level of a smaller size fails as well as one with
  // wrong indices.
  report.check(topLocked && readBack == kPaletteSide * kPaletteSide,
               Line().text("the top level takes 256 indices and gives ").unsigned_number(readBack).text(" back"));

  if (mipmapped) {
    TextureDesc level;
    const bool levelLocked = device->LockTextureLevel(record, &level, 2);
    if (levelLocked) {
      for (uint32 y = 0; y < level.height; ++y) {
        for (uint32 x = 0; x < level.width; ++x) write_pixel(level, x, y, kPaletteLevelFill);
      }
    }
    // Released before generation, as with the colour textures, so the marked level is not held by
    // the host while the library works on the chain.
    device->UnlockTexture(record);
    report.check(device->GenerateMipLevels(record), Line().text("GenerateMipLevels answers true"));
    uint32 kept = 0;
    // Tried again only if the first lock worked. Otherwise nothing was written, kept stays 0 and
    // the check below fails.
    if (levelLocked && device->LockTextureLevel(record, &level, 2)) {
      for (uint32 y = 0; y < level.height; ++y) {
        for (uint32 x = 0; x < level.width; ++x) kept += read_pixel(level, x, y) == kPaletteLevelFill;
      }
    }
    device->UnlockTexture(record);
    report.check(kept == (kPaletteSide / 2) * (kPaletteSide / 2),
                 Line().text("level 2 keeps ").unsigned_number(kept).text(" of its 64 written indices"));
  }

  // The record is consumed here: callers hand it over and must not use or destroy it afterwards.
  device->DestroyTexture(record);
  report.note(Line().text("DestroyTexture of the palette-indexed record returned"));
}

// The filter the library has in force after asking for one: the best
// supported level at or below it.
int32 filter_in_force(const bool* supported, int32 asked) {
  // Walks down from the level asked for. With 0, 1 and 3 supported, asking for 2 gives 1 and
  // asking for 3 gives 3.
  for (int32 filter = asked; filter > 0; --filter) {
    if (supported[filter]) return filter;
  }
  // Level 0 is the floor and is returned without consulting the table; binding_and_filters checks
  // separately that it is supported.
  return 0;
}

}  // namespace

bool texture_formats(Session& session) {
  Report& report = session.report;
  const TextureFormatList* list = session.device->GetTextureFormats();
  // Without a list, or with an empty one below, there is nothing further to check, so the step
  // ends early with the failure already reported.
  if (!report.check(list != nullptr, Line().text("GetTextureFormats returns a list ").pointer(list))) return true;
  if (!report.check(list->count > 0 && list->entries != nullptr,
                    Line().text("GetTextureFormats lists ").unsigned_number(list->count).text(" formats"))) {
    return true;
  }
  // Remembers the first offender of each kind. All formats are still listed, and each rule then
  // gives one verdict instead of one per format.
  const TextureFormat* implausible = nullptr;
  const TextureFormat* wideAlpha = nullptr;
  for (uint32 i = 0; i < list->count; ++i) {
    const TextureFormat& format = list->entries[i];
    Line line = Line().text("texture format [").unsigned_number(i).text("] ");
    report.note(describe(line, format));
    if (!format_plausible(format) && implausible == nullptr) implausible = &format;
    if (bit_count(format.alphaMask) > kMaxAlphaBits && wideAlpha == nullptr) wideAlpha = &format;
  }
  Line plausible = Line().text("every format has disjoint masks within its bits (none for 8 bits)");
  if (implausible != nullptr) describe(plausible.text(", not "), *implausible);
  report.check(implausible == nullptr, plausible);
  Line narrow = Line().text("no format has more than 4 alpha bits");
  if (wideAlpha != nullptr) describe(narrow.text(", not "), *wideAlpha);
  report.check(wideAlpha == nullptr, narrow);

  // Compared by address: the list is expected to be made once and kept, so pointers into it stay
  // usable after later calls.
  const TextureFormatList* again = session.device->GetTextureFormats();
  report.check(again == list && again->entries != nullptr && again->count == list->count,
               Line().text("a second GetTextureFormats answers the same list ").pointer(again));
  return true;
}

bool mipmapped_textures(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  // Has to come before the calls below, which change the default.
  report.check(device->GetDefaultMipLevels() == 1,
               Line().text("GetDefaultMipLevels after start-up = ").number(device->GetDefaultMipLevels()));
  // The values just outside the accepted range of 1 to 9. The setter still answers true for them,
  // so its answer alone does not tell whether the value was taken.
  const int32 outOfRange[] = {0, 10};
  for (int32 levels : outOfRange) {
    const bool set = device->SetDefaultMipLevels(levels);
    report.check(set && device->GetDefaultMipLevels() == 1, Line()
                                                                .text("SetDefaultMipLevels(")
                                                                .number(levels)
                                                                .text(") answers true and leaves ")
                                                                .number(device->GetDefaultMipLevels()));
  }
  // The largest accepted value, and it stays in force after this step. The first mipmap case asks
  // for 0 levels and takes it, as does the palette texture whose level 2 is examined later.
  const bool set = device->SetDefaultMipLevels(9);
  report.check(set && device->GetDefaultMipLevels() == 9,
               Line().text("SetDefaultMipLevels(9) leaves ").number(device->GetDefaultMipLevels()));

  // The library makes mipmap chains only with mipmap filtering and enough
  // free texture memory; Wine's device is expected to offer both.
  const uint32 available = device->GetTextureMemory(false);
  report.check(available >= kMipmapMemoryFloor,
               Line().text("free texture memory ").unsigned_number(available).text(", at least 3 MiB"));
  // Either of the two filter levels is enough.
  const bool mipFiltering = device->IsTextureFilterSupported(2) || device->IsTextureFilterSupported(3);
  report.check(mipFiltering, Line().text("the 3D device filters between mipmap levels"));

  const TextureFormatList* list = device->GetTextureFormats();
  int32 cases = 0;
  for (const MipCase& c : kMipCases) {
    const TextureFormat* format =
        c.bitsPerPixel == 16 ? sixteen_bit_format(list) : format_of_depth(list, c.bitsPerPixel);
    // A missing depth is noted and skipped. The step fails on this account only if neither depth
    // is offered, which the check after the loop sees.
    if (format == nullptr) {
      report.note(Line().text("no ").unsigned_number(c.bitsPerPixel).text("-bit texture format offered"));
      continue;
    }
    // The first case that actually runs gets the register-level contract check, whichever depth it
    // has. A false answer is passed on at once, because later steps also take descriptions by
    // value.
    if (!mip_case(session, *format, c, cases == 0)) return false;
    ++cases;
  }
  report.check(cases > 0, Line().text("a 16-bit or a 32-bit texture format was offered"));
  return true;
}

bool image_blits(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  TextureRecord* backBuffer = device->GetBackBufferTexture();
  if (!report.check(backBuffer != nullptr, Line().text("GetBackBufferTexture = ").pointer(backBuffer))) return true;
  report.check(device->GetBackBufferTexture() == backBuffer,
               Line().text("GetBackBufferTexture answers the same record again"));
  const TextureDesc screen = device->GetTextureDesc(backBuffer);
  check_back_buffer_desc(session, Line().text("the back-buffer record describes the back buffer"), screen);

  // The image takes the back buffer's own format, so a blit needs no colour conversion and pixels
  // can be compared by value.
  const TextureDesc asked = desc_of(format_of(screen), kImageSide, kImageSide, kNoColorKey);
  TextureRecord* image = device->CreateImageSurface(&asked);
  if (!report.check(image != nullptr,
                    Line().text("CreateImageSurface, 16x16 in the back buffer's format: ").pointer(image))) {
    return true;
  }
  check_desc(report, "GetTextureDesc of the image", device->GetTextureDesc(image), asked);

  const bool locked = device->LockTexture(image);
  const TextureDesc pixels = device->GetTextureDesc(image);
  // Locked twice in a row without an unlock; the second description must match the first, down to
  // pitch and bits.
  const bool lockedAgain = device->LockTexture(image);
  const TextureDesc stillLocked = device->GetTextureDesc(image);
  const bool lockable =
      pixels.bits != nullptr && pixels.pitch >= static_cast<int32>(kImageSide * bytes_per_pixel(pixels.bitsPerPixel));
  report.check(locked && lockable, Line()
                                       .text("LockTexture(image) answers ")
                                       .text(locked ? "true" : "false")
                                       .text(": pitch ")
                                       .number(pixels.pitch)
                                       .text(" bits ")
                                       .pointer(pixels.bits));
  report.check(lockedAgain && same_desc(stillLocked, pixels),
               Line().text("LockTexture of the locked image answers true and changes nothing"));
  // Pixels are written only through a pointer and pitch that passed the test above.
  if (locked && lockable) {
    for (uint32 y = 0; y < kImageSide; ++y) {
      for (uint32 x = 0; x < kImageSide; ++x) write_pixel(pixels, x, y, image_pixel(pixels, x, y));
    }
  }
  // One unlock after two successful locks: the check that follows expects the record to be
  // unlocked at once, so locks are not counted.
  device->UnlockTexture(image);
  const TextureDesc unlocked = device->GetTextureDesc(image);
  report.check(
      unlocked.pitch == -1 && unlocked.bits == nullptr,
      Line().text("UnlockTexture(image): pitch ").number(unlocked.pitch).text(" bits ").pointer(unlocked.bits));

  const bool screenLocked = device->LockTexture(backBuffer);
  const TextureDesc target = device->GetTextureDesc(backBuffer);
  if (report.check(screenLocked && target.bits != nullptr,
                   Line()
                       .text("LockTexture(back buffer) for the background: pitch ")
                       .number(target.pitch)
                       .text(" bits ")
                       .pointer(target.bits))) {
    // Painted before the first blit, because both the border test and the keyed cases compare with
    // this colour.
    fill_background(target);
  }
  // Released before the blits, which use the same back buffer as their target.
  device->UnlockTexture(backBuffer);

  for (const BlitCase& c : kBlitCases) {
    // The key belongs to the image and not to the blit call, so it has to be right before each
    // blit.
    key_image_for(session, image, c);
    const bool blitted = c.stretchSlot ? device->StretchBlitTexture(backBuffer, &c.destination, image, &c.source, 0)
                                       : device->BlitTexture(backBuffer, &c.destination, image, &c.source, 0);
    Line what = Line().text(c.name).text(", ");
    describe(what, c.source).text(" onto ");
    describe(what, c.destination).text(", answers ").text(blitted ? "true" : "false");
    report.check(blitted, what);
  }

  // Read back once after all the blits, which is possible since the destinations do not overlap.
  const bool readable = device->LockTexture(backBuffer);
  const TextureDesc copied = device->GetTextureDesc(backBuffer);
  if (report.check(readable && copied.bits != nullptr,
                   Line().text("LockTexture(back buffer) to read the blits back: pitch ").number(copied.pitch))) {
    for (const BlitCase& c : kBlitCases) check_blit(report, copied, c);
  }
  device->UnlockTexture(backBuffer);

  // Destroys the image alone. The back buffer's record and its pixels are left in place, since
  // back_buffer_record_remade examines them.
  device->DestroyTexture(image);
  report.note(Line().text("DestroyTexture(image) returned"));
  return true;
}

bool palette_indexed_images(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const TextureFormat* offered = format_of_depth(device->GetTextureFormats(), 8);
  const TextureFormat paletteFormat{8, 0, 0, 0, 0};
  const TextureDesc asked = desc_of(paletteFormat, kPaletteSide, kPaletteSide, kNoColorKey);
  TextureRecord* texture = device->CreateTexture(&asked, 0, 0);
  Line created = Line().text("CreateTexture, 16x16 palette indexed, the format ");
  created.text(offered != nullptr ? "offered: " : "not offered: ").pointer(texture);
  // Creation must succeed if the device lists an 8-bit format. If it does not, either outcome is
  // acceptable and is merely noted.
  if (offered != nullptr) {
    report.check(texture != nullptr, created);
  } else {
    report.note(created);
  }
  if (texture != nullptr) exercise_palette(session, texture, true);

  // An image surface takes a palette whatever the 3D device samples.
  TextureRecord* image = device->CreateImageSurface(&asked);
  if (report.check(image != nullptr, Line().text("CreateImageSurface, 16x16 palette indexed: ").pointer(image))) {
    // No mip levels are expected of an image surface, so the level 2 part is left out.
    exercise_palette(session, image, false);
  }
  return true;
}

bool binding_and_filters(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const TextureFormat* format = sixteen_bit_format(device->GetTextureFormats());
  if (!report.check(format != nullptr, Line().text("a 16-bit texture format to bind"))) return true;
  const TextureDesc asked = desc_of(*format, kImageSide, kImageSide, kNoColorKey);
  TextureRecord* texture = device->CreateTexture(&asked, 0, 0);
  TextureRecord* image = device->CreateImageSurface(&asked);
  if (!report.check(texture != nullptr && image != nullptr,
                    Line().text("CreateTexture ").pointer(texture).text(", CreateImageSurface ").pointer(image))) {
    // Either one may have been created without the other, so each is destroyed on its own before
    // leaving.
    if (texture != nullptr) device->DestroyTexture(texture);
    if (image != nullptr) device->DestroyTexture(image);
    return true;
  }

  bool supported[kFilterCount];
  Line caps = Line().text("IsTextureFilterSupported 0..3:");
  for (int32 filter = 0; filter < kFilterCount; ++filter) {
    // The answers are kept because they decide what SetTextureFilter should return and which level
    // should be in force in the loop below.
    supported[filter] = device->IsTextureFilterSupported(filter);
    caps.text(" ").text(supported[filter] ? "true" : "false");
  }
  report.check(supported[0] && !device->IsTextureFilterSupported(kFilterCount) && !device->IsTextureFilterSupported(-1),
               caps.text("; 4 and -1 false"));

  report.check(device->BindTexture(nullptr) && device->GetBoundTexture() == nullptr,
               Line().text("BindTexture(null) with nothing bound answers true"));
  for (int32 filter = 0; filter < kFilterCount; ++filter) {
    const bool answered = device->SetTextureFilter(filter);
    const int32 inForce = device->GetTextureFilter();
    const int32 expected = filter_in_force(supported, filter);
    // An unsupported level is answered with false but still changes the state: the best supported
    // level below it must be in force.
    report.check(answered == supported[filter] && inForce == expected, Line()
                                                                           .text("SetTextureFilter(")
                                                                           .number(filter)
                                                                           .text(") answers ")
                                                                           .text(answered ? "true" : "false")
                                                                           .text(", GetTextureFilter ")
                                                                           .number(inForce)
                                                                           .text(", expected ")
                                                                           .number(expected));
    // A different record than the bound one: the filter states go now.
    const bool bound = device->BindTexture(texture);
    report.check(bound && device->GetBoundTexture() == texture, Line()
                                                                    .text("BindTexture(texture) with filter ")
                                                                    .number(inForce)
                                                                    .text(" answers ")
                                                                    .text(bound ? "true" : "false"));
    // Binding the record that is already bound takes a different situation from the call before
    // and must succeed too.
    report.check(device->BindTexture(texture), Line().text("BindTexture of the bound texture answers true"));
    // Unbinding at the end of each pass makes the next BindTexture a real change of record, which
    // the filter check depends on.
    const bool unbound = device->BindTexture(nullptr);
    report.check(unbound && device->GetBoundTexture() == nullptr,
                 Line().text("BindTexture(null) answers ").text(unbound ? "true" : "false").text(", nothing bound"));
  }
  // One past the last level and one below the first. They are expected to be refused and to put
  // the filter at 0, whatever the loop left in force.
  const int32 unknown[] = {kFilterCount, -1};
  for (int32 filter : unknown) {
    const bool answered = device->SetTextureFilter(filter);
    report.check(!answered && device->GetTextureFilter() == 0, Line()
                                                                   .text("SetTextureFilter(")
                                                                   .number(filter)
                                                                   .text(") answers ")
                                                                   .text(answered ? "true" : "false")
                                                                   .text(", GetTextureFilter ")
                                                                   .number(device->GetTextureFilter()));
  }

  const bool preloaded = device->PreloadTexture(texture);
  report.check(preloaded, Line().text("PreloadTexture answers ").text(preloaded ? "true" : "false"));
  // Meaningful because the loop above ended with nothing bound, so a binding found here could come
  // only from PreloadTexture.
  report.check(device->GetBoundTexture() == nullptr, Line().text("PreloadTexture binds nothing"));

  // An image surface is no texture: stage 0 gets none, the record is named bound.
  const bool imageBound = device->BindTexture(image);
  report.check(imageBound && device->GetBoundTexture() == image,
               Line().text("BindTexture(image surface) answers ").text(imageBound ? "true" : "false"));
  // Unbound before both records are destroyed, so that the device is not left with a destroyed one
  // as its bound texture.
  report.check(device->BindTexture(nullptr) && device->GetBoundTexture() == nullptr,
               Line().text("BindTexture(null) unbinds the image surface"));

  device->DestroyTexture(texture);
  device->DestroyTexture(image);
  report.note(Line().text("DestroyTexture of the texture and the image returned"));
  return true;
}

bool back_buffer_record_remade(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  TextureRecord* first = device->GetBackBufferTexture();
  if (!report.check(first != nullptr, Line().text("GetBackBufferTexture = ").pointer(first))) return true;
  // A key in the old record's description tells the new record from it even
  // at the same address. Nothing blits from the back buffer with its source
  // key, so the key the surface keeps changes nothing.
  const uint32 key = image_key(device->GetTextureDesc(first));
  // check_back_buffer_desc demands kNoColorKey, so if the old record were answered again its key
  // would make that check fail.
  const bool keyed = device->SetTextureColorKey(first, key);
  report.check(
      keyed && device->GetTextureDesc(first).colorKey == key,
      Line().text("SetTextureColorKey(back buffer, ").hex(key).text(") answers ").text(keyed ? "true" : "false"));
  // From here on first is used just as an address to print. The next GetBackBufferTexture has to
  // build a new record.
  device->DestroyTexture(first);
  report.note(Line().text("DestroyTexture(back-buffer record) returned"));

  TextureRecord* second = device->GetBackBufferTexture();
  if (!report.check(second != nullptr, Line().text("GetBackBufferTexture after it = ").pointer(second))) return true;
  check_back_buffer_desc(session,
                         Line()
                             .text("a new record made from the back buffer (")
                             .pointer(first)
                             .text(" before, ")
                             .pointer(second)
                             .text(" now)"),
                         device->GetTextureDesc(second));
  report.check(device->GetBackBufferTexture() == second, Line().text("and it is answered again"));

  // The back buffer itself was never released: the first blit is still there.
  const BlitCase& copy = kBlitCases[0];
  const bool locked = device->LockTexture(second);
  const TextureDesc screen = device->GetTextureDesc(second);
  if (report.check(locked && screen.bits != nullptr, Line().text("LockTexture of the new record answers true"))) {
    // The blit from image_blits lies at (16,16)-(32,32), so that step must have run before, and
    // nothing may have drawn over that area or its border since.
    check_blit(report, screen, copy);
  }
  // Unlocked before Present, which needs the back buffer for itself.
  device->UnlockTexture(second);
  report.check(device->Present(), Line().text("Present answers true: the back buffer is alive"));
  pump_messages();
  return true;
}

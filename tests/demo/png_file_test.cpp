// The demo's PNG files: the checksums against published values, pictures
// written and read back, rows with each filter PNG defines, and files the
// reader must refuse with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/demo/png_checksums.h"
#include "hosts/demo/png_reader.h"
#include "hosts/demo/png_writer.h"

namespace {

// Checks the demo's PNG code from both ends: the two checksums against known values, then what the
// encoder makes against what the decoder reads. Pattern generates 0xRRGGBB pixels, which are
// encoded in memory or to a temporary file, decoded and compared. Rows with chosen filters come
// from FilterRow and are wrapped by EncodePngScanLines, which takes bytes that already carry their
// filter type. The refusal tests spoil a good file at fixed offsets, and RestoreCrc then mends the
// chunk's CRC so that a check further in is reached.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

uint32_t CrcOf(const std::vector<uint8_t>& bytes) {
  Crc32 crc;
  crc.Add(bytes.data(), bytes.size());
  return crc.Value();
}

uint32_t AdlerOf(const std::vector<uint8_t>& bytes) {
  Adler32 adler;
  adler.Add(bytes.data(), bytes.size());
  return adler.Value();
}

TEST(PngChecksumsTest, MatchPublishedValues) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t crc;
    uint32_t adler;
  };
  // For IEND, Adler-32's low half is 1 + 73 + 69 + 78 + 68 = 289 = 0x0121, and its high half sums
  // the running low halves, 74 + 143 + 221 + 289 = 727 = 0x02D7. In the long run the low half is
  // 25500001 mod 65521 = 12332 = 0x302C.
  const Case cases[] = {
      {"nothing", {}, 0x00000000u, 0x00000001u},
      {"the check string 123456789", Bytes("123456789"), 0xCBF43926u, 0x091E01DEu},
      {"the IEND chunk type", Bytes("IEND"), 0xAE426082u, 0x02D70121u},
      {"Wikipedia", Bytes("Wikipedia"), 0xADAAC02Eu, 0x11E60398u},
      // Long enough that Adler-32's sums must be reduced on the way.
      {"100000 bytes 0xFF", std::vector<uint8_t>(100000, 0xFF), 0x68C6CEC4u, 0x149A302Cu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CrcOf(c.bytes), c.crc);
    EXPECT_EQ(AdlerOf(c.bytes), c.adler);
  }
}

TEST(PngChecksumsTest, PiecesAddUpToTheWhole) {
  const std::vector<uint8_t> bytes = Bytes("a running checksum over chunks of any size");
  Crc32 crc;
  Adler32 adler;
  // The 42 bytes go in as eight pieces of 5 and a last one of 2, so both sums must carry their
  // state from one Add to the next.
  for (std::size_t at = 0; at < bytes.size(); at += 5) {
    const std::size_t size = std::min<std::size_t>(5, bytes.size() - at);
    crc.Add(bytes.data() + at, size);
    adler.Add(bytes.data() + at, size);
  }
  EXPECT_EQ(crc.Value(), CrcOf(bytes));
  EXPECT_EQ(adler.Value(), AdlerOf(bytes));
}

std::vector<uint32_t> Pattern(int width, int height) {
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
  // The mask clears the top byte, which a file of three bytes a pixel could not bring back. Pixel
  // 1, for example, is 0x9E3779B1 & 0xFFFFFF = 0x3779B1.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  return pixels;
}

TEST(PngFileTest, WhatIsWrittenReadsBack) {
  struct Case {
    const char* name;
    int width, height;
  };
  // A row takes one filter byte and three bytes a pixel. At 200 by 120 that makes 601 * 120 =
  // 72120 bytes, more than the 65535 one stored block can hold.
  const Case cases[] = {
      {"one pixel", 1, 1},
      {"one row", 7, 1},
      {"one column", 1, 9},
      // 120 rows of 601 bytes: the data spans two stored deflate blocks.
      {"two deflate blocks", 200, 120},
      {"a frame of the demo", 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> pixels = Pattern(c.width, c.height);
    PngImage image;
    std::string error;
    ASSERT_TRUE(DecodePng(EncodePng(c.width, c.height, pixels), image, error)) << error;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixels, pixels);
  }
}

TEST(PngFileTest, WritesTheFileItEncodes) {
  const std::vector<uint32_t> pixels = Pattern(33, 17);
  const std::string path = ::testing::TempDir() + "png_file_test.png";
  ASSERT_TRUE(WritePng(path, 33, 17, pixels));
  PngImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(path, image, error)) << error;
  EXPECT_EQ(image.pixels, pixels);
  // 33 * 16 is 528, but the vector holds 33 * 17 = 561 pixels.
  EXPECT_FALSE(WritePng(path, 33, 16, pixels)) << "a pixel count that does not match the size";
  EXPECT_FALSE(ReadPng(path + ".missing", image, error));
}

// Filtered bytes of one row as PNG defines each filter, three bytes a pixel.
std::vector<uint8_t> FilterRow(uint8_t type, const std::vector<uint8_t>& row, const std::vector<uint8_t>& above) {
  // The braces make a vector of one element, the filter type; parentheses would make one of that
  // many zeros.
  std::vector<uint8_t> out{type};
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Left means the same channel one pixel back, hence three bytes; outside the picture the
    // neighbours count as 0. The row above must be as long as this one.
    const int left = i >= 3 ? row[i - 3] : 0, up = above[i], upLeft = i >= 3 ? above[i - 3] : 0;
    const int estimate = left + up - upLeft;
    const int pa = std::abs(estimate - left), pb = std::abs(estimate - up), pc = std::abs(estimate - upLeft);
    // Ties go to left, then up, then upLeft. With left 3, up 0 and upLeft 1 the estimate is 2 and
    // the distances are 1, 2 and 1, so left wins over upLeft.
    const int paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
    const int predictions[5] = {0, left, up, (left + up) / 2, paeth};
    // The difference wraps modulo 256, as the reader's addition will: 1 - 3 is stored as 254. The
    // type indexes the predictions, so it must be 0 to 4.
    out.push_back(static_cast<uint8_t>(row[i] - predictions[type]));
  }
  return out;
}

TEST(PngFileTest, ReadsRowsOfEveryFilterType) {
  constexpr int kWidth = 16, kHeight = 20;
  // Channels of 0 to 3 tie the Paeth predictor's distances often, so the
  // order in which it breaks ties counts.
  std::vector<uint32_t> pixels = Pattern(kWidth, kHeight);
  for (uint32_t& pixel : pixels) pixel &= 0x030303;
  std::vector<uint8_t> scanLines, above(3 * kWidth, 0);
  for (int y = 0; y < kHeight; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < kWidth; ++x)
      for (int shift : {16, 8, 0}) row.push_back(static_cast<uint8_t>(pixels[y * kWidth + x] >> shift));
    // Twenty rows give each of the five types four turns.
    const std::vector<uint8_t> filtered = FilterRow(static_cast<uint8_t>(y % 5), row, above);
    scanLines.insert(scanLines.end(), filtered.begin(), filtered.end());
    // Filters predict from the unfiltered row above, so the plain bytes are kept here, not the
    // filtered ones.
    above = row;
  }
  PngImage image;
  std::string error;
  ASSERT_TRUE(DecodePng(EncodePngScanLines(kWidth, kHeight, scanLines), image, error)) << error;
  EXPECT_EQ(image.pixels, pixels);
}

// Offsets in a file of EncodePng: signature 8, IHDR 8 + 13 + 4, then IDAT.
constexpr std::size_t kHeaderData = 16;
constexpr std::size_t kDataChunk = 33;
// Skips the chunk's length and type, 8 bytes, and the 2-byte zlib header, which gives offset 43.
constexpr std::size_t kFirstBlockHeader = kDataChunk + 8 + 2;

// The chunk starting at offset gets the CRC of what it now holds.
void RestoreCrc(std::vector<uint8_t>& file, std::size_t chunk) {
  // Chunk lengths are big-endian. Widening each byte before its shift keeps a high top byte out of
  // a signed int's sign bit.
  const uint32_t length = uint32_t{file[chunk]} << 24 | uint32_t{file[chunk + 1]} << 16 |
                          uint32_t{file[chunk + 2]} << 8 | file[chunk + 3];
  Crc32 crc;
  // A chunk's CRC covers its type and data but not its length field, hence 4 + length bytes from
  // offset 4.
  crc.Add(&file[chunk + 4], 4 + length);
  const uint32_t value = crc.Value();
  // The CRC follows the data, most significant byte first. For IHDR, at 8 with 13 bytes of data,
  // it fills offsets 29 to 32.
  for (int i = 0; i < 4; ++i) file[chunk + 8 + length + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

TEST(PngFileTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
    const char* reasonPart;
  };
  const Case cases[] = {
      {"no signature", [](std::vector<uint8_t>& f) { f[1] = 'Q'; }, "not a PNG file"},
      {"a changed byte under its CRC", [](std::vector<uint8_t>& f) { f[kFirstBlockHeader + 9] ^= 1; },
       "CRC of chunk IDAT"},
      {"a changed pixel with its chunk's CRC made good",
       [](std::vector<uint8_t>& f) {
         // Five bytes of stored-block header and the row's filter byte come first, so offset 9
         // falls in the first row's second pixel.
         f[kFirstBlockHeader + 9] ^= 1;
         RestoreCrc(f, kDataChunk);
       },
       "Adler-32"},
      {"a compressed deflate block",
       [](std::vector<uint8_t>& f) {
         f[kFirstBlockHeader] = 0x03;  // last block, fixed Huffman codes
         RestoreCrc(f, kDataChunk);
       },
       "compressed blocks"},
      {"16 bits a channel",
       [](std::vector<uint8_t>& f) {
         // Width and height take the first 8 bytes of IHDR's data; the bit depth follows.
         f[kHeaderData + 8] = 16;
         RestoreCrc(f, 8);
       },
       "8-bit RGB"},
      {"a row more than the data holds",
       [](std::vector<uint8_t>& f) {
         // This is the low byte of the height, turning 3 into 4: four rows need 4 * 13 = 52 bytes
         // where the data holds 39.
         ++f[kHeaderData + 7];
         RestoreCrc(f, 8);
       },
       "does not hold the rows"},
      {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }, "runs past the end"},
      {"no IEND", [](std::vector<uint8_t>& f) { f.resize(f.size() - 12); }, "before its IEND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = EncodePng(4, 3, Pattern(4, 3));
    c.spoil(file);
    PngImage image;
    std::string error;
    EXPECT_FALSE(DecodePng(file, image, error));
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
  }
}

TEST(PngFileTest, RefusesAnUnknownFilterType) {
  // One filter byte and one pixel; PNG defines types 0 to 4, so 5 is the first unknown one.
  const std::vector<uint8_t> scanLines{5, 1, 2, 3};
  PngImage image;
  std::string error;
  EXPECT_FALSE(DecodePng(EncodePngScanLines(1, 1, scanLines), image, error));
  EXPECT_NE(error.find("unknown filter type 5"), std::string::npos) << error;
}

}  // namespace

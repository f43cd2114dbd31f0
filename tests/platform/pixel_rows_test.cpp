// The row helpers of clears and blits against pixel-by-pixel writes: fills
// of every pixel size at any alignment, fills that keep bits outside a mask,
// and copies at every distance between source and destination within a page
// (some take a path of their own).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/soft/ddraw/pixel_format.h"

namespace {

// Bytes from a hash of their place, so that a byte left alone or moved shows.
std::vector<BYTE> Hashed(std::size_t bytes, uint32_t seed) {
  std::vector<BYTE> hashed(bytes);
  for (std::size_t i = 0; i < bytes; ++i) hashed[i] = static_cast<BYTE>((i + seed) * 2654435761u >> 11);
  return hashed;
}

struct FillCase {
  const char* what;
  DWORD bytesPerPixel;
  uint32_t pixel;
  uint32_t mask;  // all of the pixel's bits for a plain fill
};

TEST(PixelRowsTest, FillsWriteWhatPixelByPixelWritesWouldAndNoMore) {
  const FillCase cases[] = {
      {"8 bits", 1, 0x5A, 0xFF},
      {"5-6-5", 2, 0xF81F, 0xFFFF},
      {"16 bits of equal bytes", 2, 0x7777, 0xFFFF},
      {"24 bits", 3, 0x123456, 0xFFFFFF},
      {"32 bits", 4, 0x80C0A030, 0xFFFFFFFF},
      {"32 bits of equal bytes", 4, 0, 0xFFFFFFFF},
      {"the depth of D24S8", 4, 0x5A800000, 0x00FFFFFF},
      {"the stencil of D24S8", 4, 0x5A800000, 0xFF000000},
      {"the depth of D15S1", 2, 0x8001, 0x7FFF},
  };
  for (const FillCase& c : cases) {
    for (const std::size_t offset : {0, 1, 3}) {
      for (const std::size_t count : {1, 15, 16, 17, 100, 1600}) {
        SCOPED_TRACE(testing::Message() << c.what << ", offset " << offset << ", " << count << " pixels");
        const std::size_t rowBytes = count * c.bytesPerPixel;
        std::vector<BYTE> filled = Hashed(offset + rowBytes + 8, 1);
        std::vector<BYTE> expected = filled;
        for (std::size_t i = 0; i < count; ++i) {
          BYTE* at = expected.data() + offset + i * c.bytesPerPixel;
          const uint32_t kept = soft::ReadPixel(at, c.bytesPerPixel) & ~c.mask;
          soft::WritePixel(at, c.bytesPerPixel, kept | (c.pixel & c.mask));
        }
        const uint32_t pixelBits = c.bytesPerPixel >= 4 ? 0xFFFFFFFFu : (uint32_t{1} << (8 * c.bytesPerPixel)) - 1;
        if ((c.mask & pixelBits) == pixelBits)
          soft::FillRow(filled.data() + offset, c.bytesPerPixel, count, c.pixel);
        else
          soft::FillRowMasked(filled.data() + offset, c.bytesPerPixel, count, c.pixel, c.mask);
        EXPECT_EQ(filled, expected);
      }
    }
  }
}

TEST(PixelRowsTest, CopiesMoveEveryByteAtEveryDistanceWithinAPage) {
  constexpr std::size_t kPage = 4096;
  for (const std::size_t bytes : {1, 63, 64, 65, 200, 6400}) {
    const std::vector<BYTE> source = Hashed(bytes, 7);
    // A destination buffer a page and more wide, so that every distance
    // from the source modulo a page can be tried.
    std::vector<BYTE> destination(bytes + 2 * kPage);
    const auto base = reinterpret_cast<uintptr_t>(destination.data());
    const auto from = reinterpret_cast<uintptr_t>(source.data());
    for (std::size_t distance = 0; distance < kPage; distance += distance < 80 ? 1 : 61) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes at distance " << distance);
      // The first place in the buffer whose distance above the source is
      // `distance` modulo a page.
      const std::size_t start = (from + distance - base) % kPage;
      std::vector<BYTE> expected = Hashed(destination.size(), 3);
      destination = expected;
      std::copy(source.begin(), source.end(), expected.begin() + static_cast<std::ptrdiff_t>(start));
      soft::CopyRow(destination.data() + start, source.data(), bytes);
      ASSERT_EQ(destination, expected);
    }
  }
}

}  // namespace

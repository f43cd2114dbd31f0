/*
 * Shrinks a level by averaging blocks of rx by ry source pixels, leaving out those equal to the
 * source's colour key. Pixels are read into integers, split by the source's masks, summed and
 * packed again in the same format. In 2-byte formats each channel's remainder moves on to the next
 * averaged block, so blocks must be taken in row order; other depths drop it. Unsupported depths,
 * null pixels and levels of size 0 or larger than the source leave the destination untouched.
 */
#include "reference_box_filter.h"

#include <cstddef>

namespace {

uint32_t TrailingZeros(uint32_t mask) {
  // An empty mask has no set bit to stop the loop below.
  if (mask == 0) return 0;
  uint32_t zeros = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++zeros;
  }
  return zeros;
}

// Pixels of every depth are little-endian: lowest byte first.
uint32_t ReadPixel(const uint8_t* at, uint32_t bytes) {
  uint32_t value = 0;
  for (uint32_t b = 0; b < bytes; ++b) value |= uint32_t{at[b]} << (8 * b);
  return value;
}

void WritePixel(uint8_t* at, uint32_t bytes, uint32_t value) {
  for (uint32_t b = 0; b < bytes; ++b) at[b] = static_cast<uint8_t>(value >> (8 * b));
}

}  // namespace

namespace test {

void ReferenceBoxFilter(const TextureDesc& source, const TextureDesc& destination) {
  uint32_t bytes = 0;
  if (source.bitsPerPixel == 15 || source.bitsPerPixel == 16) bytes = 2;
  if (source.bitsPerPixel == 24) bytes = 3;
  if (source.bitsPerPixel == 32) bytes = 4;
  if (bytes == 0) return;
  if (source.bits == nullptr || destination.bits == nullptr || destination.width == 0 || destination.height == 0) return;
  // Truncated ratios: 100 to 12 gives 8, and the last four columns are not read.
  const uint32_t rx = source.width / destination.width;
  const uint32_t ry = source.height / destination.height;
  if (rx == 0 || ry == 0) return;

  const uint32_t masks[4] = {source.redMask, source.greenMask, source.blueMask, source.alphaMask};
  uint32_t shifts[4];
  for (int c = 0; c < 4; ++c) shifts[c] = TrailingZeros(masks[c]);
  // Declared outside both loops so that remainders pass from row to row.
  uint64_t carries[4] = {0, 0, 0, 0};

  for (uint32_t y = 0; y < destination.height; ++y) {
    for (uint32_t x = 0; x < destination.width; ++x) {
      uint64_t sums[4] = {0, 0, 0, 0};
      uint64_t n = 0;
      for (uint32_t row = y * ry; row < y * ry + ry; ++row) {
        for (uint32_t column = x * rx; column < x * rx + rx; ++column) {
          const uint8_t* at = static_cast<const uint8_t*>(source.bits) + static_cast<ptrdiff_t>(row) * source.pitch +
                              column * bytes;
          const uint32_t pixel = ReadPixel(at, bytes);
          if (pixel == source.colorKey) continue;
          for (int c = 0; c < 4; ++c) sums[c] += (pixel & masks[c]) >> shifts[c];
          ++n;
        }
      }
      uint8_t* out = static_cast<uint8_t*>(destination.bits) + static_cast<ptrdiff_t>(y) * destination.pitch + x * bytes;
      // A block keyed throughout gives the key, and skipping the rest keeps the carries and avoids
      // a division by zero.
      if (n == 0) {
        WritePixel(out, bytes, source.colorKey);
        continue;
      }
      uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c) {
        uint64_t value;
        if (bytes == 2) {
          const uint64_t t = sums[c] + carries[c];
          value = t / n;
          carries[c] = t % n;
        } else {
          value = sums[c] / n;
        }
        // The mask drops average bits that fall into holes of a split channel.
        pixel |= static_cast<uint32_t>(value << shifts[c]) & masks[c];
      }
      WritePixel(out, bytes, pixel);
    }
  }
}

}  // namespace test

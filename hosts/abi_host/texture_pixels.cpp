/*
 * Reads and writes single pixels of locked images, packs channel values by the masks of a format,
 * and works out the mip levels to expect. The packing and the mip code both rest on channel_shift,
 * so a format is described by its masks alone, which must be unbroken runs of bits.
 */
#include "texture_pixels.h"

namespace {

uint32 channel_width(uint32 mask) {
  uint32 width = 0;
  // Counts the set bits from the lowest one up: 0xF800 shifts down to 0x1F and gives 5. A zero
  // mask gives 0.
  for (uint32 bits = mask >> channel_shift(mask); (bits & 1) != 0; bits >>= 1) ++width;
  return width;
}

uint32 place(uint32 mask, uint32 value) { return (value << channel_shift(mask)) & mask; }

uint32 scale_byte(uint32 mask, uint32 value) {
  const uint32 width = channel_width(mask);
  // For a 5-bit channel 255 becomes 255 >> 3 = 31. A missing channel has width 0, and the shift by
  // 8 turns a byte into 0.
  return width <= 8 ? value >> (8 - width) : value << (width - 8);
}

}  // namespace

uint32 bytes_per_pixel(uint32 bitsPerPixel) { return (bitsPerPixel + 7) / 8; }

uint32 read_pixel(const TextureDesc& locked, uint32 x, uint32 y) {
  const uint32 size = bytes_per_pixel(locked.bitsPerPixel);
  const byte* pixel = static_cast<const byte*>(locked.bits) + static_cast<int32>(y) * locked.pitch + x * size;
  uint32 value = 0;
  // The lowest byte comes first in memory, so 0x34, 0x12 reads as 0x1234.
  for (uint32 i = 0; i < size; ++i) value |= static_cast<uint32>(pixel[i]) << (8 * i);
  return value;
}

void write_pixel(const TextureDesc& locked, uint32 x, uint32 y, uint32 value) {
  const uint32 size = bytes_per_pixel(locked.bitsPerPixel);
  byte* pixel = static_cast<byte*>(locked.bits) + static_cast<int32>(y) * locked.pitch + x * size;
  for (uint32 i = 0; i < size; ++i) pixel[i] = static_cast<byte>(value >> (8 * i));
}

uint32 channel_shift(uint32 mask) {
  // Without this test the loop below would never end for a format lacking the channel.
  if (mask == 0) return 0;
  uint32 shift = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

uint32 channel_bits(const TextureDesc& format) {
  return format.redMask | format.greenMask | format.blueMask | format.alphaMask;
}

uint32 compose(const TextureDesc& format, uint32 red, uint32 green, uint32 blue, uint32 alpha) {
  return place(format.redMask, red) | place(format.greenMask, green) | place(format.blueMask, blue) |
         place(format.alphaMask, alpha);
}

uint32 compose_bytes(const TextureDesc& format, uint32 red, uint32 green, uint32 blue, uint32 alpha) {
  return compose(format, scale_byte(format.redMask, red), scale_byte(format.greenMask, green),
                 scale_byte(format.blueMask, blue), scale_byte(format.alphaMask, alpha));
}

void expected_mip_level(const PixelGrid& top, const TextureDesc& format, const PixelGrid& level) {
  const uint32 masks[] = {format.redMask, format.greenMask, format.blueMask, format.alphaMask};
  const bool carries = bytes_per_pixel(format.bitsPerPixel) == 2;
  const uint32 blockWidth = top.width / level.width;
  const uint32 blockHeight = top.height / level.height;
  // Declared outside both loops, so remainders also pass from the end of one row to the next.
  uint32 carry[4] = {0, 0, 0, 0};
  for (uint32 y = 0; y < level.height; ++y) {
    for (uint32 x = 0; x < level.width; ++x) {
      uint32 sum[4] = {0, 0, 0, 0};
      uint32 counted = 0;
      for (uint32 row = y * blockHeight; row < (y + 1) * blockHeight; ++row) {
        for (uint32 column = x * blockWidth; column < (x + 1) * blockWidth; ++column) {
          const uint32 pixel = top.at(column, row);
          if (pixel == format.colorKey) continue;
          for (int c = 0; c < 4; ++c) sum[c] += (pixel & masks[c]) >> channel_shift(masks[c]);
          ++counted;
        }
      }
      // Avoids dividing by zero and leaves the carry as it is for the next pixel.
      if (counted == 0) {
        level.at(x, y) = carries ? format.colorKey & 0xFFFF : format.colorKey;
        continue;
      }
      uint32 value = 0;
      for (int c = 0; c < 4; ++c) {
        uint32 average = sum[c] / counted;
        if (carries) {
          const uint32 total = sum[c] + carry[c];
          // A sum of 7 over 4 pixels gives 1 and carries 3; a following sum of 5 then makes 8 and
          // gives 2.
          average = total / counted;
          carry[c] = total % counted;
        }
        value |= place(masks[c], average);
      }
      level.at(x, y) = value;
    }
  }
}

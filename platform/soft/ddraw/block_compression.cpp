#include "platform/soft/ddraw/block_compression.h"

#include <array>

namespace soft {
namespace {

struct Rgb {
  uint32_t red, green, blue;
};

// A 5-6-5 colour widened to 8 bits a channel by repeating its high bits.
Rgb Expand565(uint32_t pixel) {
  const uint32_t red = (pixel >> 11) & 0x1F, green = (pixel >> 5) & 0x3F, blue = pixel & 0x1F;
  return Rgb{red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2};
}

// (a * weightA + b * weightB) / (weightA + weightB), per channel, truncated:
// the precision of the in-between colours is left to the implementation.
uint32_t Mix(const Rgb& a, uint32_t weightA, const Rgb& b, uint32_t weightB) {
  const uint32_t sum = weightA + weightB;
  const uint32_t red = (a.red * weightA + b.red * weightB) / sum;
  const uint32_t green = (a.green * weightA + b.green * weightB) / sum;
  const uint32_t blue = (a.blue * weightA + b.blue * weightB) / sum;
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The four colours a block chooses among.
std::array<uint32_t, 4> Palette(const BYTE* block) {
  const uint32_t first = block[0] | uint32_t{block[1]} << 8;
  const uint32_t second = block[2] | uint32_t{block[3]} << 8;
  const Rgb a = Expand565(first), b = Expand565(second);
  if (first > second) return {Mix(a, 1, b, 0), Mix(a, 0, b, 1), Mix(a, 2, b, 1), Mix(a, 1, b, 2)};
  return {Mix(a, 1, b, 0), Mix(a, 0, b, 1), Mix(a, 1, b, 1), 0x00000000u};
}

}  // namespace

void DecodeDxt1(const BYTE* blocks, LONG pitch, DWORD width, DWORD height, uint32_t* argb) {
  for (DWORD blockY = 0; blockY * 4 < height; ++blockY) {
    for (DWORD blockX = 0; blockX * 4 < width; ++blockX) {
      const BYTE* block = blocks + static_cast<std::ptrdiff_t>(blockY) * pitch + blockX * 8;
      const std::array<uint32_t, 4> colours = Palette(block);
      // Row j of the block is byte 4 + j, pixel i its bits 2i and 2i + 1.
      for (DWORD j = 0; j < 4 && blockY * 4 + j < height; ++j)
        for (DWORD i = 0; i < 4 && blockX * 4 + i < width; ++i)
          argb[static_cast<std::size_t>(blockY * 4 + j) * width + blockX * 4 + i] =
              colours[(block[4 + j] >> (2 * i)) & 3];
    }
  }
}

}  // namespace soft

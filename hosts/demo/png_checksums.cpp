#include "hosts/demo/png_checksums.h"

#include <array>

namespace {

// The reflected polynomial 0xEDB88320, one entry per byte value.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr uint32_t kAdlerModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulus is taken.
constexpr std::size_t kAdlerRun = 5552;

}  // namespace

void Crc32::Add(const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) state_ = kCrcTable[(state_ ^ data[i]) & 0xFF] ^ (state_ >> 8);
}

void Adler32::Add(const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t run = size < kAdlerRun ? size : kAdlerRun;
    for (std::size_t i = 0; i < run; ++i) {
      low_ += data[i];
      high_ += low_;
    }
    low_ %= kAdlerModulus;
    high_ %= kAdlerModulus;
    data += run;
    size -= run;
  }
}

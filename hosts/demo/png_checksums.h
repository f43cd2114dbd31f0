// The two checksums of a PNG file: CRC-32 over each chunk's type and data,
// Adler-32 over the uncompressed bytes of the zlib stream in the IDAT chunks.
#pragma once

#include <cstddef>
#include <cstdint>

class Crc32 {
 public:
  void Add(const uint8_t* data, std::size_t size);
  uint32_t Value() const { return ~state_; }

 private:
  uint32_t state_ = 0xFFFFFFFFu;
};

class Adler32 {
 public:
  void Add(const uint8_t* data, std::size_t size);
  uint32_t Value() const { return high_ << 16 | low_; }

 private:
  uint32_t low_ = 1;
  uint32_t high_ = 0;
};

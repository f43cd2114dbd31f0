// The constants of the PNG files the demo writes and reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace png {

inline constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr uint8_t kBitDepth = 8;
inline constexpr uint8_t kColourTypeRgb = 2;
inline constexpr uint8_t kFilterNone = 0;
// zlib: deflate with a 32 KB window, no preset dictionary, the check bits
// making the two bytes a multiple of 31.
inline constexpr uint8_t kZlibMethod = 0x78;
inline constexpr uint8_t kZlibFlags = 0x01;
inline constexpr std::size_t kStoredBlockMax = 65535;

}  // namespace png

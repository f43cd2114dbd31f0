// PNG files of our own making: 8-bit RGB, no interlace, every row unfiltered
// and the zlib stream in stored (uncompressed) deflate blocks, so that the
// same writer serves the Linux and the Windows demo without a library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes for 0x00RRGGBB pixels, row after row.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels);

// The file's bytes around scan lines as PNG defines them: each row its
// filter type, then its filtered red, green and blue bytes.
std::vector<uint8_t> EncodePngScanLines(int width, int height, const std::vector<uint8_t>& scanLines);

// Writes them to path; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

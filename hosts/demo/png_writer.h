#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 0x00RRGGBB pixels, row after row, as an 8-bit RGB PNG.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

// Reads the PNG files the demo writes (png_writer.h): 8-bit RGB without
// interlace, rows with any of the five filters, the zlib stream in stored
// deflate blocks. A file compressed by another tool is refused by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row
};

// The image, or false with the reason in error.
bool DecodePng(const std::vector<uint8_t>& file, PngImage& image, std::string& error);
bool ReadPng(const std::string& path, PngImage& image, std::string& error);

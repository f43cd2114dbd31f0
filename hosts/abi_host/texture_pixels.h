// Pixels of locked images as the engine reads and writes them, and the
// pixels the library's mipmap generation must give, worked out in the host.
#pragma once

#include "engine_types.h"

inline constexpr uint32 kNoColorKey = 0xFFFFFFFF;

// 1, 2, 3 or 4 bytes.
uint32 bytes_per_pixel(uint32 bitsPerPixel);
// Pixel (x, y) of a locked image, zero-extended to 32 bits.
uint32 read_pixel(const TextureDesc& locked, uint32 x, uint32 y);
void write_pixel(const TextureDesc& locked, uint32 x, uint32 y, uint32 value);

uint32 channel_shift(uint32 mask);
// The bits of all four channels of the format.
uint32 channel_bits(const TextureDesc& format);
// Each value shifted into its channel; bits beyond the channel's width are dropped.
uint32 compose(const TextureDesc& format, uint32 red, uint32 green, uint32 blue, uint32 alpha);
// Each 8-bit value scaled to its channel's width (top bits kept).
uint32 compose_bytes(const TextureDesc& format, uint32 red, uint32 green, uint32 blue, uint32 alpha);

// A host copy of an image, row after row.
struct PixelGrid {
  uint32* values;
  uint32 width;
  uint32 height;
  uint32& at(uint32 x, uint32 y) const { return values[y * width + x]; }
};

// A level as the library's box filter defines it: each pixel averages, per
// channel, its block of (top width / level width) x (top height / level
// height) top-level pixels, leaving out pixels equal to the colour key. With
// 15- or 16-bit pixels each channel's remainder carries on to the next pixel
// in row order; deeper pixels truncate. A block with nothing left gives the
// key (its low 16 bits for 16-bit pixels).
void expected_mip_level(const PixelGrid& top, const TextureDesc& format, const PixelGrid& level);

// Pixels of a DDPIXELFORMAT: their size, and conversion between a pixel and
// a colour 0xAARRGGBB (8 bits a channel) or a depth and stencil value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace soft {

bool IsPaletteIndexed(const DDPIXELFORMAT& format);  // DDPF_PALETTEINDEXED8
bool IsDepthFormat(const DDPIXELFORMAT& format);     // DDPF_ZBUFFER
bool HasAlpha(const DDPIXELFORMAT& format);          // DDPF_ALPHAPIXELS with a mask
// Bytes a 4 x 4 block takes in a block-compressed four-character-code
// format the platform lays out and decodes: 8 for DXT1; 0 for every other
// format.
DWORD CompressedBlockBytes(const DDPIXELFORMAT& format);
// Bytes one pixel takes in memory: 1 for 8 bits, 2 for 16, 3 for 24-bit
// colour and 4 for 32; depth formats of 24 bits take 4.
DWORD BytesPerPixel(const DDPIXELFORMAT& format);
// Two formats that store the same bits in the same places; four-character
// codes are the same when their codes are.
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b);

// A colour 0xAARRGGBB as a pixel of an RGB format: each channel rounded to
// the bits of its mask; the alpha is dropped when the format has none.
// Palette-indexed formats take the low 8 bits as the index.
uint32_t PackColor(const DDPIXELFORMAT& format, uint32_t argb);
// A pixel of an RGB format as 0xAARRGGBB: each channel widened to 8 bits
// (a full channel reads 0xFF); alpha 0xFF when the format has none.
// Palette-indexed formats answer the index (use the palette for colours).
uint32_t UnpackColor(const DDPIXELFORMAT& format, uint32_t pixel);

// A depth in [0, 1] and a stencil value as a pixel of a depth format, and
// back. The depth fills dwZBitMask, the stencil dwStencilBitMask.
uint32_t PackDepthStencil(const DDPIXELFORMAT& format, float depth, DWORD stencil);
float UnpackDepth(const DDPIXELFORMAT& format, uint32_t pixel);
DWORD UnpackStencil(const DDPIXELFORMAT& format, uint32_t pixel);

// A short name of a format for the trace: R5G6B5, X8R8G8B8, A4R4G4B4, P8,
// D16, D24S8 (channels from the highest bits down, X for unused bits), and
// four-character codes as their four characters (DXT1).
std::string FormatText(const DDPIXELFORMAT& format);

// A raw pixel of bytesPerPixel bytes (1 to 4), little-endian, at an address.
uint32_t ReadPixel(const BYTE* address, DWORD bytesPerPixel);
void WritePixel(BYTE* address, DWORD bytesPerPixel, uint32_t pixel);
// count pixels of one value from address on: the fills of clears and
// colour-fill blits, done a row at a time.
void FillRow(BYTE* address, DWORD bytesPerPixel, std::size_t count, uint32_t pixel);
// bytes from `from` to `to`, which do not overlap: a row of a blit.
void CopyRow(BYTE* to, const BYTE* from, std::size_t bytes);
// FillRow keeping each pixel's bits outside mask: a clear of the depth or
// the stencil alone.
void FillRowMasked(BYTE* address, DWORD bytesPerPixel, std::size_t count, uint32_t pixel, uint32_t mask);

}  // namespace soft

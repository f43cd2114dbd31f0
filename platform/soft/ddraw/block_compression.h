// Pixels of the block-compressed four-character-code format the platform
// lays out, DXT1: 4 x 4 pixels a block of 8 bytes, two 5-6-5 colours and a
// 2-bit choice per pixel among them and the colours between them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace soft {

// Decodes a level of width x height pixels, stored as rows of blocks pitch
// bytes apart, into A8R8G8B8 pixels, row after row (width x height of them).
// When the first colour of a block is not above the second, the block has
// three colours and its fourth choice is transparent black.
void DecodeDxt1(const BYTE* blocks, LONG pitch, DWORD width, DWORD height, uint32_t* argb);

}  // namespace soft

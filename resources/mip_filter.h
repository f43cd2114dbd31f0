// The box filter that computes a mipmap level from the top level of a
// texture. Both levels share the pixel format; every level is computed from
// the top level, never from the level above it.
#pragma once

#include "resources/texture_types.h"

// Writes destination.bits (destination.width x destination.height pixels,
// rows destination.pitch bytes apart) from source.bits: each destination
// pixel averages a block of (source.width / destination.width) x
// (source.height / destination.height) source pixels per channel, leaving out
// pixels equal to source.colorKey.
//  - 15 and 16 bits: channel remainders carry on to the next destination
//    pixel (in row order, across rows); a block of keyed pixels only gives
//    the key's low 16 bits.
//  - 24 and 32 bits: truncating average, no carry; a block of keyed pixels
//    gives the key.
//  - 8 bits and other depths: nothing is written.
// Nothing is written either when a size is zero, a pointer is null or the
// destination is larger than the source in either direction.
void BoxFilterMipLevel(const TextureDesc& source, const TextureDesc& destination);

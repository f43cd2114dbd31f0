// Pixel copies and fills between surfaces: what Blt and BltFast do once
// their arguments are checked. Rectangles are in the surfaces' own
// coordinates and already lie inside them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace soft {

class Surface;

// Pixels of `from` can be written into `to`: the same format, or colours
// into a colour format (palette-indexed sources through their palette).
bool CanConvert(const DDPIXELFORMAT& from, const DDPIXELFORMAT& to);

// Copies sourceRect of source into destRect of destination, stretching by
// nearest neighbour when the sizes differ and converting between formats.
// Only destination pixels inside clip are written; source pixels whose raw
// value lies within key (low to high) are left out. Source and destination
// may be the same surface: the source rows are then copied first. False,
// with nothing written, when there was no memory for that copy.
bool CopyPixels(Surface& destination, const RECT& destRect, const Surface& source, const RECT& sourceRect,
                const RECT& clip, const DDCOLORKEY* key);

// Sets every pixel of rect to a raw pixel value of the surface's format.
void FillPixels(Surface& destination, const RECT& rect, uint32_t pixel);

}  // namespace soft

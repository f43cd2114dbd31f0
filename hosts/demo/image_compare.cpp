/*
 * Compares two images pixel by pixel, either as figures or as a picture. Both functions measure a
 * pixel by its largest channel difference and count it as matching up to and including the
 * tolerance. They index the second image with positions from the first, so the caller must pass
 * images of equal size.
 */
#include "hosts/demo/image_compare.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The largest of the three channel differences of two 0x00RRGGBB pixels.
int LargestChannelDifference(uint32_t a, uint32_t b, int (&byChannel)[3]) {
  int largest = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const int shift = 16 - 8 * channel;
    // Converted to int before subtracting, since an unsigned difference would wrap when b is
    // larger.
    byChannel[channel] = std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
    largest = std::max(largest, byChannel[channel]);
  }
  return largest;
}

}  // namespace

ImageComparison CompareImages(const PngImage& first, const PngImage& second, int tolerance) {
  ImageComparison result;
  const int width = first.width, height = first.height;
  result.pixels = static_cast<int64_t>(width) * height;
  // Rounds up, so a partly filled tile at the right or bottom edge is counted too.
  result.tileColumns = (width + ImageComparison::kTileSide - 1) / ImageComparison::kTileSide;
  result.tileRows = (height + ImageComparison::kTileSide - 1) / ImageComparison::kTileSide;
  result.outsideByTile.assign(static_cast<std::size_t>(result.tileColumns) * result.tileRows, 0);
  // Starts at the far edges so that the first differing pixel pulls the bounds in.
  result.left = width, result.top = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      int byChannel[3];
      const int largest = LargestChannelDifference(first.pixels[at], second.pixels[at], byChannel);
      for (int channel = 0; channel < 3; ++channel) result.largest[channel] = std::max(result.largest[channel], byChannel[channel]);
      if (largest <= tolerance) {
        ++result.within;
        continue;
      }
      // Right and bottom are exclusive: a single differing pixel at x = 5 gives left 5 and right
      // 6.
      result.left = std::min(result.left, x), result.right = std::max(result.right, x + 1);
      result.top = std::min(result.top, y), result.bottom = std::max(result.bottom, y + 1);
      ++result.outsideByTile[static_cast<std::size_t>(y / ImageComparison::kTileSide) * result.tileColumns +
                             x / ImageComparison::kTileSide];
    }
  // Nothing differed, so the starting values are taken back and do not pass for a position.
  if (result.within == result.pixels) result.left = result.top = 0;
  // An empty image counts as fully matching, which also avoids dividing by zero.
  result.share = result.pixels > 0 ? static_cast<double>(result.within) / static_cast<double>(result.pixels) : 1.0;
  return result;
}

PngImage DifferenceImage(const PngImage& first, const PngImage& second, int tolerance) {
  PngImage difference{first.width, first.height, std::vector<uint32_t>(first.pixels.size())};
  for (std::size_t at = 0; at < first.pixels.size(); ++at) {
    int byChannel[3];
    const int largest = LargestChannelDifference(first.pixels[at], second.pixels[at], byChannel);
    if (largest > tolerance) {
      // Red runs from 128 to 255, so even a small excess is visible: a difference of 40 gives 148.
      difference.pixels[at] = static_cast<uint32_t>(std::min(255, 128 + largest / 2)) << 16;
    } else {
      const uint32_t p = first.pixels[at];
      // The mean of the channels, then a third of it: at most 85, always darker than the red
      // marks.
      const uint32_t grey = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 / 3;
      difference.pixels[at] = grey << 16 | grey << 8 | grey;
    }
  }
  return difference;
}

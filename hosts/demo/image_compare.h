// Two images of the same scene compared pixel by pixel: the share of pixels
// whose three channels all lie within a tolerance, where the others are and
// by how much they differ, and a picture of the difference.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/demo/png_reader.h"

struct ImageComparison {
  int64_t pixels = 0;
  int64_t within = 0;            // pixels with every channel within the tolerance
  double share = 0;              // within / pixels
  int largest[3] = {0, 0, 0};    // largest difference of red, green, blue over all pixels
  // The smallest rectangle holding every pixel outside the tolerance
  // (right and bottom exclusive); empty when there is none.
  int left = 0, top = 0, right = 0, bottom = 0;
  // Pixels outside the tolerance per tile of kTileSide x kTileSide, row after row.
  static constexpr int kTileSide = 64;
  int tileColumns = 0, tileRows = 0;
  std::vector<int64_t> outsideByTile;
};

// Both images must have the same size.
ImageComparison CompareImages(const PngImage& first, const PngImage& second, int tolerance);

// The first image dimmed to grey where the two agree within the tolerance,
// and red (the brighter the larger the difference) where they do not.
PngImage DifferenceImage(const PngImage& first, const PngImage& second, int tolerance);

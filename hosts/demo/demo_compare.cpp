// Compares two pictures of the demo scene, such as the software platform's
// and Wine's: prints the share of pixels within a tolerance per channel and
// where the others lie, and writes a difference image when the share falls
// short of what is required.
//
//   demo_compare FIRST.png SECOND.png [--tolerance N] [--required PERCENT] [--difference OUT.png]
//
// Exits 0 when the share is reached, 1 when it is not or the sizes differ,
// 2 when a file cannot be read or the command line is wrong.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "hosts/demo/image_compare.h"
#include "hosts/demo/png_reader.h"
#include "hosts/demo/png_writer.h"

namespace {

// Judges whether two pictures are close enough and explains the result in text. Parse fills the
// options, both files are read, and their sizes must agree before CompareImages counts the pixels
// within the tolerance. The resulting record feeds the summary, the list of worst tiles and the
// exit code. The tolerance is reused for the difference image, so that picture marks pixels by the
// same limit as the count.
constexpr int kShownTiles = 8;

struct CompareOptions {
  std::string first, second, difference;
  int tolerance = 16;
  double requiredPercent = 99.0;
};

// Succeeds only if the whole text is a number: "16px" stops at "p" and is refused, as is an empty
// text.
bool ParseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// Options and file names may come in any order, and a repeated option overwrites the earlier
// value. On false the options may be partly filled and must not be used.
bool Parse(const std::vector<std::string>& arguments, CompareOptions& options) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--tolerance" || name == "--required" || name == "--difference") {
      if (i + 1 >= arguments.size()) return false;
      const std::string& value = arguments[++i];
      double number = 0;
      if (name == "--difference") {
        options.difference = value;
      } else if (!ParseNumber(value, number) || number < 0) {
        return false;
      } else if (name == "--tolerance") {
        // The fraction is dropped, so 16.9 becomes 16.
        options.tolerance = static_cast<int>(number);
      } else {
        options.requiredPercent = number;
      }
    } else {
      // An unknown option also lands here. Beside two pictures it makes three names, and the count
      // below rejects the line.
      files.push_back(name);
    }
  }
  if (files.size() != 2) return false;
  options.first = files[0];
  options.second = files[1];
  return true;
}

// Expects at least one pixel outside the tolerance, since otherwise there are no bounds to print.
// The right and bottom bounds are exclusive, hence the 1 taken off for display.
void PrintWhereTheyDiffer(const ImageComparison& c) {
  std::printf("outside the tolerance: x %d to %d, y %d to %d\n", c.left, c.right - 1, c.top, c.bottom - 1);
  std::vector<std::size_t> tiles(c.outsideByTile.size());
  // Tile indices are sorted instead of the counts, because the position of a tile is worked out
  // from its index.
  std::iota(tiles.begin(), tiles.end(), 0);
  // Worst tiles come first; the stable sort leaves equal counts in row order, so the output is
  // repeatable.
  std::stable_sort(tiles.begin(), tiles.end(),
                   [&](std::size_t a, std::size_t b) { return c.outsideByTile[a] > c.outsideByTile[b]; });
  const int side = ImageComparison::kTileSide;
  // Counts are descending, so the first zero ends the list, and kShownTiles caps it.
  for (std::size_t i = 0; i < tiles.size() && i < kShownTiles && c.outsideByTile[tiles[i]] > 0; ++i) {
    // Tiles are numbered row by row: with 10 columns, tile 23 is column 3, row 2.
    const int column = static_cast<int>(tiles[i] % c.tileColumns), row = static_cast<int>(tiles[i] / c.tileColumns);
    std::printf("  tile x %d to %d, y %d to %d: %lld pixels outside\n", column * side, column * side + side - 1,
                row * side, row * side + side - 1, static_cast<long long>(c.outsideByTile[tiles[i]]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  CompareOptions options;
  if (!Parse(std::vector<std::string>(argv + 1, argv + argc), options)) {
    std::fprintf(stderr,
                 "usage: demo_compare FIRST.png SECOND.png [--tolerance N] [--required PERCENT] [--difference OUT.png]\n");
    return 2;
  }
  PngImage first, second;
  std::string error;
  // The second file is not read if the first fails, so error describes the one that stopped the
  // run.
  if (!ReadPng(options.first, first, error) || !ReadPng(options.second, second, error)) {
    std::fprintf(stderr, "demo_compare: %s\n", error.c_str());
    return 2;
  }
  if (first.width != second.width || first.height != second.height) {
    std::printf("the images differ in size: %dx%d (%s) and %dx%d (%s)\n", first.width, first.height,
                options.first.c_str(), second.width, second.height, options.second.c_str());
    return 1;
  }
  const ImageComparison c = CompareImages(first, second, options.tolerance);
  // The share is a fraction: 0.987 becomes 98.7 and misses the default 99.0, while exactly 99.0
  // passes.
  const bool reached = 100.0 * c.share >= options.requiredPercent;
  std::printf("%dx%d: %.3f%% of %lld pixels within +-%d per channel (%lld outside; %.2f%% required): %s\n",
              first.width, first.height, 100.0 * c.share, static_cast<long long>(c.pixels), options.tolerance,
              static_cast<long long>(c.pixels - c.within), options.requiredPercent, reached ? "reached" : "SHORT");
  std::printf("largest difference per channel: red %d, green %d, blue %d\n", c.largest[0], c.largest[1], c.largest[2]);
  // Printed even when the required share is reached, as long as one pixel lies outside.
  if (c.within < c.pixels) PrintWhereTheyDiffer(c);
  if (!reached && !options.difference.empty()) {
    const PngImage difference = DifferenceImage(first, second, options.tolerance);
    // Failing to write this picture is reported but leaves the exit code to the comparison alone.
    if (WritePng(options.difference, difference.width, difference.height, difference.pixels))
      std::printf("difference image (red: outside the tolerance): %s\n", options.difference.c_str());
    else
      std::printf("cannot write the difference image %s\n", options.difference.c_str());
  }
  return reached ? 0 : 1;
}

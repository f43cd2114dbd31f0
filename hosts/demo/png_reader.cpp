/*
 * Turns the bytes of a PNG file into pixels in three passes: the chunk walk checks each CRC and
 * joins the IDAT data, the zlib stream is unpacked from its stored blocks, and the filter of each
 * row is undone against the row above. A check that fails puts its reason into error and returns
 * false; the image may be partly filled by then, so callers must look at the result first. ReadPng
 * loads the file, hands it to DecodePng and puts the path before the reason.
 */
#include "hosts/demo/png_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hosts/demo/png_checksums.h"
#include "hosts/demo/png_format.h"

namespace {

// At this limit the unpacked rows take 16384 * (1 + 3 * 16384), about 805 million bytes, so the
// size sums below still fit a 32-bit size_t.
constexpr int kMaxSide = 1 << 14;

uint32_t BigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Returns false so that a check can store its reason and leave in one return statement.
bool Fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// The bytes the stored deflate blocks of a zlib stream hold, checked
// against the stream's Adler-32.
bool InflateStored(const std::vector<uint8_t>& stream, std::vector<uint8_t>& raw, std::string& error) {
  if (stream.size() < 2 + 4) return Fail(error, "the image data is too short for a zlib stream");
  const uint8_t method = stream[0], flags = stream[1];
  // The low four bits of method must be 8 for deflate, both bytes read as one number must divide
  // by 31 (0x7801 is 30721, 31 * 991), and bit 5 of flags would announce a preset dictionary.
  if ((method & 0x0F) != 8 || (method << 8 | flags) % 31 != 0 || (flags & 0x20) != 0)
    return Fail(error, "the image data is not a zlib deflate stream");
  std::size_t at = 2;
  bool last = false;
  while (!last) {
    if (at + 5 > stream.size()) return Fail(error, "the deflate stream ends inside a block header");
    const uint8_t header = stream[at];
    last = (header & 1) != 0;
    // A stored block ends on a byte boundary, so the next header starts a byte of its own: bit 0
    // marks the last block, bits 1 and 2 give the type, 0 for stored.
    if ((header >> 1 & 3) != 0)
      return Fail(error, "the deflate stream has compressed blocks; only stored blocks, as the demo writes them, are read");
    const unsigned length = stream[at + 1] | stream[at + 2] << 8;
    const unsigned complement = stream[at + 3] | stream[at + 4] << 8;
    // The length comes twice, the second time inverted: 5 is stored as 05 00 FA FF, low byte
    // first.
    if ((length ^ 0xFFFFu) != complement) return Fail(error, "a stored deflate block's length fails its check");
    at += 5;
    if (at + length > stream.size()) return Fail(error, "a stored deflate block runs past the image data");
    raw.insert(raw.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
               stream.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  if (at + 4 > stream.size()) return Fail(error, "the zlib stream has no Adler-32");
  Adler32 adler;
  adler.Add(raw.data(), raw.size());
  // Unlike the block lengths, this checksum is stored high byte first.
  if (adler.Value() != BigEndian(&stream[at])) return Fail(error, "the zlib stream's Adler-32 does not match its data");
  return true;
}

uint8_t Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
  // Ties go to left, then up, and the encoder must break them alike. Left 10, up 20 and upLeft 15
  // give the estimate 15, so upLeft wins.
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes each row's filter in place; previous is the row above (zeros first).
bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* previous, std::size_t size, std::string& error) {
  constexpr std::size_t kBytesPerPixel = 3;
  for (std::size_t i = 0; i < size; ++i) {
    // Going from left to right, row[i - 3] already holds the finished byte of the same channel;
    // the first pixel takes 0.
    const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
    const int up = previous[i];
    const int upLeft = i >= kBytesPerPixel ? previous[i - kBytesPerPixel] : 0;
    switch (type) {
      case 0: break;
      case 1: row[i] = static_cast<uint8_t>(row[i] + left); break;
      case 2: row[i] = static_cast<uint8_t>(row[i] + up); break;
      // The sum is an int and does not wrap before it is halved: 200 and 100 give 150.
      case 3: row[i] = static_cast<uint8_t>(row[i] + (left + up) / 2); break;
      case 4: row[i] = static_cast<uint8_t>(row[i] + Paeth(left, up, upLeft)); break;
      default: return Fail(error, "a row has the unknown filter type " + std::to_string(type));
    }
  }
  return true;
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& file, PngImage& image, std::string& error) {
  const std::size_t signatureSize = sizeof png::kSignature;
  if (file.size() < signatureSize || std::memcmp(file.data(), png::kSignature, signatureSize) != 0)
    return Fail(error, "not a PNG file");
  std::size_t at = signatureSize;
  bool haveHeader = false, ended = false;
  std::vector<uint8_t> stream;
  while (!ended) {
    // Twelve bytes are the length, type and CRC of an empty chunk; having them keeps the
    // subtraction in the next check from going below zero.
    if (at + 12 > file.size()) return Fail(error, "the file ends before its IEND chunk");
    const uint32_t length = BigEndian(&file[at]);
    if (length > file.size() - at - 12) return Fail(error, "a chunk runs past the end of the file");
    const uint8_t* type = &file[at + 4];
    const uint8_t* data = type + 4;
    Crc32 crc;
    // The CRC covers the type and the data, but not the length before them.
    crc.Add(type, 4 + length);
    if (crc.Value() != BigEndian(data + length))
      return Fail(error, "the CRC of chunk " + std::string(reinterpret_cast<const char*>(type), 4) + " does not match");
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      if (length != 13) return Fail(error, "the IHDR chunk is not 13 bytes");
      image.width = static_cast<int>(BigEndian(data));
      image.height = static_cast<int>(BigEndian(data + 4));
      // A stored size of 0x80000000 or more turns negative in the cast and is refused together
      // with zero.
      if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide)
        return Fail(error, "the image size is out of range");
      if (data[8] != png::kBitDepth || data[9] != png::kColourTypeRgb || data[10] != 0 || data[11] != 0 || data[12] != 0)
        return Fail(error, "not an 8-bit RGB image without interlace");
      haveHeader = true;
    } else if (name == "IDAT") {
      stream.insert(stream.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    } else if ((type[0] & 0x20) == 0) {
      // Bit 5 clear means an upper-case first letter, a chunk the reader must understand: PLTE is
      // refused, while tEXt is passed over once its CRC matches.
      return Fail(error, "the critical chunk " + name + " is not read");
    }
    at += 12 + length;
  }
  if (!haveHeader) return Fail(error, "the file has no IHDR chunk");

  std::vector<uint8_t> raw;
  if (!InflateStored(stream, raw, error)) return false;
  const std::size_t rowSize = 3 * static_cast<std::size_t>(image.width);
  // The size must match exactly, 2 * (1 + 6) = 14 bytes for a 2x2 image, because the loop below
  // addresses the rows without further checks.
  if (raw.size() != static_cast<std::size_t>(image.height) * (1 + rowSize))
    return Fail(error, "the image data does not hold the rows of a " + std::to_string(image.width) + "x" +
                           std::to_string(image.height) + " image");
  const std::vector<uint8_t> zeros(rowSize, 0);
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* line = &raw[static_cast<std::size_t>(y) * (1 + rowSize)];
    // One row back from line, less the filter byte: the pixel bytes of the row above, already
    // unfiltered.
    const uint8_t* previous = y == 0 ? zeros.data() : line - rowSize;
    if (!Unfilter(line[0], line + 1, previous, rowSize, error)) return false;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* rgb = line + 1 + 3 * x;
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
  }
  return true;
}

bool ReadPng(const std::string& path, PngImage& image, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return Fail(error, "cannot open " + path);
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(file.get())) return Fail(error, "cannot read " + path);
  if (!DecodePng(bytes, image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

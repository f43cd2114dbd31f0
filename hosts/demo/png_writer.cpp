/*
 * Builds a PNG file in memory: pixels become scan lines, these a zlib stream, and that the single
 * IDAT chunk between IHDR and IEND. WritePng checks the size against the pixel count before it
 * encodes and saves; the two encoders take the size as given, so their callers must pass matching
 * data.
 */
#include "hosts/demo/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "hosts/demo/png_checksums.h"
#include "hosts/demo/png_format.h"

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The array reference accepts only a four-letter literal; its closing zero is not written.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  // An index, not a pointer, because the inserts may move the buffer.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Crc32 crc;
  crc.Add(out.data() + typeAt, out.size() - typeAt);
  PutBigEndian(out, crc.Value());
}

// Each row: the filter type "none", then red, green and blue of each pixel.
std::vector<uint8_t> ScanLines(int width, int height, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> lines;
  lines.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    lines.push_back(png::kFilterNone);
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
      for (int shift : {16, 8, 0}) lines.push_back(static_cast<uint8_t>(pixel >> shift));
    }
  }
  return lines;
}

// A zlib stream of stored deflate blocks holding raw, and its Adler-32.
std::vector<uint8_t> StoredZlibStream(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> stream{png::kZlibMethod, png::kZlibFlags};
  std::size_t at = 0;
  // The body runs once even for empty input, since the stream needs a block marked as last.
  do {
    // 70000 bytes give a block of 65535 and a last one of 4465.
    const std::size_t length = std::min(raw.size() - at, png::kStoredBlockMax);
    const bool last = at + length == raw.size();
    stream.push_back(last ? 1 : 0);  // BFINAL, and BTYPE 00: stored
    const auto size = static_cast<uint16_t>(length);
    // The length and its complement go out low byte first; the cast cuts the int that ~ yields
    // back to 16 bits.
    for (uint16_t value : {size, static_cast<uint16_t>(~size)}) {
      stream.push_back(static_cast<uint8_t>(value));
      stream.push_back(static_cast<uint8_t>(value >> 8));
    }
    stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                  raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  Adler32 adler;
  adler.Add(raw.data(), raw.size());
  PutBigEndian(stream, adler.Value());
  return stream;
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels) {
  return EncodePngScanLines(width, height, ScanLines(width, height, pixels));
}

std::vector<uint8_t> EncodePngScanLines(int width, int height, const std::vector<uint8_t>& scanLines) {
  std::vector<uint8_t> file(std::begin(png::kSignature), std::end(png::kSignature));
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {png::kBitDepth, png::kColourTypeRgb, 0, 0, 0});  // deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", StoredZlibStream(scanLines));
  PutChunk(file, "IEND", {});
  return file;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  // The product is taken in size_t, so a large size does not overflow int before the comparison.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return false;
  const std::vector<uint8_t> bytes = EncodePng(width, height, pixels);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // fclose writes out what is still buffered, so its result counts too. It stands first so that
  // the file is closed even after a short write, and release keeps the deleter from closing it
  // again.
  return std::fclose(file.release()) == 0 && written;
}

#include "platform/soft/ddraw/pixel_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace soft {
namespace {

// A channel of `bits` bits read from a pixel through its mask, widened to
// 8 bits by repeating its high bits, so that a full channel reads 0xFF.
uint32_t Widen(uint32_t pixel, uint32_t mask) {
  // An empty mask would make countr_zero return 32, a shift too wide for the type.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  uint32_t value = (pixel & mask) >> shift;
  // Wider channels lose their low bits: a 10-bit 1023 becomes 255.
  if (bits >= 8) return value >> (bits - 8);
  // A 5-bit 16 (10000) is repeated to 1000010000, ten bits, and the final shift by 2 leaves
  // 10000100, or 132.
  uint32_t widened = 0;
  for (int filled = 0; filled < 8; filled += bits) widened = (widened << bits) | value;
  // The loop may overshoot 8 bits; keep the top 8 of what it built.
  const int built = ((8 + bits - 1) / bits) * bits;
  return widened >> (built - 8);
}

// An 8-bit channel rounded to the bits of a mask and put in place.
uint32_t Narrow(uint32_t channel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // Done in 64 bits because a 32-bit channel would overflow both the shift here and the product
  // below.
  const uint64_t maximum = bits >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << bits) - 1;
  // Adding 127 before the division rounds to nearest: 128 in 5 bits is (3968 + 127) / 255 = 16,
  // where truncation would give 15.
  const uint64_t value = (uint64_t{channel} * maximum + 127) / 255;
  return static_cast<uint32_t>(value << shift) & mask;
}

uint32_t MaxOf(uint32_t mask) { return mask == 0 ? 0 : mask >> std::countr_zero(mask); }

// A pixel whose bytes are all the same fills as memset.
bool AllBytesEqual(uint32_t pixel, DWORD bytesPerPixel) {
  for (DWORD i = 1; i < bytesPerPixel; ++i)
    if (static_cast<BYTE>(pixel >> (8 * i)) != static_cast<BYTE>(pixel)) return false;
  return true;
}

// A fill writes blocks of this many bytes of whole 2- or 4-byte pixels.
constexpr std::size_t kFillBlockBytes = 64;

// memcpy of a long row (the C library's string-move path) runs several times
// slower when the destination lies less than kSlowCopyDistance bytes above the
// source modulo a page; such rows go in blocks of kCopyBlockBytes instead,
// which the compiler turns into plain vector moves.
constexpr uintptr_t kPageBytes = 4096;
constexpr uintptr_t kSlowCopyDistance = 64;
constexpr std::size_t kCopyBlockBytes = 64;

}  // namespace

bool IsPaletteIndexed(const DDPIXELFORMAT& format) { return (format.dwFlags & DDPF_PALETTEINDEXED8) != 0; }

bool IsDepthFormat(const DDPIXELFORMAT& format) { return (format.dwFlags & DDPF_ZBUFFER) != 0; }

bool HasAlpha(const DDPIXELFORMAT& format) {
  // Both are needed, as the mask field may hold a value that the flags do not declare valid.
  return (format.dwFlags & DDPF_ALPHAPIXELS) != 0 && format.dwRGBAlphaBitMask != 0;
}

// Bytes in one 4x4 block of DXT1. Other FourCC codes also give 0, so 0 does not prove a format
// uncompressed.
DWORD CompressedBlockBytes(const DDPIXELFORMAT& format) {
  const bool dxt1 = (format.dwFlags & DDPF_FOURCC) != 0 && format.dwFourCC == MAKEFOURCC('D', 'X', 'T', '1');
  return dxt1 ? 8 : 0;
}

DWORD BytesPerPixel(const DDPIXELFORMAT& format) {
  const DWORD bits = format.dwRGBBitCount;  // shares its place with dwZBufferBitDepth
  // 24-bit depth occupies a 32-bit cell, while 24-bit colour stays at 3 bytes.
  if (IsDepthFormat(format) && bits == 24) return 4;
  // Rounds up, so 15 bits take 2 bytes; the minimum of 1 covers a bit count of 0.
  return std::max<DWORD>(1, (bits + 7) / 8);
}

bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
  // A FourCC format is matched by code alone, and one never equals a format without a code.
  if ((a.dwFlags & DDPF_FOURCC) || (b.dwFlags & DDPF_FOURCC))
    return (a.dwFlags & b.dwFlags & DDPF_FOURCC) != 0 && a.dwFourCC == b.dwFourCC;
  if (IsPaletteIndexed(a) != IsPaletteIndexed(b) || IsDepthFormat(a) != IsDepthFormat(b)) return false;
  if (a.dwRGBBitCount != b.dwRGBBitCount) return false;
  if (IsPaletteIndexed(a)) return true;
  const DWORD alphaA = HasAlpha(a) ? a.dwRGBAlphaBitMask : 0;
  const DWORD alphaB = HasAlpha(b) ? b.dwRGBAlphaBitMask : 0;
  // For depth formats these fields share storage with the stencil depth, depth mask and stencil
  // mask, so the same comparison covers them.
  return a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask &&
         alphaA == alphaB;
}

uint32_t PackColor(const DDPIXELFORMAT& format, uint32_t argb) {
  // The low byte is taken as a palette index; no colour matching is done.
  if (IsPaletteIndexed(format)) return argb & 0xFF;
  uint32_t pixel = Narrow((argb >> 16) & 0xFF, format.dwRBitMask) |
                   Narrow((argb >> 8) & 0xFF, format.dwGBitMask) | Narrow(argb & 0xFF, format.dwBBitMask);
  if (HasAlpha(format)) pixel |= Narrow(argb >> 24, format.dwRGBAlphaBitMask);
  return pixel;
}

uint32_t UnpackColor(const DDPIXELFORMAT& format, uint32_t pixel) {
  if (IsPaletteIndexed(format)) return pixel & 0xFF;
  // Formats without alpha read as opaque.
  const uint32_t alpha = HasAlpha(format) ? Widen(pixel, format.dwRGBAlphaBitMask) : 0xFF;
  return alpha << 24 | Widen(pixel, format.dwRBitMask) << 16 | Widen(pixel, format.dwGBitMask) << 8 |
         Widen(pixel, format.dwBBitMask);
}

uint32_t PackDepthStencil(const DDPIXELFORMAT& format, float depth, DWORD stencil) {
  const uint32_t depthMask = format.dwZBitMask;
  const uint32_t depthMax = MaxOf(depthMask);
  const double clamped = std::clamp(static_cast<double>(depth), 0.0, 1.0);
  // Worked in double because float cannot hold every 32-bit depth step. A depth of 0.5 in 16 bits
  // is 32767.5, which rounds to 32768.
  const auto depthValue = static_cast<uint32_t>(std::llround(clamped * depthMax));
  uint32_t pixel = depthMask == 0 ? 0 : (depthValue << std::countr_zero(depthMask)) & depthMask;
  const uint32_t stencilMask = format.dwStencilBitMask;
  // Stencil bits beyond the mask are dropped, not clamped: 0x1FF in 8 bits stores 0xFF.
  if (stencilMask != 0) pixel |= (stencil << std::countr_zero(stencilMask)) & stencilMask;
  return pixel;
}

float UnpackDepth(const DDPIXELFORMAT& format, uint32_t pixel) {
  const uint32_t depthMask = format.dwZBitMask;
  if (depthMask == 0) return 0.0f;
  const uint32_t value = (pixel & depthMask) >> std::countr_zero(depthMask);
  // Dividing by the largest value makes an all-ones depth exactly 1.
  return static_cast<float>(static_cast<double>(value) / MaxOf(depthMask));
}

DWORD UnpackStencil(const DDPIXELFORMAT& format, uint32_t pixel) {
  const uint32_t stencilMask = format.dwStencilBitMask;
  if (stencilMask == 0) return 0;
  return (pixel & stencilMask) >> std::countr_zero(stencilMask);
}

std::string FormatText(const DDPIXELFORMAT& format) {
  if (format.dwFlags & DDPF_FOURCC) {
    std::string code;
    for (int i = 0; i < 4; ++i) {
      // The first letter of a FourCC is in the lowest byte.
      const char letter = static_cast<char>(format.dwFourCC >> (8 * i));
      code += letter >= ' ' && letter <= '~' ? letter : '?';
    }
    return code;
  }
  if (IsPaletteIndexed(format)) return "P8";
  if (IsDepthFormat(format)) {
    std::string text = "D" + std::to_string(std::popcount(format.dwZBitMask));
    if (format.dwStencilBitDepth != 0) text += "S" + std::to_string(format.dwStencilBitDepth);
    return text;
  }
  if ((format.dwFlags & DDPF_RGB) == 0) return "flags=" + std::to_string(format.dwFlags);
  std::vector<std::pair<uint32_t, char>> channels;
  if (HasAlpha(format)) channels.emplace_back(format.dwRGBAlphaBitMask, 'A');
  channels.emplace_back(format.dwRBitMask, 'R');
  channels.emplace_back(format.dwGBitMask, 'G');
  channels.emplace_back(format.dwBBitMask, 'B');
  // Empty masks must go before the walk below, where they would reset top to 32.
  std::erase_if(channels, [](const auto& channel) { return channel.first == 0; });
  std::sort(channels.begin(), channels.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string text;
  int top = static_cast<int>(format.dwRGBBitCount);
  // Walks from the highest bit down and names gaps X. With 32 bits and red at 0xFF0000, high is
  // 24, so the text starts X8R8 and ends as X8R8G8B8.
  for (const auto& [mask, letter] : channels) {
    const int high = 32 - std::countl_zero(mask);
    if (high < top) text += "X" + std::to_string(top - high);
    text += letter + std::to_string(std::popcount(mask));
    top = std::countr_zero(mask);
  }
  if (top > 0) text += "X" + std::to_string(top);
  return text;
}

uint32_t ReadPixel(const BYTE* address, DWORD bytesPerPixel) {
  uint32_t pixel = 0;
  // Builds the value lowest byte first, so the address needs no alignment; bytes past the fourth
  // are ignored.
  for (DWORD i = 0; i < bytesPerPixel && i < 4; ++i) pixel |= uint32_t{address[i]} << (8 * i);
  return pixel;
}

void WritePixel(BYTE* address, DWORD bytesPerPixel, uint32_t pixel) {
  for (DWORD i = 0; i < bytesPerPixel && i < 4; ++i) address[i] = static_cast<BYTE>(pixel >> (8 * i));
}

void FillRow(BYTE* address, DWORD bytesPerPixel, std::size_t count, uint32_t pixel) {
  if (count == 0) return;
  if (bytesPerPixel == 1 || ((bytesPerPixel == 2 || bytesPerPixel == 4) && AllBytesEqual(pixel, bytesPerPixel))) {
    std::memset(address, static_cast<BYTE>(pixel), count * bytesPerPixel);
    return;
  }
  if (bytesPerPixel == 4 || bytesPerPixel == 2) {
    // Blocks of a pattern of whole pixels: the row needs no alignment and
    // each block is a few vector stores.
    BYTE one[4];
    WritePixel(one, bytesPerPixel, pixel);
    BYTE pattern[kFillBlockBytes];
    if (bytesPerPixel == 4)
      for (std::size_t i = 0; i < kFillBlockBytes; i += 4) std::memcpy(pattern + i, one, 4);
    else
      for (std::size_t i = 0; i < kFillBlockBytes; i += 2) std::memcpy(pattern + i, one, 2);
    const std::size_t bytes = count * bytesPerPixel;
    std::size_t done = 0;
    for (; done + kFillBlockBytes <= bytes; done += kFillBlockBytes)
      std::memcpy(address + done, pattern, kFillBlockBytes);
    std::memcpy(address + done, pattern, bytes - done);
    return;
  }
  for (std::size_t i = 0; i < count; ++i, address += bytesPerPixel) WritePixel(address, bytesPerPixel, pixel);
}

void CopyRow(BYTE* to, const BYTE* from, std::size_t bytes) {
  const auto distance = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) % kPageBytes;
  if (distance == 0 || distance >= kSlowCopyDistance) {
    std::memcpy(to, from, bytes);
    return;
  }
  std::size_t done = 0;
  for (; done + kCopyBlockBytes <= bytes; done += kCopyBlockBytes) {
    BYTE block[kCopyBlockBytes];
    std::memcpy(block, from + done, kCopyBlockBytes);
    std::memcpy(to + done, block, kCopyBlockBytes);
  }
  std::memcpy(to + done, from + done, bytes - done);
}

void FillRowMasked(BYTE* address, DWORD bytesPerPixel, std::size_t count, uint32_t pixel, uint32_t mask) {
  const uint32_t written = pixel & mask;
  if (bytesPerPixel == 4) {
    for (std::size_t i = 0; i < count; ++i, address += 4) {
      uint32_t value;
      std::memcpy(&value, address, 4);
      value = (value & ~mask) | written;
      std::memcpy(address, &value, 4);
    }
    return;
  }
  if (bytesPerPixel == 2) {
    const auto kept = static_cast<uint16_t>(~mask);
    const auto put = static_cast<uint16_t>(written);
    for (std::size_t i = 0; i < count; ++i, address += 2) {
      uint16_t value;
      std::memcpy(&value, address, 2);
      value = static_cast<uint16_t>((value & kept) | put);
      std::memcpy(address, &value, 2);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i, address += bytesPerPixel)
    WritePixel(address, bytesPerPixel, (ReadPixel(address, bytesPerPixel) & ~mask) | written);
}

}  // namespace soft

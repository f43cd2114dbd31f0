// Generating every level below the top of a 1024x1024 texture (512x512 down
// to 1x1, each from the top level), beside the memory-bandwidth floor of the
// same work: reading the whole top level once per generated level, copied
// with memcpy into scratch. Both report the bytes of the top level read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "resources/mip_filter.h"

namespace {

constexpr uint32_t kTopSize = 1024;
constexpr int kGeneratedLevels = 10;

struct Format {
  uint32_t bitsPerPixel;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t pixelBits;  // bits a random pixel may set
};

constexpr Format kR5G6B5{16, 0xF800, 0x07E0, 0x001F, 0xFFFF};
constexpr Format kX8R8G8B8{32, 0xFF0000, 0xFF00, 0xFF, 0x00FFFFFF};

struct MipChain {
  explicit MipChain(const Format& format) : bytesPerPixel(format.bitsPerPixel / 8) {
    std::mt19937 random(7);
    top.resize(size_t{kTopSize} * kTopSize * bytesPerPixel);
    for (size_t i = 0; i < top.size(); i += bytesPerPixel) {
      const uint32_t pixel = random() & format.pixelBits;
      std::memcpy(&top[i], &pixel, bytesPerPixel);
    }
    topDesc = {kTopSize, kTopSize, format.bitsPerPixel, format.redMask, format.greenMask, format.blueMask, 0,
               0xFFFFFFFF, static_cast<int32_t>(kTopSize * bytesPerPixel), top.data(), nullptr};
    for (uint32_t size = kTopSize / 2; size >= 1; size /= 2) {
      levels.emplace_back(size_t{size} * size * bytesPerPixel);
      TextureDesc desc = topDesc;
      desc.width = desc.height = size;
      desc.pitch = static_cast<int32_t>(size * bytesPerPixel);
      desc.bits = levels.back().data();
      levelDescs.push_back(desc);
    }
  }

  uint32_t bytesPerPixel;
  std::vector<uint8_t> top;
  TextureDesc topDesc;
  std::vector<std::vector<uint8_t>> levels;
  std::vector<TextureDesc> levelDescs;
};

void BM_MipChainFilter(benchmark::State& state, Format format) {
  MipChain chain(format);
  for (auto _ : state) {
    for (const TextureDesc& level : chain.levelDescs) BoxFilterMipLevel(chain.topDesc, level);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kGeneratedLevels * static_cast<int64_t>(chain.top.size()));
}

void BM_MipChainMemcpyFloor(benchmark::State& state, Format format) {
  MipChain chain(format);
  std::vector<uint8_t> scratch(chain.top.size());
  for (auto _ : state) {
    for (int level = 0; level < kGeneratedLevels; ++level) {
      std::memcpy(scratch.data(), chain.top.data(), chain.top.size());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * kGeneratedLevels * static_cast<int64_t>(chain.top.size()));
}

BENCHMARK_CAPTURE(BM_MipChainFilter, R5G6B5, kR5G6B5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MipChainMemcpyFloor, R5G6B5, kR5G6B5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MipChainFilter, X8R8G8B8, kX8R8G8B8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MipChainMemcpyFloor, X8R8G8B8, kX8R8G8B8)->Unit(benchmark::kMicrosecond);

}  // namespace

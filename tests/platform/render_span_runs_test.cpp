// The depth and target stages load and store a span run by run, a long
// run a few pixels at a time. The same pixels grouped as one run, as
// several, or as runs of one pixel each (a pixel at a time, each at its own
// address) leave the same buffers, the same live flags and read the same
// colours, with every pixel live or only some.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/soft/control.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/render/depth_stencil.h"
#include "platform/soft/render/target.h"

namespace {

using soft::render::kSpanMax;
using soft::render::Span;

struct Run {
  int x0, y, length;
};

// A fixed sequence of numbers from a seed.
class Sequence {
 public:
  explicit Sequence(uint32_t seed) : seed_(seed) {}
  uint32_t Bits() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_;
  }
  float Between(float low, float high) { return low + (high - low) * static_cast<float>(Bits() >> 8) / (1 << 24); }

 private:
  uint32_t seed_;
};

// What each pixel of a span carries into the stages, in the span's order.
struct PixelData {
  std::vector<float> z;
  std::vector<float> color[4];
  std::vector<uint32_t> live;
};

PixelData MakePixels(int count, bool everyLive, uint32_t seed) {
  Sequence next(seed);
  PixelData d;
  for (int i = 0; i < count; ++i) {
    // Some depths outside [0, 1] and one not a number, as a clipped primitive may give.
    d.z.push_back(i == 5 ? std::numeric_limits<float>::quiet_NaN() : next.Between(-0.1f, 1.1f));
    for (auto& channel : d.color) channel.push_back(next.Between(-0.2f, 1.2f));
    d.live.push_back(everyLive || next.Bits() % 5 != 0 ? 1u : 0u);
  }
  return d;
}

int CountOf(const std::vector<Run>& runs) {
  int count = 0;
  for (const Run& r : runs) count += r.length;
  return count;
}

// A span of these runs, as the rasterizer gathers them, with the pixels' data.
std::unique_ptr<Span> MakeSpan(const std::vector<Run>& runs, const PixelData& data) {
  auto span = std::make_unique<Span>();
  for (const Run& r : runs) {
    span->runStart[span->runs++] = static_cast<uint8_t>(span->count);
    for (int i = 0; i < r.length; ++i) {
      span->x[span->count] = r.x0 + i;
      span->y[span->count] = r.y;
      ++span->count;
    }
  }
  span->runStart[span->runs] = static_cast<uint8_t>(span->count);
  for (int i = 0; i < span->count; ++i) {
    span->z[i] = data.z[i];
    for (int c = 0; c < 4; ++c) span->color[c][i] = data.color[c][i];
    span->live[i] = data.live[i];
  }
  return span;
}

// The same pixels, each a run of its own.
std::vector<Run> OnePixelEach(const std::vector<Run>& runs) {
  std::vector<Run> singles;
  for (const Run& r : runs)
    for (int i = 0; i < r.length; ++i) singles.push_back({r.x0 + i, r.y, 1});
  return singles;
}

struct Grouping {
  const char* name;
  std::vector<Run> runs;
};

// Groupings of one set of pixels: a row of 61, and rows of a small triangle.
struct PixelSet {
  const char* name;
  std::vector<Grouping> groupings;
};

std::vector<PixelSet> PixelSets() {
  const std::vector<Run> row = {{7, 3, 61}};
  const std::vector<Run> triangle = {{20, 0, 9}, {18, 1, 14}, {17, 2, 1}, {15, 3, 20}, {30, 5, 13}};
  return {
      {"one row",
       {{"one run", row}, {"pieces", {{7, 3, 3}, {10, 3, 17}, {27, 3, 1}, {28, 3, 40}}}, {"pixels", OnePixelEach(row)}}},
      {"rows", {{"runs", triangle}, {"pixels", OnePixelEach(triangle)}}},
  };
}

constexpr int kWidth = 80, kHeight = 8;

// A buffer of kWidth x kHeight pixels of `bytes`, rows padded, with hashed contents.
struct Memory {
  Memory(int bytes, uint32_t seed) : bytes(bytes), pitch(kWidth * bytes + 12), data(static_cast<std::size_t>(pitch) * kHeight) {
    Sequence next(seed);
    for (BYTE& b : data) b = static_cast<BYTE>(next.Bits() >> 24);
  }
  soft::render::PixelView View() {
    soft::render::PixelView view;
    view.memory = data.data();
    view.pitch = pitch;
    view.width = kWidth;
    view.height = kHeight;
    return view;
  }
  int bytes;
  LONG pitch;
  std::vector<BYTE> data;
};

struct DepthCase {
  const char* name;
  int depthBits, stencilBits;
  soft::render::DepthStencilState state;
};

soft::render::DepthStencilState DepthState(bool test, bool write, DWORD function) {
  soft::render::DepthStencilState s;
  s.depthTest = test;
  s.depthWrite = write;
  s.depthFunction = function;
  return s;
}

soft::render::DepthStencilState WithStencil(soft::render::DepthStencilState s) {
  s.stencil = true;
  s.stencilFunction = D3DCMP_LESSEQUAL;
  s.reference = 0x40;
  s.readMask = 0xF0;
  s.writeMask = 0x7F;
  s.failOp = D3DSTENCILOP_INCR;
  s.depthFailOp = D3DSTENCILOP_INVERT;
  s.passOp = D3DSTENCILOP_REPLACE;
  return s;
}

const DepthCase kDepthCases[] = {
    {"16-bit LESS, written", 16, 0, DepthState(true, true, D3DCMP_LESS)},
    {"24-bit with stencil LESSEQUAL, written", 24, 8, DepthState(true, true, D3DCMP_LESSEQUAL)},
    {"32-bit GREATER, not written", 32, 0, DepthState(true, false, D3DCMP_GREATER)},
    {"24-bit with stencil, stencil operations", 24, 8, WithStencil(DepthState(true, true, D3DCMP_LESS))},
    {"24-bit with stencil, stencil only", 24, 8, WithStencil(DepthState(false, false, D3DCMP_ALWAYS))},
    {"16-bit test off", 16, 0, DepthState(false, false, D3DCMP_LESSEQUAL)},
};

TEST(RenderSpanRunsTest, DepthAndStencilAreTheSameWhateverTheRunsOfTheSpan) {
  for (const DepthCase& c : kDepthCases) {
    const soft::render::DepthFormat format = soft::render::DescribeDepthFormat(soft::MakeDepthFormat(c.depthBits, c.stencilBits));
    for (const PixelSet& set : PixelSets()) {
      for (const bool everyLive : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", " + set.name + (everyLive ? ", every pixel live" : ", some live"));
        const PixelData data = MakePixels(CountOf(set.groupings[0].runs), everyLive, 7);
        std::vector<BYTE> firstMemory;
        std::vector<uint32_t> firstLive;
        for (const Grouping& g : set.groupings) {
          SCOPED_TRACE(g.name);
          Memory depth(format.bytes, 21);
          const std::vector<BYTE> before = depth.data;
          const auto span = MakeSpan(g.runs, data);
          soft::render::DepthStencilSpan(c.state, format, depth.View(), *span);
          const std::vector<uint32_t> live(span->live, span->live + span->count);
          if (firstMemory.empty()) {
            firstMemory = depth.data;
            firstLive = live;
            // The case reaches what it is about: some pixels pass and some fail.
            int passed = 0;
            for (uint32_t l : live) passed += static_cast<int>(l);
            if (c.state.depthTest || c.state.stencil) {
              EXPECT_GT(passed, 0);
              EXPECT_LT(passed, span->count);
            }
            EXPECT_EQ(depth.data != before, c.state.depthWrite || c.state.stencil);
            // Without stencil, a pixel that fails (or was not live) keeps what the buffer held.
            if (!c.state.stencil)
              for (int i = 0; i < span->count; ++i) {
                if (live[i]) continue;
                const std::size_t at = static_cast<std::size_t>(span->y[i]) * depth.pitch +
                                       static_cast<std::size_t>(span->x[i]) * format.bytes;
                EXPECT_EQ(soft::ReadPixel(depth.data.data() + at, format.bytes),
                          soft::ReadPixel(before.data() + at, format.bytes))
                    << "pixel " << i;
              }
          } else {
            EXPECT_EQ(depth.data, firstMemory);
            EXPECT_EQ(live, firstLive);
          }
        }
      }
    }
  }
}

struct TargetCase {
  const char* name;
  DDPIXELFORMAT format;
  bool dither;
};

const TargetCase kTargetCases[] = {
    {"X8R8G8B8", soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0), false},
    {"A8R8G8B8, dithered", soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000), true},
    {"R5G6B5, dithered", soft::MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F, 0), true},
    {"A1R5G5B5", soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000), false},
    {"R8G8B8", soft::MakeRgbFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0), false},
};

TEST(RenderSpanRunsTest, TargetReadsAndWritesAreTheSameWhateverTheRunsOfTheSpan) {
  for (const TargetCase& c : kTargetCases) {
    const soft::render::ColorFormat format = soft::render::DescribeColorFormat(c.format);
    soft::render::TargetState state;
    state.dither = c.dither;
    for (const PixelSet& set : PixelSets()) {
      for (const bool everyLive : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", " + set.name + (everyLive ? ", every pixel live" : ", some live"));
        const int count = CountOf(set.groupings[0].runs);
        const PixelData data = MakePixels(count, everyLive, 11);
        std::vector<BYTE> firstMemory;
        std::vector<float> firstRead;
        for (const Grouping& g : set.groupings) {
          SCOPED_TRACE(g.name);
          Memory target(format.bytes, 33);
          const auto span = MakeSpan(g.runs, data);
          float read[4][kSpanMax];
          soft::render::ReadTargetSpan(format, target.View(), *span, read);
          std::vector<float> readValues;
          for (int ch = 0; ch < 4; ++ch) readValues.insert(readValues.end(), read[ch], read[ch] + count);
          const std::vector<BYTE> before = target.data;
          soft::render::WriteTargetSpan(state, format, target.View(), *span);
          if (firstMemory.empty()) {
            firstMemory = target.data;
            firstRead = readValues;
            // Only live pixels change: a pixel that was not live reads as before.
            for (int i = 0; i < count; ++i) {
              if (data.live[i]) continue;
              const std::size_t at = static_cast<std::size_t>(span->y[i]) * target.pitch +
                                     static_cast<std::size_t>(span->x[i]) * format.bytes;
              EXPECT_EQ(soft::ReadPixel(target.data.data() + at, format.bytes),
                        soft::ReadPixel(before.data() + at, format.bytes))
                  << "pixel " << i;
            }
          } else {
            EXPECT_EQ(target.data, firstMemory);
            EXPECT_EQ(readValues, firstRead);
          }
        }
      }
    }
  }
}

}  // namespace

// The capture reader against files it cannot read: each gives an error that
// names the offset and what was expected there, never a crash and never an
// allocation beyond the file's size (the sanitizer build runs these); a file
// cut short reads up to its last whole chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "capture/capture_check.h"
#include "tests/capture/capture_fixture.h"

namespace {

using test::CaptureTest;

// Offsets of the first chunk of each type in a capture.
struct Layout {
  uint64_t firstCall = 0;       // StartDevice's call, with a display mode behind a pointer
  uint64_t firstMemory = 0;
  uint64_t firstChunk = 0;
};

Layout LayoutOf(const std::vector<uint8_t>& bytes) {
  Layout layout;
  capture::CaptureReader reader;
  EXPECT_TRUE(reader.Open(bytes));
  capture::Chunk chunk;
  while (reader.Next(chunk)) {
    if (layout.firstChunk == 0) layout.firstChunk = chunk.offset;
    uint16_t slot = 0;
    if (chunk.type == capture::kCallChunk) std::memcpy(&slot, chunk.payload.data, 2);
    if (chunk.type == capture::kCallChunk && slot == 10 && layout.firstCall == 0) layout.firstCall = chunk.offset;
    if (chunk.type == capture::kMemoryChunk && layout.firstMemory == 0) layout.firstMemory = chunk.offset;
  }
  return layout;
}

void Put32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

struct BadFileCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&, const Layout&)> spoil;
  const char* expected;  // part of the error's text
};

// A chunk's payload starts 8 bytes after its type. A call's payload: slot
// (2 bytes), argument count (1), then the values, each a tag (1) first.
const BadFileCase kBadFiles[] = {
    {"empty", [](auto& b, auto&) { b.clear(); }, "at offset 0: expected the capture's magic"},
    {"wrong_magic", [](auto& b, auto&) { b[3] = 'X'; }, "at offset 0: expected the capture's magic"},
    {"version_too_new", [](auto& b, auto&) { Put32(b, 8, capture::kFormatVersion + 1); },
     "(the capture is newer than this replay)"},
    {"version_zero", [](auto& b, auto&) { Put32(b, 8, 0); }, "a format version from 1"},
    {"header_longer_than_the_file", [](auto& b, auto&) { Put32(b, 12, 0xFFFFFFF0u); }, "at offset 16: expected the header"},
    {"header_text_too_long", [](auto& b, auto&) { Put32(b, 16, 0x7FFFFFFFu); }, "the library version of at most"},
    {"slot_out_of_range", [](auto& b, auto& l) { b[l.firstCall + 8] = 0xFF; b[l.firstCall + 9] = 0x7F; },
     "a slot from 0 to 172, not 32767"},
    {"argument_count", [](auto& b, auto& l) { b[l.firstCall + 10] = 3; }, "StartDevice's 1 arguments, not 3"},
    {"value_tag", [](auto& b, auto& l) { b[l.firstCall + 11] = 1; }, "StartDevice argument 0: data or null, not a value tagged 1"},
    {"unknown_value_tag", [](auto& b, auto& l) { b[l.firstCall + 11] = 0xEE; }, "not a value tagged 238 (unknown)"},
    {"data_longer_than_the_chunk", [](auto& b, auto& l) { Put32(b, l.firstCall + 12, 0xFFFFFFF0u); },
     "the data of a pointer (4294967280 bytes"},
    {"memory_kind", [](auto& b, auto& l) { b[l.firstMemory + 8] = 9; }, "a texture (1) or a vertex buffer (2), not kind 9"},
    {"memory_form", [](auto& b, auto& l) { b[l.firstMemory + 17] = 7; }, "a whole range (0) or runs (1), not form 7"},
    {"memory_range_longer_than_the_chunk", [](auto& b, auto& l) { Put32(b, l.firstMemory + 18, 0x40000000u); },
     "the range's bytes (1073741824 bytes"},
    {"hostile_run_count",
     [](auto& b, auto& l) {
       b[l.firstMemory + 17] = 1;
       Put32(b, l.firstMemory + 22, 0xFFFFFFFFu);
     },
     "4294967295 runs in"},
};

TEST_F(CaptureTest, FilesItCannotReadGiveTheOffsetAndWhatWasExpected) {
  CaptureNextDevice();
  RunDemo(1, 64, 48);
  const std::vector<uint8_t> good = CaptureBytes();
  const Layout layout = LayoutOf(good);
  ASSERT_NE(layout.firstCall, 0u);
  ASSERT_NE(layout.firstMemory, 0u);
  const capture::CaptureSummary whole = capture::CheckCapture(good);
  ASSERT_FALSE(whole.error) << whole.error->Message();
  EXPECT_TRUE(whole.reachedEnd);

  for (const BadFileCase& c : kBadFiles) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes, layout);
    const capture::CaptureSummary summary = capture::CheckCapture(bytes);
    ASSERT_TRUE(summary.error.has_value());
    EXPECT_NE(summary.error->Message().find(c.expected), std::string::npos) << summary.error->Message();
    EXPECT_EQ(summary.error->Message().rfind("at offset ", 0), 0u) << summary.error->Message();
  }
}

TEST_F(CaptureTest, ACaptureCutShortReplaysUpToItsLastWholeChunk) {
  CaptureNextDevice();
  RunDemo(2, 64, 48);
  std::vector<uint8_t> bytes = CaptureBytes();
  const capture::CaptureSummary whole = capture::CheckCapture(bytes);
  // Cut in the middle of the last frame's chunks.
  bytes.resize(bytes.size() - 100);
  const capture::CaptureSummary cut = capture::CheckCapture(bytes);
  EXPECT_FALSE(cut.error);
  ASSERT_TRUE(cut.cutShort.has_value());
  EXPECT_FALSE(cut.reachedEnd);
  EXPECT_LT(cut.calls, whole.calls);

  const replay::ReplayResult result = Replay(bytes);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_NE(result.note.find("cut short at offset " + std::to_string(*cut.cutShort)), std::string::npos) << result.note;
  EXPECT_EQ(result.calls, cut.calls);
  EXPECT_TRUE(result.differences.empty()) << test::Listed(result.differences);
}

// Every truncation and every flipped byte of a small capture: read to an
// error, a cut or the end, and nothing else.
TEST_F(CaptureTest, EveryTruncationAndFlippedByteIsReadWithoutHarm) {
  CaptureNextDevice();
  RunSmallSession();
  const std::vector<uint8_t> good = CaptureBytes();
  ASSERT_GT(good.size(), 100u);
  const replay::ReplayResult replayed = Replay(good);
  EXPECT_TRUE(replayed.ok) << replayed.error;
  EXPECT_TRUE(replayed.differences.empty()) << test::Listed(replayed.differences);
  std::size_t errors = 0, cuts = 0;
  for (std::size_t size = 0; size < good.size(); ++size) {
    const capture::CaptureSummary summary = capture::CheckCapture(std::vector<uint8_t>(good.begin(), good.begin() + size));
    EXPECT_FALSE(summary.reachedEnd) << "a file cut at " << size << " bytes has no end chunk";
    errors += summary.error.has_value();
    cuts += summary.cutShort.has_value();
  }
  EXPECT_GT(cuts, 0u);
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> bytes = good;
    bytes[at] ^= 0xA5;
    const capture::CaptureSummary summary = capture::CheckCapture(std::move(bytes));
    errors += summary.error.has_value();
    if (summary.error) {
      EXPECT_EQ(summary.error->Message().rfind("at offset ", 0), 0u);
    }
  }
  EXPECT_GT(errors, 0u);
}

}  // namespace

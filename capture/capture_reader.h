// Reads a capture file: the header, then chunk after chunk, each checked
// against the format before anything uses it. A file it cannot read gives
// an error that names the offset and what was expected there; nothing it
// reads asks for memory beyond the file's own size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_format.h"

namespace capture {

struct CaptureHeader {
  uint32_t formatVersion = 0;
  std::string libraryVersion;
  std::string platform;
  uint32_t firstFrame = 0;
  uint32_t lastFrame = 0;
};

// Bytes of the file: an offset and a length inside it.
struct ByteRange {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

struct Value {
  ValueTag tag = ValueTag::None;
  HandleKind kind = HandleKind::Texture;
  uint32_t word = 0;   // the scalar, the handle's id, the length of data or an output
  ByteRange bytes;     // the data; an output's bytes before the call
};

struct CallOutput {
  uint8_t argument = 0;
  ByteRange bytes;
};

struct Call {
  uint16_t slot = 0;
  uint8_t argumentCount = 0;
  Value arguments[kMaxArguments];
  Value answer;
  uint8_t outputCount = 0;
  CallOutput outputs[kMaxArguments];
};

struct MemoryWrite {
  HandleKind kind = HandleKind::Texture;
  uint32_t id = 0;
  uint32_t level = 0;
  MemoryForm form = MemoryForm::Whole;
  uint32_t rangeSize = 0;
  ByteRange whole;                                   // MemoryForm::Whole
  std::vector<std::pair<uint32_t, ByteRange>> runs;  // MemoryForm::Runs: offset and bytes
};

struct SurfaceContents {
  uint32_t textureId = 0;
  ByteRange pixels;
};

struct PaletteContents {
  uint32_t textureId = 0;
  ByteRange colours;  // 256 entries of 32 bits
};

struct WindowSizeRecord {
  uint32_t windowId = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct AdapterAnswers {
  std::vector<std::string> descriptions;
  int32_t createdIndex = 0;
};

struct Chunk {
  uint32_t type = 0;
  uint64_t offset = 0;  // of the chunk's type word
  ByteRange payload;
};

struct CaptureError {
  uint64_t offset = 0;
  std::string expected;
  std::string Message() const;  // "at offset N: expected ..."
};

class CaptureReader {
 public:
  // Takes the file's bytes and reads the header; false with error() set
  // when they are no capture this reader can read.
  bool Open(std::vector<uint8_t> bytes);
  const CaptureHeader& header() const { return header_; }

  // The next whole chunk; false at the end of the file, at the end chunk,
  // or on an error. A last chunk cut short ends the file: cutShort() then
  // tells where.
  bool Next(Chunk& chunk);
  bool reachedEnd() const { return reachedEnd_; }
  const std::optional<uint64_t>& cutShort() const { return cutShort_; }
  const std::optional<CaptureError>& error() const { return error_; }

  // Payload readers; each checks the payload against the format (a call
  // against its slot's parameters and answer) and sets error() if it fails.
  bool ReadCall(const Chunk& chunk, Call& call);
  bool ReadMemory(const Chunk& chunk, MemoryWrite& write);
  bool ReadSurface(const Chunk& chunk, SurfaceContents& surface);
  bool ReadPalette(const Chunk& chunk, PaletteContents& palette);
  bool ReadWindowSize(const Chunk& chunk, WindowSizeRecord& size);
  bool ReadAdapters(const Chunk& chunk, AdapterAnswers& adapters);

 private:
  bool Fail(uint64_t offset, std::string expected);

  std::vector<uint8_t> bytes_;
  CaptureHeader header_;
  uint64_t position_ = 0;
  bool reachedEnd_ = false;
  std::optional<uint64_t> cutShort_;
  std::optional<CaptureError> error_;
};

// The name of a chunk type ("CALL"), or its number when it has none.
std::string ChunkName(uint32_t type);

}  // namespace capture

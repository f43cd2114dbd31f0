#include "capture/capture_reader.h"

#include <cstring>

#include "capture/slot_shapes.h"

namespace capture {

namespace {

// Reads little-endian values from a range of the file; every read checks
// the bytes left and, when they are too few, names what was expected.
class Cursor {
 public:
  Cursor(const uint8_t* file, ByteRange range) : file_(file), at_(range.data), end_(range.data + range.size) {}

  uint64_t offset() const { return static_cast<uint64_t>(at_ - file_); }
  uint32_t left() const { return static_cast<uint32_t>(end_ - at_); }
  bool atEnd() const { return at_ == end_; }
  const std::string& expected() const { return expected_; }
  uint64_t failedAt() const { return failedAt_; }

  bool U8(uint8_t& value, const char* what) {
    if (!Need(1, what)) return false;
    value = *at_++;
    return true;
  }
  bool U16(uint16_t& value, const char* what) {
    if (!Need(2, what)) return false;
    std::memcpy(&value, at_, 2);
    at_ += 2;
    return true;
  }
  bool U32(uint32_t& value, const char* what) {
    if (!Need(4, what)) return false;
    std::memcpy(&value, at_, 4);
    at_ += 4;
    return true;
  }
  bool Bytes(uint32_t size, ByteRange& range, const char* what) {
    if (!Need(size, what)) return false;
    range = ByteRange{at_, size};
    at_ += size;
    return true;
  }
  bool Text(std::string& text, const char* what) {
    uint32_t length = 0;
    ByteRange range;
    if (!U32(length, what)) return false;
    if (length > kMaxTextLength) return Fail(std::string(what) + " of at most 4096 bytes");
    if (!Bytes(length, range, what)) return false;
    text.assign(reinterpret_cast<const char*>(range.data), range.size);
    return true;
  }
  bool Fail(std::string expected) {
    if (expected_.empty()) {
      expected_ = std::move(expected);
      failedAt_ = offset();
    }
    return false;
  }

 private:
  bool Need(uint32_t size, const char* what) {
    if (left() >= size) return true;
    return Fail(std::string(what) + " (" + std::to_string(size) + " bytes, " + std::to_string(left()) + " left)");
  }

  const uint8_t* file_;
  const uint8_t* at_;
  const uint8_t* end_;
  std::string expected_;
  uint64_t failedAt_ = 0;
};

const char* TagName(ValueTag tag) {
  switch (tag) {
    case ValueTag::Null: return "null";
    case ValueTag::Scalar: return "scalar";
    case ValueTag::Handle: return "handle";
    case ValueTag::Data: return "data";
    case ValueTag::Output: return "output";
    case ValueTag::None: return "none";
  }
  return "unknown";
}

bool TagFits(ValueShape shape, ValueTag tag) {
  switch (shape.shape) {
    case Shape::Scalar: return tag == ValueTag::Scalar;
    case Shape::Handle: return tag == ValueTag::Handle;
    case Shape::Input: return tag == ValueTag::Null || tag == ValueTag::Data;
    case Shape::Output: return tag == ValueTag::Null || tag == ValueTag::Output;
    case Shape::None: return tag == ValueTag::None;
    case Shape::Pointer: return tag == ValueTag::Null || tag == ValueTag::Data;
  }
  return false;
}

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Scalar: return "a scalar";
    case Shape::Handle: return "a handle";
    case Shape::Input: return "data or null";
    case Shape::Output: return "an output or null";
    case Shape::None: return "no answer";
    case Shape::Pointer: return "data or null";
  }
  return "?";
}

bool ReadValue(Cursor& in, ValueShape shape, Value& value, const std::string& what) {
  uint8_t tag = 0;
  const uint64_t at = in.offset();
  if (!in.U8(tag, "a value's tag")) return false;
  value.tag = static_cast<ValueTag>(tag);
  if (tag > static_cast<uint8_t>(ValueTag::None) || !TagFits(shape, value.tag))
    return in.Fail(what + ": " + ShapeName(shape.shape) + ", not a value tagged " + std::to_string(tag) + " (" +
                   (tag <= 5 ? TagName(value.tag) : "unknown") + ") at offset " + std::to_string(at));
  switch (value.tag) {
    case ValueTag::Scalar: return in.U32(value.word, "a scalar");
    case ValueTag::Handle: {
      uint8_t kind = 0;
      if (!in.U8(kind, "a handle's kind")) return false;
      if (kind != static_cast<uint8_t>(shape.kind))
        return in.Fail(what + ": a handle of kind " + std::to_string(static_cast<int>(shape.kind)) + ", not " +
                       std::to_string(kind));
      value.kind = shape.kind;
      return in.U32(value.word, "a handle's id");
    }
    case ValueTag::Data:
      if (!in.U32(value.word, "a data length")) return false;
      return in.Bytes(value.word, value.bytes, "the data of a pointer");
    case ValueTag::Output:
      if (!in.U32(value.word, "an output's length")) return false;
      return in.Bytes(value.word, value.bytes, "an output's bytes before the call");
    case ValueTag::Null:
    case ValueTag::None: return true;
  }
  return false;
}

}  // namespace

std::string CaptureError::Message() const { return "at offset " + std::to_string(offset) + ": expected " + expected; }

std::string ChunkName(uint32_t type) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((type >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) return "0x" + std::to_string(type);
    name += c;
  }
  return name;
}

bool CaptureReader::Fail(uint64_t offset, std::string expected) {
  if (!error_) error_ = CaptureError{offset, std::move(expected)};
  return false;
}

bool CaptureReader::Open(std::vector<uint8_t> bytes) {
  bytes_ = std::move(bytes);
  error_.reset();
  Cursor in(bytes_.data(), ByteRange{bytes_.data(), static_cast<uint32_t>(std::min<std::size_t>(bytes_.size(), UINT32_MAX))});
  ByteRange magic;
  if (!in.Bytes(sizeof kMagic, magic, "the capture's magic \"GFXDCAPT\"") || std::memcmp(magic.data, kMagic, sizeof kMagic) != 0)
    return Fail(0, "the capture's magic \"GFXDCAPT\"");
  uint32_t headerSize = 0;
  if (!in.U32(header_.formatVersion, "the format version")) return Fail(in.failedAt(), in.expected());
  if (header_.formatVersion == 0 || header_.formatVersion > kFormatVersion)
    return Fail(8, "a format version from 1 to " + std::to_string(kFormatVersion) + ", not " +
                       std::to_string(header_.formatVersion) + " (the capture is newer than this replay)");
  ByteRange headerBytes;
  if (!in.U32(headerSize, "the header's length") || !in.Bytes(headerSize, headerBytes, "the header"))
    return Fail(in.failedAt(), in.expected());
  Cursor header(bytes_.data(), headerBytes);
  if (!header.Text(header_.libraryVersion, "the library version") || !header.Text(header_.platform, "the platform") ||
      !header.U32(header_.firstFrame, "the first frame") || !header.U32(header_.lastFrame, "the last frame"))
    return Fail(header.failedAt(), header.expected());
  // Later versions may add fields at the end of the header: they are skipped.
  position_ = in.offset();
  return true;
}

bool CaptureReader::Next(Chunk& chunk) {
  if (error_ || reachedEnd_ || cutShort_) return false;
  if (position_ == bytes_.size()) return false;
  const uint64_t left = bytes_.size() - position_;
  uint32_t head[2];
  if (left < sizeof head || (std::memcpy(head, bytes_.data() + position_, sizeof head), head[1] > left - sizeof head)) {
    cutShort_ = position_;
    return false;
  }
  chunk.type = head[0];
  chunk.offset = position_;
  chunk.payload = ByteRange{bytes_.data() + position_ + sizeof head, head[1]};
  position_ += sizeof head + head[1];
  if (chunk.type == kEndChunk) {
    reachedEnd_ = true;
    return false;
  }
  return true;
}

bool CaptureReader::ReadCall(const Chunk& chunk, Call& call) {
  Cursor in(bytes_.data(), chunk.payload);
  bool ok = in.U16(call.slot, "a call's slot");
  if (ok && call.slot >= kDeviceSlotCount) ok = in.Fail("a slot from 0 to 172, not " + std::to_string(call.slot));
  if (!ok) return Fail(in.failedAt(), in.expected());
  const SlotShape& shape = kSlotShapes[call.slot];
  const std::string slotName = forwarding::kSlotNames[call.slot];
  ok = in.U8(call.argumentCount, "the call's argument count");
  if (ok && call.argumentCount != shape.parameterCount)
    ok = in.Fail(slotName + "'s " + std::to_string(shape.parameterCount) + " arguments, not " +
                 std::to_string(call.argumentCount));
  for (uint8_t i = 0; ok && i < call.argumentCount; ++i)
    ok = ReadValue(in, shape.parameters[i], call.arguments[i], slotName + " argument " + std::to_string(i));
  ok = ok && ReadValue(in, shape.answer, call.answer, slotName + "'s answer");
  ok = ok && in.U8(call.outputCount, "the call's output count");
  if (ok && call.outputCount > call.argumentCount) ok = in.Fail("at most one output per argument");
  for (uint8_t i = 0; ok && i < call.outputCount; ++i) {
    CallOutput& output = call.outputs[i];
    uint32_t length = 0;
    ok = in.U8(output.argument, "an output's argument") && in.U32(length, "an output's length") &&
         in.Bytes(length, output.bytes, "an output's bytes");
    if (ok && (output.argument >= call.argumentCount || call.arguments[output.argument].tag != ValueTag::Output))
      ok = in.Fail("an output for an output argument of " + slotName);
  }
  if (ok && !in.atEnd()) ok = in.Fail("the end of the " + slotName + " call");
  return ok || Fail(in.failedAt(), in.expected());
}

bool CaptureReader::ReadMemory(const Chunk& chunk, MemoryWrite& write) {
  Cursor in(bytes_.data(), chunk.payload);
  uint8_t kind = 0, form = 0;
  bool ok = in.U8(kind, "a memory write's kind");
  if (ok && kind != static_cast<uint8_t>(HandleKind::Texture) && kind != static_cast<uint8_t>(HandleKind::VertexBuffer))
    ok = in.Fail("a texture (1) or a vertex buffer (2), not kind " + std::to_string(kind));
  write.kind = static_cast<HandleKind>(kind);
  ok = ok && in.U32(write.id, "the record's id") && in.U32(write.level, "the level") && in.U8(form, "the form") &&
       in.U32(write.rangeSize, "the range's size");
  write.form = static_cast<MemoryForm>(form);
  write.runs.clear();
  if (ok && form == static_cast<uint8_t>(MemoryForm::Whole)) {
    ok = in.Bytes(write.rangeSize, write.whole, "the range's bytes");
  } else if (ok && form == static_cast<uint8_t>(MemoryForm::Runs)) {
    uint32_t count = 0;
    ok = in.U32(count, "the run count");
    // Each run takes at least eight bytes of the file.
    if (ok && count > in.left() / 8) ok = in.Fail(std::to_string(count) + " runs in " + std::to_string(in.left()) + " bytes");
    uint32_t end = 0;
    for (uint32_t i = 0; ok && i < count; ++i) {
      uint32_t offset = 0, length = 0;
      ByteRange bytes;
      ok = in.U32(offset, "a run's offset") && in.U32(length, "a run's length") && in.Bytes(length, bytes, "a run's bytes");
      if (ok && (offset < end || uint64_t{offset} + length > write.rangeSize))
        ok = in.Fail("runs in order inside the range of " + std::to_string(write.rangeSize) + " bytes");
      end = offset + length;
      if (ok) write.runs.emplace_back(offset, bytes);
    }
  } else if (ok) {
    ok = in.Fail("a whole range (0) or runs (1), not form " + std::to_string(form));
  }
  if (ok && !in.atEnd()) ok = in.Fail("the end of the memory write");
  return ok || Fail(in.failedAt(), in.expected());
}

bool CaptureReader::ReadSurface(const Chunk& chunk, SurfaceContents& surface) {
  Cursor in(bytes_.data(), chunk.payload);
  uint32_t length = 0;
  bool ok = in.U32(surface.textureId, "the surface's texture id") && in.U32(length, "the pixels' length") &&
            in.Bytes(length, surface.pixels, "the surface's pixels");
  if (ok && !in.atEnd()) ok = in.Fail("the end of the surface");
  return ok || Fail(in.failedAt(), in.expected());
}

bool CaptureReader::ReadPalette(const Chunk& chunk, PaletteContents& palette) {
  Cursor in(bytes_.data(), chunk.payload);
  bool ok = in.U32(palette.textureId, "the palette's texture id") && in.Bytes(1024, palette.colours, "256 colours");
  if (ok && !in.atEnd()) ok = in.Fail("the end of the palette");
  return ok || Fail(in.failedAt(), in.expected());
}

bool CaptureReader::ReadWindowSize(const Chunk& chunk, WindowSizeRecord& size) {
  Cursor in(bytes_.data(), chunk.payload);
  uint32_t width = 0, height = 0;
  bool ok = in.U32(size.windowId, "the window's id") && in.U32(width, "the width") && in.U32(height, "the height");
  size.width = static_cast<int32_t>(width);
  size.height = static_cast<int32_t>(height);
  if (ok && !in.atEnd()) ok = in.Fail("the end of the window size");
  return ok || Fail(in.failedAt(), in.expected());
}

bool CaptureReader::ReadAdapters(const Chunk& chunk, AdapterAnswers& adapters) {
  Cursor in(bytes_.data(), chunk.payload);
  uint32_t count = 0, created = 0;
  bool ok = in.U32(count, "the adapter count");
  // Each description takes at least its four-byte length.
  if (ok && count > in.left() / 4) ok = in.Fail(std::to_string(count) + " adapters in " + std::to_string(in.left()) + " bytes");
  adapters.descriptions.clear();
  for (uint32_t i = 0; ok && i < count; ++i) {
    std::string text;
    ok = in.Text(text, "an adapter's description");
    adapters.descriptions.push_back(std::move(text));
  }
  ok = ok && in.U32(created, "the created adapter's index");
  adapters.createdIndex = static_cast<int32_t>(created);
  if (ok && !in.atEnd()) ok = in.Fail("the end of the adapters");
  return ok || Fail(in.failedAt(), in.expected());
}

}  // namespace capture

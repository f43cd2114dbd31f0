// The capture file as it is written: chunks built in memory, appended to a
// buffer, and the buffer written and flushed to the file at the end of every
// frame, so that a capture cut short by a crash ends with whole chunks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace capture {

// Little-endian bytes appended to a vector.
class ByteSink {
 public:
  void U8(uint8_t value) { bytes_.push_back(value); }
  void U16(uint16_t value) { Raw(&value, 2); }
  void U32(uint32_t value) { Raw(&value, 4); }
  void Raw(const void* data, std::size_t size);
  void Text(const char* text);  // u32 length, bytes, no terminator
  std::vector<uint8_t>& bytes() { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

class CaptureWriter {
 public:
  // Opens path for writing and writes the header; false when the file
  // cannot be made (nothing is written then).
  bool Open(const std::string& path, const char* platform, uint32_t firstFrame, uint32_t lastFrame);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends one chunk of this type with the payload.
  void Chunk(uint32_t type, const std::vector<uint8_t>& payload);
  // Writes out what is buffered and flushes the file.
  void Flush();
  // Writes the end chunk, flushes and closes.
  void Close();
  ~CaptureWriter();

 private:
  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
};

}  // namespace capture

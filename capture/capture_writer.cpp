#include "capture/capture_writer.h"

#include <cstring>
#include <filesystem>

#include "capture/capture_format.h"
#include "capture/library_version.h"

namespace capture {

void ByteSink::Raw(const void* data, std::size_t size) {
  const auto* from = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), from, from + size);
}

void ByteSink::Text(const char* text) {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  U32(static_cast<uint32_t>(length));
  Raw(text, length);
}

bool CaptureWriter::Open(const std::string& path, const char* platform, uint32_t firstFrame, uint32_t lastFrame) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return false;
  ByteSink header;
  header.Raw(kMagic, sizeof kMagic);
  header.U32(kFormatVersion);
  ByteSink rest;
  rest.Text(kLibraryVersion);
  rest.Text(platform);
  rest.U32(firstFrame);
  rest.U32(lastFrame);
  header.U32(static_cast<uint32_t>(rest.bytes().size()));
  header.Raw(rest.bytes().data(), rest.bytes().size());
  buffer_ = header.bytes();
  buffer_.reserve(1 << 20);
  Flush();
  return true;
}

void CaptureWriter::Chunk(uint32_t type, const std::vector<uint8_t>& payload) {
  if (file_ == nullptr) return;
  const uint32_t words[2] = {type, static_cast<uint32_t>(payload.size())};
  const auto* head = reinterpret_cast<const uint8_t*>(words);
  buffer_.insert(buffer_.end(), head, head + sizeof words);
  buffer_.insert(buffer_.end(), payload.begin(), payload.end());
  if (buffer_.size() >= (64u << 20)) Flush();  // a frame of many uploads
}

void CaptureWriter::Flush() {
  if (file_ == nullptr) return;
  if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  buffer_.clear();
  std::fflush(file_);
}

void CaptureWriter::Close() {
  if (file_ == nullptr) return;
  Chunk(kEndChunk, {});
  Flush();
  std::fclose(file_);
  file_ = nullptr;
}

CaptureWriter::~CaptureWriter() { Close(); }

}  // namespace capture

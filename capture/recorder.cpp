#include "capture/recorder.h"

#include <algorithm>
#include <cstring>

#include "resources/vertex_formats.h"

namespace capture {

namespace {

// Changed bytes closer than this are sent as one run.
constexpr uint32_t kRunGap = 16;

void PackRows(const uint8_t* bits, int64_t pitch, uint32_t rows, uint32_t rowBytes, std::vector<uint8_t>& out) {
  out.resize(static_cast<std::size_t>(rows) * rowBytes);
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(out.data() + static_cast<std::size_t>(y) * rowBytes, bits + y * pitch, rowBytes);
}

// The runs of bytes where now differs from before (both of one size).
void PutRuns(ByteSink& sink, const std::vector<uint8_t>& before, const std::vector<uint8_t>& now) {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  const uint32_t size = static_cast<uint32_t>(now.size());
  uint32_t i = 0;
  while (i < size) {
    // Skip equal words quickly, then bytes.
    while (i + 8 <= size && std::memcmp(&before[i], &now[i], 8) == 0) i += 8;
    while (i < size && before[i] == now[i]) ++i;
    if (i >= size) break;
    uint32_t end = i + 1;
    uint32_t lastDifferent = i;
    while (end < size && end - lastDifferent <= kRunGap) {
      if (before[end] != now[end]) lastDifferent = end;
      ++end;
    }
    runs.emplace_back(i, lastDifferent + 1 - i);
    i = lastDifferent + 1;
  }
  sink.U32(static_cast<uint32_t>(runs.size()));
  for (const auto& [offset, length] : runs) {
    sink.U32(offset);
    sink.U32(length);
    sink.Raw(now.data() + offset, length);
  }
}

}  // namespace

Recorder::Recorder(const CaptureSettings& settings, const char* platform) : settings_(settings) {
  writer_.Open(settings.path, platform, settings.firstFrame, settings.lastFrame);
}

void Recorder::Start(CGFXDevice* inner, int32_t adapterCount, const char* const* descriptions,
                     int32_t adapterIndex) {
  inner_ = inner;
  ByteSink adapters;
  adapters.U32(static_cast<uint32_t>(adapterCount));
  for (int32_t i = 0; i < adapterCount; ++i) adapters.Text(descriptions[i]);
  adapters.U32(static_cast<uint32_t>(adapterIndex));
  writer_.Chunk(kAdaptersChunk, adapters.bytes());
  writer_.Flush();
}

uint32_t Recorder::IdOf(HandleKind kind, const void* pointer) {
  if (pointer == nullptr) return 0;
  auto& ids = ids_[static_cast<uint8_t>(kind)];
  const auto [place, added] = ids.try_emplace(pointer, 0);
  if (added) place->second = ++nextId_[static_cast<uint8_t>(kind)];
  return place->second;
}

void Recorder::Forget(HandleKind kind, const void* pointer) {
  ids_[static_cast<uint8_t>(kind)].erase(pointer);
  createdLevelsRecorded_.erase(pointer);
  locks_.erase(pointer);
}

void Recorder::RecordWindowSize(HWND window) {
  if (window == nullptr) return;
  RECT client{};
  if (!GetClientRect(window, &client)) return;
  const uint32_t id = IdOf(HandleKind::Window, window);
  WindowSize& known = windowSizes_[id];
  const WindowSize now{static_cast<int32_t>(client.right - client.left), static_cast<int32_t>(client.bottom - client.top)};
  if (known.width == now.width && known.height == now.height) return;
  known = now;
  ByteSink chunk;
  chunk.U32(id);
  chunk.U32(static_cast<uint32_t>(now.width));
  chunk.U32(static_cast<uint32_t>(now.height));
  writer_.Chunk(kWindowSizeChunk, chunk.bytes());
}

void Recorder::OpenTextureLock(TextureRecord* record, const TextureDesc& locked, uint32_t level) {
  if (record == nullptr || locked.bits == nullptr || locked.pitch <= 0) return;
  OpenLock lock;
  lock.bits = static_cast<uint8_t*>(locked.bits);
  lock.pitch = locked.pitch;
  lock.rows = locked.height;
  lock.rowBytes = std::min<uint32_t>(locked.width * ((locked.bitsPerPixel + 7) / 8), static_cast<uint32_t>(locked.pitch));
  lock.level = level;
  const auto created = createdLevelsRecorded_.find(record);
  lock.whole = created != createdLevelsRecorded_.end() && level < 32 && (created->second & (1u << level)) == 0;
  if (!lock.whole) PackRows(lock.bits, lock.pitch, lock.rows, lock.rowBytes, lock.atLock);
  locks_[record] = std::move(lock);
}

void Recorder::OpenBufferLock(VertexBufferRecord* record, const VertexBufferDesc& locked, bool writeOnly) {
  if (record == nullptr || locked.vertices == nullptr) return;
  OpenLock lock;
  lock.bits = static_cast<uint8_t*>(locked.vertices);
  lock.rows = 1;
  lock.rowBytes = locked.vertexCount * VertexSize(record->desc.vertexFormat);
  lock.pitch = lock.rowBytes;
  const auto created = createdLevelsRecorded_.find(record);
  lock.whole = writeOnly || (created != createdLevelsRecorded_.end() && created->second == 0);
  if (!lock.whole) PackRows(lock.bits, lock.pitch, lock.rows, lock.rowBytes, lock.atLock);
  locks_[record] = std::move(lock);
}

void Recorder::RecordUnlock(HandleKind kind, const void* record) {
  const auto found = locks_.find(record);
  if (found == locks_.end()) return;
  OpenLock& lock = found->second;
  std::vector<uint8_t> now;
  PackRows(lock.bits, lock.pitch, lock.rows, lock.rowBytes, now);
  // A lock the engine only read from leaves nothing to record.
  if (!lock.whole && now == lock.atLock) {
    locks_.erase(found);
    return;
  }
  ByteSink chunk;
  chunk.U8(static_cast<uint8_t>(kind));
  chunk.U32(IdOf(kind, record));
  chunk.U32(lock.level);
  chunk.U8(static_cast<uint8_t>(lock.whole ? MemoryForm::Whole : MemoryForm::Runs));
  chunk.U32(static_cast<uint32_t>(now.size()));
  if (lock.whole)
    chunk.Raw(now.data(), now.size());
  else
    PutRuns(chunk, lock.atLock, now);
  writer_.Chunk(kMemoryChunk, chunk.bytes());
  const auto created = createdLevelsRecorded_.find(record);
  if (created != createdLevelsRecorded_.end() && lock.level < 32) created->second |= 1u << lock.level;
  locks_.erase(found);
}

void Recorder::RecordPalette(const TextureRecord* record) {
  if (record == nullptr || record->desc.colorTable == nullptr) return;
  ByteSink chunk;
  chunk.U32(IdOf(HandleKind::Texture, record));
  chunk.Raw(record->desc.colorTable, kPaletteEntries * 4);
  writer_.Chunk(kPaletteChunk, chunk.bytes());
}

// What GDI drew, read back through the device the engine does not see.
void Recorder::RecordSurface(TextureRecord* record) {
  if (record == nullptr || inner_ == nullptr) return;
  TextureDesc locked{};
  if (!inner_->LockAndDescribeTexture(record, &locked)) return;
  std::vector<uint8_t> pixels;
  if (locked.bits != nullptr && locked.pitch > 0)
    PackRows(static_cast<const uint8_t*>(locked.bits), locked.pitch, locked.height,
             std::min<uint32_t>(locked.width * ((locked.bitsPerPixel + 7) / 8), static_cast<uint32_t>(locked.pitch)),
             pixels);
  inner_->UnlockTexture(record);
  ByteSink chunk;
  chunk.U32(IdOf(HandleKind::Texture, record));
  chunk.U32(static_cast<uint32_t>(pixels.size()));
  chunk.Raw(pixels.data(), pixels.size());
  writer_.Chunk(kSurfaceChunk, chunk.bytes());
}

// The back buffer stands for the device's surfaces: a loss takes them all.
void Recorder::RecordSurfacesLost() {
  if (inner_ == nullptr) return;
  const TextureRecord* backBuffer = inner_->GetBackBufferTexture();
  const bool lost = backBuffer != nullptr && backBuffer->surface != nullptr &&
                    backBuffer->surface->IsLost() == DDERR_SURFACELOST;
  if (lost && !lostRecorded_) writer_.Chunk(kSurfacesLostChunk, {});
  lostRecorded_ = lost;
}

void Recorder::EndFrame() {
  ++frame_;
  if (frame_ > settings_.lastFrame)
    Finish();
  else
    writer_.Flush();
}

void Recorder::Finish() { writer_.Close(); }

}  // namespace capture

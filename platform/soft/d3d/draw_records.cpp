#include "platform/soft/d3d/draw_records.h"

#include "platform/soft/core/allocation.h"

namespace soft {
namespace {

// Enough for any test; a demo or benchmark drawing for minutes stays
// within this instead of growing without end.
constexpr std::size_t kMaxRecords = 1 << 16;
constexpr std::size_t kMaxCopiedBytes = std::size_t{64} << 20;

struct RecordStore {
  std::vector<DrawRecord> records;
  std::size_t copiedBytes = 0;
  std::size_t dropped = 0;
};

// Never destroyed: a library unloading after the platform's static objects
// are gone may still draw.
RecordStore& Store() {
  static RecordStore& store = *new RecordStore;
  return store;
}

std::size_t CopiedBytes(const DrawRecord& record) {
  return record.vertices.size() + record.indices.size() * sizeof(WORD);
}

}  // namespace

namespace draw_records {

bool MakeRoom() noexcept {
  RecordStore& store = Store();
  std::vector<DrawRecord>& records = store.records;
  if (records.size() >= kMaxRecords || records.size() < records.capacity()) return true;
  return TryAllocating([&] { records.reserve(records.empty() ? 64 : 2 * records.capacity()); });
}

void Keep(DrawRecord&& record) noexcept {
  RecordStore& store = Store();
  const std::size_t bytes = CopiedBytes(record);
  if (store.records.size() >= kMaxRecords || store.copiedBytes + bytes > kMaxCopiedBytes ||
      store.records.size() == store.records.capacity()) {
    ++store.dropped;
    return;
  }
  store.copiedBytes += bytes;
  store.records.push_back(std::move(record));
}

}  // namespace draw_records

const std::vector<DrawRecord>& DrawRecords() { return Store().records; }

void ClearDrawRecords() {
  RecordStore& store = Store();
  store.records.clear();
  store.copiedBytes = 0;
  store.dropped = 0;
}

std::size_t DroppedDrawRecords() { return Store().dropped; }

}  // namespace soft

// Vertex buffers: creation with and without data, locks, optimisation and
// processing. On the hardware transform-and-lighting device the buffers are
// write-only video memory with a system-memory copy that locks hand out and
// unlocks upload, and every record is listed (newest first) so that a
// rebuild can make the buffers again from their copies.
//
// Write-only locks write to the Direct3D buffer itself, as fast as a lock
// can be for geometry streamed every frame; the copy is marked behind and
// catches up from the buffer (one read-only lock) before anything uses it:
// an ordinary lock, an optimisation (after which the buffer cannot be
// locked) and the release of the buffer before a rebuild.
#include <cstring>
#include <limits>

#include "device/com_release.h"
#include "device/d3d_device.h"
#include "resources/vertex_formats.h"
#include "support/memory.h"

namespace {

constexpr DWORD kWriteOnceLock = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOSYSLOCK | DDLOCK_NOOVERWRITE;
constexpr DWORD kReadBackLock = DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_NOSYSLOCK;
constexpr DWORD kPlainLock = DDLOCK_WAIT | DDLOCK_NOSYSLOCK;
constexpr DWORD kUploadLock = DDLOCK_NOOVERWRITE | DDLOCK_DISCARDCONTENTS;

bool IsUsage(const VertexBufferDesc& desc, VertexBufferUsage usage) {
  return desc.usage == static_cast<uint32_t>(usage);
}

// Bytes of vertexCount vertices of the format; false when they would not
// fit in 32 bits.
bool BytesOf(const VertexBufferDesc& desc, uint32_t& bytes) {
  const uint64_t total = uint64_t{VertexSize(desc.vertexFormat)} * desc.vertexCount;
  if (total > std::numeric_limits<uint32_t>::max()) return false;
  bytes = static_cast<uint32_t>(total);
  return true;
}

bool Contains(const VertexBufferRecord& record, uint32_t start, uint32_t count) {
  return uint64_t{start} + count <= record.desc.vertexCount;
}

// A video-memory buffer of the hardware transform-and-lighting device, whose
// ordinary locks go to its system copy. Told by how the record was made:
// the 3D device in use can change between start-ups, and a buffer made
// without that device has no copy to hand out.
bool LocksSystemCopy(const VertexBufferRecord& record) {
  return (record.d3dDesc.dwCaps & D3DVBCAPS_SYSTEMMEMORY) == 0;
}

}  // namespace

D3DVERTEXBUFFERDESC CGFXD3DDevice::DescribeVertexBuffer(const VertexBufferDesc& desc, bool systemMemory) const {
  D3DVERTEXBUFFERDESC d3dDesc{};
  d3dDesc.dwSize = sizeof d3dDesc;
  d3dDesc.dwFVF = MapVertexFormat(desc.vertexFormat);
  d3dDesc.dwNumVertices = desc.vertexCount;
  if (vertexBuffers.m_hardwareTransform)
    d3dDesc.dwCaps = systemMemory ? D3DVBCAPS_SYSTEMMEMORY : D3DVBCAPS_WRITEONLY;
  else
    d3dDesc.dwCaps = D3DVBCAPS_SYSTEMMEMORY | (IsUsage(desc, VertexBufferUsage::WriteOnly) ? D3DVBCAPS_WRITEONLY : 0);
  return d3dDesc;
}

// The Direct3D buffer is made first; a record or copy the heap refuses
// lets it go again before the exception leaves.
VertexBufferRecord* CGFXD3DDevice::NewVertexBufferRecord(const VertexBufferDesc& desc, bool systemMemory) {
  uint32_t bytes = 0;
  if (display.m_direct3D == nullptr || !BytesOf(desc, bytes)) return nullptr;
  D3DVERTEXBUFFERDESC d3dDesc = DescribeVertexBuffer(desc, systemMemory);
  IDirect3DVertexBuffer7* buffer = nullptr;
  if (FAILED(display.m_direct3D->CreateVertexBuffer(&d3dDesc, &buffer, 0)) || buffer == nullptr) return nullptr;
  VertexBufferRecord* record = nullptr;
  try {
    record = static_cast<VertexBufferRecord*>(AllocRecord(sizeof(VertexBufferRecord)));
    record->tag = kVertexBufferRecordTag;
    record->desc = desc;
    record->desc.vertices = nullptr;
    record->d3dDesc = d3dDesc;
    record->buffer = buffer;
    if (vertexBuffers.m_hardwareTransform) {
      record->systemCopySize = bytes;
      if (!systemMemory && bytes != 0) record->systemCopy = static_cast<uint8_t*>(AllocRecord(bytes));
      record->systemMemory = systemMemory;
    }
  } catch (...) {
    buffer->Release();
    MemFree(record);
    throw;
  }
  return record;
}

void CGFXD3DDevice::FreeVertexBufferRecord(VertexBufferRecord* record) {
  ReleaseField(record->buffer);
  MemFree(record->systemCopy);
  record->systemCopy = nullptr;
  record->tag = kDestroyedRecordTag;
  MemFree(record);
}

void CGFXD3DDevice::ListVertexBuffer(VertexBufferRecord* record) {
  VertexBufferRecord*& head = vertexBuffers.m_vertexBufferList;
  record->next = head;
  record->prev = nullptr;
  if (head != nullptr) head->prev = record;
  head = record;
}

void CGFXD3DDevice::UnlistVertexBuffer(VertexBufferRecord* record) {
  VertexBufferRecord*& head = vertexBuffers.m_vertexBufferList;
  if (record->prev != nullptr)
    record->prev->next = record->next;
  else if (head == record)
    head = record->next;
  if (record->next != nullptr) record->next->prev = record->prev;
  record->prev = record->next = nullptr;
}

VertexBufferRecord* CGFXD3DDevice::CreateEmptyVertexBuffer(const VertexBufferDesc* desc, uint8_t systemMemory) {
  if (desc == nullptr) return nullptr;
  VertexBufferRecord* record = NewVertexBufferRecord(*desc, systemMemory != 0);
  if (record == nullptr) return nullptr;
  if (vertexBuffers.m_hardwareTransform) ListVertexBuffer(record);
  return record;
}

// The buffer is filled through the device's own lock and unlock; one that
// cannot be filled, or optimized when the usage asks for it, is discarded
// whole. A failed unlock is not reported.
VertexBufferRecord* CGFXD3DDevice::CreateVertexBufferWithData(const VertexBufferDesc* desc, const void* data) {
  if (desc == nullptr || (data == nullptr && desc->vertexCount != 0)) return nullptr;
  VertexBufferRecord* record = NewVertexBufferRecord(*desc, false);
  if (record == nullptr) return nullptr;
  const uint32_t bytes = VertexSize(desc->vertexFormat) * desc->vertexCount;
  if (record->systemCopy != nullptr) std::memcpy(record->systemCopy, data, bytes);

  bool filled = LockForFilling(record);
  if (filled) {
    if (bytes != 0) std::memcpy(record->desc.vertices, data, bytes);
    const bool unlocked = UnlockVertexBuffer(record);
    if (unlocked && IsUsage(*desc, VertexBufferUsage::OptimizeAfterFill))
      filled = SUCCEEDED(record->buffer->Optimize(display.m_d3dDevice, 0));
  }
  if (!filled) {
    FreeVertexBufferRecord(record);
    return nullptr;
  }
  if (vertexBuffers.m_hardwareTransform) ListVertexBuffer(record);
  return record;
}

bool CGFXD3DDevice::DestroyVertexBuffer(VertexBufferRecord* record) {
  if (record == nullptr) return true;
  UnlistVertexBuffer(record);
  FreeVertexBufferRecord(record);
  return true;
}

VertexBufferDesc* CGFXD3DDevice::GetVertexBufferDesc(VertexBufferDesc* result, const VertexBufferRecord* record) {
  *result = record != nullptr ? record->desc : VertexBufferDesc{};
  return result;
}

// A video-memory buffer of the hardware transform-and-lighting device hands
// out its system copy without asking Direct3D.
bool CGFXD3DDevice::LockVertexBuffer(VertexBufferRecord* record, VertexBufferDesc* out) {
  if (record == nullptr) return false;
  if (!CatchUpSystemCopy(record)) return false;
  record->lockedDirect = 0;
  bool locked = false;
  if (LocksSystemCopy(*record)) {
    record->desc.vertices = record->systemCopy;
    locked = true;
  } else if (record->buffer != nullptr) {
    DWORD flags = kPlainLock;
    if (IsUsage(record->desc, VertexBufferUsage::WriteOnly))
      flags = kWriteOnceLock;
    else if (IsUsage(record->desc, VertexBufferUsage::ReadBack) && !vertexBuffers.m_hardwareTransform)
      flags = kReadBackLock;
    void* vertices = nullptr;
    locked = SUCCEEDED(record->buffer->Lock(flags, &vertices, nullptr));
    if (locked) record->desc.vertices = vertices;
  }
  if (locked && out != nullptr) *out = record->desc;
  return locked;
}

// The engine's lock of a read-back buffer is read-only, and what is written
// under a read-only lock may be lost: the data a buffer is made with goes in
// under a plain lock instead.
bool CGFXD3DDevice::LockForFilling(VertexBufferRecord* record) {
  const bool readOnlyLock = IsUsage(record->desc, VertexBufferUsage::ReadBack) && !vertexBuffers.m_hardwareTransform;
  if (!readOnlyLock) {
    VertexBufferDesc locked{};
    return LockVertexBuffer(record, &locked);
  }
  void* vertices = nullptr;
  if (FAILED(record->buffer->Lock(kPlainLock, &vertices, nullptr))) return false;
  record->desc.vertices = vertices;
  record->lockedDirect = 0;
  return true;
}

// Writes go straight to the Direct3D buffer; a system copy falls behind it.
bool CGFXD3DDevice::LockVertexBufferWriteOnly(VertexBufferRecord* record, VertexBufferDesc* out, uint8_t noOverwrite,
                                              uint8_t discard) {
  if (record == nullptr || record->buffer == nullptr) return false;
  const DWORD flags = DDLOCK_WRITEONLY | (noOverwrite ? DDLOCK_NOOVERWRITE : 0) | (discard ? DDLOCK_DISCARDCONTENTS : 0);
  void* vertices = nullptr;
  if (FAILED(record->buffer->Lock(flags, &vertices, nullptr))) return false;
  record->desc.vertices = vertices;
  record->lockedDirect = 1;
  if (LocksSystemCopy(*record) && record->systemCopy != nullptr) record->copyBehind = 1;
  if (out != nullptr) *out = record->desc;
  return true;
}

// Read-only: the buffer's own content does not change. A buffer still
// locked, lost or already optimized cannot be read; the copy stays behind
// and the next use tries again.
bool CGFXD3DDevice::CatchUpSystemCopy(VertexBufferRecord* record) {
  if (!record->copyBehind) return true;
  if (record->buffer == nullptr) return false;
  void* vertices = nullptr;
  if (FAILED(record->buffer->Lock(kReadBackLock, &vertices, nullptr))) return false;
  std::memcpy(record->systemCopy, vertices, record->systemCopySize);
  record->buffer->Unlock();
  record->copyBehind = 0;
  return true;
}

// What cannot be read back is lost with the buffer: the copy holds the
// newest content it has.
void CGFXD3DDevice::ReleaseKeepingCopy(VertexBufferRecord* record) {
  CatchUpSystemCopy(record);
  ReleaseField(record->buffer);
}

// A video-memory buffer with a system copy uploads the whole copy, unless
// the last lock wrote to the buffer itself.
bool CGFXD3DDevice::UnlockVertexBuffer(VertexBufferRecord* record) {
  if (record == nullptr || record->buffer == nullptr) return false;
  if (LocksSystemCopy(*record) && !record->lockedDirect) {
    void* target = nullptr;
    if (FAILED(record->buffer->Lock(kUploadLock, &target, nullptr))) return false;
    if (record->systemCopy != nullptr) std::memcpy(target, record->systemCopy, record->systemCopySize);
  }
  const bool unlocked = SUCCEEDED(record->buffer->Unlock());
  if (unlocked) record->desc.vertices = nullptr;
  return unlocked;
}

// The outcome shows only in the record's flag, which a rebuild follows.
// A copy that cannot catch up leaves the buffer unoptimized, so that it can
// still be read before a rebuild.
bool CGFXD3DDevice::OptimizeVertexBuffer(VertexBufferRecord* record) {
  if (record == nullptr || record->optimized || record->buffer == nullptr) return false;
  if (!CatchUpSystemCopy(record)) return false;
  record->optimized = SUCCEEDED(record->buffer->Optimize(display.m_d3dDevice, 0));
  return false;
}

// Ranges that reach past either buffer would make the platform read or write
// outside them: they answer false before anything is sent.
bool CGFXD3DDevice::ProcessVertexBuffer(uint32_t destinationIndex, uint32_t sourceIndex, uint32_t count,
                                        VertexBufferRecord* source, VertexBufferRecord* destination, uint8_t clip) {
  if (source == nullptr || destination == nullptr || source->buffer == nullptr || destination->buffer == nullptr ||
      display.m_d3dDevice == nullptr)
    return false;
  if (!Contains(*source, sourceIndex, count) || !Contains(*destination, destinationIndex, count)) return false;
  const bool normals = HasNormals(source->desc.vertexFormat);
  const DWORD operations = D3DVOP_TRANSFORM | (normals ? D3DVOP_LIGHT : 0) | (clip ? D3DVOP_CLIP : 0);
  ApplyWorldTransforms();
  SwitchLighting(normals);
  return SUCCEEDED(destination->buffer->ProcessVertices(operations, destinationIndex, count, source->buffer,
                                                        sourceIndex, display.m_d3dDevice, 0));
}

// The records leave the list but stay alive: the engine holds them.
void CGFXD3DDevice::ForgetListedVertexBuffers() {
  VertexBufferRecord* record = vertexBuffers.m_vertexBufferList;
  while (record != nullptr) {
    VertexBufferRecord* next = record->next;
    record->prev = record->next = nullptr;
    record = next;
  }
  vertexBuffers.m_vertexBufferList = nullptr;
}

// Every listed buffer is made again from its record, oldest first, filled
// from its system copy and optimized again where it had been. A listed
// system-memory buffer has no copy: it comes back empty.
bool CGFXD3DDevice::RebuildListedVertexBuffers() {
  if (display.m_direct3D == nullptr) return false;
  VertexBufferRecord* oldest = nullptr;
  for (VertexBufferRecord* record = vertexBuffers.m_vertexBufferList; record != nullptr; record = record->next) {
    ReleaseKeepingCopy(record);
    oldest = record;
  }
  StepSequence steps;
  for (VertexBufferRecord* record = oldest; record != nullptr; record = record->prev) {
    if (FAILED(display.m_direct3D->CreateVertexBuffer(&record->d3dDesc, &record->buffer, 0))) {
      steps.Record(false);
      continue;
    }
    if (record->systemCopy == nullptr) continue;
    void* vertices = nullptr;
    if (FAILED(record->buffer->Lock(kWriteOnceLock, &vertices, nullptr))) {
      steps.Record(false);
      continue;
    }
    std::memcpy(vertices, record->systemCopy, record->systemCopySize);
    steps.Record(record->buffer->Unlock());
    record->desc.vertices = nullptr;
    if (record->optimized) record->buffer->Optimize(display.m_d3dDevice, 0);
  }
  return steps.ok();
}

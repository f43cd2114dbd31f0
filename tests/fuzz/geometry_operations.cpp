// Matrices, camera, viewport, projected points, vertex buffers and the two
// draws, with vertices and indices the input makes (slots 37 to 48, 72 to
// 80, 99, 100, 151 to 156, 165 to 167 and 172).
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "device/d3d_device.h"
#include "tests/fuzz/device_session.h"

namespace fuzz {
namespace {

// Engine vertex formats: the usual layouts, transformed ones, every count
// of texture sets, the extra value and the blend field; any 13 bits now and
// then.
constexpr uint32_t kVertexFormats[] = {
    0x001, 0x002, 0x005, 0x009, 0x00A, 0x00D, 0x01A, 0x01D, 0x101, 0x109, 0x10D, 0x11A, 0x105,
    0x125, 0x145, 0x165, 0x201, 0x20D, 0x405, 0x40D, 0x805, 0xC01, 0x1001, 0x000, 0x060, 0x1FFF,
};
// Usage 2 is the read-back kind: UseLockedVertices reads such a buffer after a lock, where it
// fills the others.
constexpr uint32_t kBufferUsages[] = {0, 1, 2, 3, 4, 0xFFFFFFFF};
// What a vertex buffer the platform can make holds at most, and a little over.
constexpr uint32_t kLargestFilledBuffer = 70000;
// Vertices and indices the input gives a draw, at most: 128 triangles that
// may each cover the whole target keep an input within seconds under the
// sanitizers.
constexpr uint32_t kLargestDrawnVertices = 4096;
// PickIndices folds a longer list back under this bound, so it never hands a draw more than 384
// indices.
constexpr uint32_t kLargestIndexList = 384;
// The last two values lie far outside the small ones, so SetMatrix and GetMatrix also pass the
// device targets well out of the usual run.
constexpr int32_t kMatrixTargets[] = {0, 1, 2, 3, -1, 0x7FFFFFFF};

uint32_t PickVertexFormat(FuzzInput& in) {
  // The mask keeps bits 0 to 12, so a free choice reaches at most 0x1FFF, the last entry of the
  // table.
  return in.OneIn(5) ? static_cast<uint32_t>(in.U16() & 0x1FFF) : in.Pick(kVertexFormats);
}

// Positions where the camera and the screen can see them most of the
// time; pre-transformed ones in screen pixels of a small window. The rest
// of each vertex is colours and coordinates, and a few extremes.
void FillVertices(uint8_t* data, uint32_t count, uint32_t format, Filler& filler) {
  // The engine's own size is the stride between vertices, so data must hold at least count times
  // this many bytes.
  const uint32_t size = EngineVertexSize(format);
  // A vertex counts as transformed when bit 0x002 is set and the bits 0x1C00 are all clear: 0x00A
  // is transformed, while 0x1FFF has both and is filled as an untransformed one.
  const bool transformed = (format & 0x002) != 0 && (format & 0x1C00) == 0;
  for (uint32_t v = 0; v < count; ++v) {
    uint8_t* vertex = data + static_cast<std::size_t>(v) * size;
    // Only whole 4-byte words are written; if a size were not a multiple of 4, the bytes left over
    // at the end of each vertex would keep what they held.
    for (uint32_t word = 0; word * 4 + 4 <= size; ++word) {
      // This draw is made for every word, even where a line below replaces it. The filler's
      // sequence depends on the number and order of draws, so reordering these lines changes the
      // vertices a given seed makes.
      float value = filler.Between(-2.0f, 2.0f);
      if (word < 3 && !transformed) value = filler.Between(-4.0f, 4.0f);
      // The ranges of x and y reach 16 pixels past each side of a 160 by 120 area, so some
      // triangles cross its edges and need clipping.
      if (transformed && word == 0) value = filler.Between(-16.0f, 176.0f);
      if (transformed && word == 1) value = filler.Between(-16.0f, 136.0f);
      if (transformed && word == 2) value = filler.Between(0.0f, 1.0f);
      // The fourth word of a transformed vertex stays above zero here; only the special values
      // below can make it zero or negative.
      if (transformed && word == 3) value = filler.Between(0.05f, 2.0f);
      uint32_t bits = std::bit_cast<uint32_t>(value);
      // One word in 64 becomes an edge float and another one in 64 raw random bits, so about one
      // word in 32 is unusual. In a vertex of 8 words that touches a little over a fifth of the
      // vertices.
      const uint32_t special = filler.Below(64);
      if (special == 0) bits = std::bit_cast<uint32_t>(kEdgeFloats[filler.Below(std::size(kEdgeFloats))]);
      if (special == 1) bits = static_cast<uint32_t>(filler.Next());
      // Copying the bits makes no demand on the alignment of data, which is a plain byte pointer,
      // and keeps NaN patterns as they are.
      std::memcpy(vertex + word * 4, &bits, 4);
    }
  }
}

// Indices within the vertices given, or now and then one past them (the
// device refuses those).
std::vector<uint16_t> PickIndices(FuzzInput& in, uint32_t vertexCount) {
  // The argument grows with the vertices up to 64 of them: 10 vertices give 36, and 64 or more
  // give 198.
  uint32_t count = in.Count(3 * std::min<uint32_t>(vertexCount, 64) + 6);
  // Counts up to 384 stay as they are and larger ones wrap: 385 becomes an empty list and 400
  // becomes 15.
  if (count > kLargestIndexList) count %= kLargestIndexList + 1;
  std::vector<uint16_t> indices(count);
  Filler filler(in.Seed());
  // At least 1, so that a draw without vertices still has a range to pick from and gets index 0;
  // at most 0x10000, so that the largest index, 0xFFFF, survives the cast to 16 bits.
  const uint32_t reach = std::max<uint32_t>(1, std::min<uint32_t>(vertexCount, 0x10000));
  for (uint16_t& index : indices) index = static_cast<uint16_t>(filler.Below(reach));
  // Spoils a single index, with 0xFFFF or with the vertex count itself, the first index past the
  // end: for 3 vertices that is 3. The test for an empty list comes first because there would be
  // no element to replace.
  if (!indices.empty() && in.OneIn(5))
    indices[in.Below(count)] = in.Bool() ? 0xFFFF : static_cast<uint16_t>(std::min<uint32_t>(vertexCount, 0xFFFF));
  return indices;
}

// The answer points into the caller's vector, so that vector must stay alive and unchanged until
// the draw returns.
const uint16_t* IndicesOrNull(FuzzInput& in, const std::vector<uint16_t>& indices) {
  // The data of an empty vector may be a null pointer. Pointing at this static value instead keeps
  // the empty list and the null list two separate cases, and the pointer stays valid after the
  // return.
  static const uint16_t kNoIndex = 0;
  if (in.OneIn(16)) return nullptr;
  return indices.empty() ? &kNoIndex : indices.data();
}

// Four kinds in equal shares: the exact identity, the identity slightly disturbed, elements around
// -4 to 4, and whatever floats the input gives.
Matrix43 PickMatrix(FuzzInput& in) {
  Matrix43 matrix = kIdentity43;
  const uint8_t choice = in.Byte() % 4;
  if (choice == 0) return matrix;
  for (float& element : matrix.m) {
    // Added to the identity rather than put in its place, so the matrix stays close to one that
    // leaves points where they are.
    if (choice == 1) element += in.FloatNear(-0.5f, 0.5f);
    if (choice == 2) element = in.FloatNear(-4.0f, 4.0f);
    if (choice == 3) element = in.Float();
  }
  return matrix;
}

// What the engine reads of an answer: every float of it.
void Read(const float* values, int count) {
  // Loads each element, so count must match what the device hands out; an array that is too short
  // shows up here as a bad read under the sanitizers.
  for (int i = 0; i < count; ++i) answersRead = std::bit_cast<uint32_t>(values[i]);
}

void SetLocalMatrixEnabled(Session& s, FuzzInput& in) {
  // Here and in the operations below, arguments are taken from the input before Invoke, which
  // leaves the device call alone inside the lambda.
  const bool enable = in.Bool();
  s.Invoke(37, [&] { return s.device().SetLocalMatrixEnabled(enable); });
}

void IsLocalMatrixEnabled(Session& s, FuzzInput&) { s.Invoke(38, [&] { return s.device().IsLocalMatrixEnabled(); }); }
void ApplyWorldTransforms(Session& s, FuzzInput&) { s.Invoke(39, [&] { return s.device().ApplyWorldTransforms(); }); }

// A null matrix is the identity for the local and world matrices only.
void SetMatrix(Session& s, FuzzInput& in) {
  const auto target = static_cast<MatrixTarget>(in.Pick(kMatrixTargets));
  const Matrix43 matrix = PickMatrix(in);
  // For the view matrix the test stops before OneIn, so no null is passed and that choice is not
  // taken from the input at all.
  const bool identity = target != MatrixTarget::View && in.OneIn(6);
  s.Invoke(40, [&] { return s.device().SetMatrix(identity ? nullptr : &matrix, target); });
}

void GetMatrix(Session& s, FuzzInput& in) {
  const auto target = static_cast<MatrixTarget>(in.Pick(kMatrixTargets));
  Matrix43 matrix{};
  s.Invoke(41, [&] { return s.device().GetMatrix(&matrix, target); });
}

void GetFrustumPlanes(Session& s, FuzzInput& in) {
  const int32_t ignored = in.I32();
  // The answer is used as a pointer to 16 floats without a null check, so the device has to return
  // one whatever state it is in.
  Read(s.Invoke(42, [&] { return s.device().GetFrustumPlanes(ignored); }), 16);
}

void SetFrustumPlanesEnabled(Session& s, FuzzInput& in) {
  // Mostly 0 or 1; one time in four any word, as the parameter is an integer and not a bool.
  const auto enable = static_cast<int32_t>(in.OneIn(4) ? in.Word() : in.Below(2));
  s.Invoke(43, [&] { return s.device().SetFrustumPlanesEnabled(enable); });
}

void GetObjectToCameraMatrix(Session& s, FuzzInput&) {
  // The matrix is read through the returned pointer after the call, all 12 floats of its four rows
  // of three.
  Read(s.Invoke(44, [&] { return s.device().GetObjectToCameraMatrix(); })->m, 12);
}

void SetCamera(Session& s, FuzzInput& in) {
  // The elements of a braced list are evaluated from left to right, so x, y and z take their input
  // in a fixed order; as plain function arguments they would not.
  const float position[3] = {in.FloatNear(-8.0f, 8.0f), in.FloatNear(-8.0f, 8.0f), in.FloatNear(-8.0f, 8.0f)};
  // The range of the three angles goes a little past 2 pi, about 6.28, in both directions, so
  // angles beyond a full turn in radians occur too.
  const float yaw = in.FloatNear(-7.0f, 7.0f);
  const float pitch = in.FloatNear(-7.0f, 7.0f);
  const float roll = in.FloatNear(-7.0f, 7.0f);
  const float zoom = in.FloatNear(0.0f, 4.0f);
  s.Invoke(45, [&] { return s.device().SetCamera(position, yaw, pitch, roll, zoom); });
}

// Arrays as long as count points at their strides; a count of 0 or less
// projects nothing, as the device says.
void ProjectPoints(Session& s, FuzzInput& in) {
  constexpr int32_t kCounts[] = {-1, 0, 1, 2, 3, 7, 16, 64};
  // Strides are in bytes. A source point takes at least three floats and a result at least four,
  // and every stride is a multiple of 4, so the divisions below leave no remainder.
  constexpr int32_t kSourceStrides[] = {12, 16, 20, 32};
  constexpr int32_t kResultStrides[] = {16, 20, 32};
  const int32_t count = in.Pick(kCounts);
  const int32_t sourceStride = in.Pick(kSourceStrides);
  const int32_t resultStride = in.Pick(kResultStrides);
  // Counts of -1 and 0 still get room for one point, so the arrays are never empty and source[0]
  // exists below. With 3 points at a stride of 20 the source has 15 floats.
  const std::size_t points = static_cast<std::size_t>(std::max(count, 1));
  std::vector<float> source(points * static_cast<std::size_t>(sourceStride) / sizeof(float));
  std::vector<float> result(points * static_cast<std::size_t>(resultStride) / sizeof(float));
  Filler filler(in.Seed());
  for (float& value : source) value = filler.Between(-10.0f, 10.0f);
  // Only the first float of the first point can be an extreme one; the rest stay within -10 to 10.
  if (in.OneIn(4)) source[0] = in.Float();
  s.Invoke(46, [&] {
    return s.device().ProjectPoints(source.data(), sourceStride, result.data(), resultStride, count);
  });
}

int32_t PickPrimitiveType(FuzzInput& in) {
  // Types 0 to 5 mostly, and one time in twelve any 32-bit value.
  return in.OneIn(12) ? static_cast<int32_t>(in.Word()) : static_cast<int32_t>(in.Below(6));
}

// A buffer is drawn from, processed, optimized or destroyed unlocked.
BufferEntry* UnlockedBuffer(Session& s, FuzzInput& in) {
  BufferEntry* entry = s.PickBuffer(in);
  // Null means either that there was no buffer to pick or that its release failed; callers treat
  // both alike.
  if (entry == nullptr || !s.Release(*entry)) return nullptr;
  return entry;
}

// A range of a buffer: inside it mostly, negative (which the draw takes
// for the whole buffer) or past its end now and then; the device refuses a
// range past the buffer.
struct Range {
  int32_t start;
  int32_t count;
};

int32_t PickRangeValue(FuzzInput& in, uint32_t bound) {
  // Of the eight choices, five stay inside. With a bound of 100 they give 0 to 100, choice 2 gives
  // 100 to 102, and the other two give -1 or any word.
  const uint8_t choice = in.Byte() % 8;
  if (choice == 0) return -1;
  if (choice == 1) return static_cast<int32_t>(in.Word());
  if (choice == 2) return static_cast<int32_t>(bound + in.Below(3));
  // The bound itself is included, so a start may sit right at the end of a buffer and a count may
  // take all that is left.
  return static_cast<int32_t>(in.Below(std::min<uint32_t>(bound, 0xFFFF) + 1));
}

Range PickRange(FuzzInput& in, uint32_t vertexCount) {
  const int32_t start = PickRangeValue(in, vertexCount);
  // The room after the start: a start of 60 in 100 vertices leaves 40. A start that is negative or
  // past the end has no such room, so the whole count is the bound then. The sign is tested before
  // the cast, which would turn a negative start into a huge one.
  const uint32_t left = start >= 0 && static_cast<uint32_t>(start) <= vertexCount ? vertexCount - start : vertexCount;
  return Range{start, PickRangeValue(in, left)};
}

void DrawIndexedVertexBuffer(Session& s, FuzzInput& in) {
  const int32_t type = PickPrimitiveType(in);
  BufferEntry* entry = UnlockedBuffer(s, in);
  VertexBufferRecord* buffer = entry != nullptr ? entry->record : nullptr;
  // Without a usable buffer the draw is mostly skipped; one time in eight it goes on with a null
  // buffer and a vertex count of 0.
  if (buffer == nullptr && !in.OneIn(8)) return;
  const uint32_t bufferCount = buffer != nullptr ? buffer->desc.vertexCount : 0;
  const Range range = PickRange(in, bufferCount);
  // Indices are picked for the range and not for the buffer: a count of 20 out of 100 vertices
  // gives indices below 20. A negative count stands for the whole buffer, so the buffer's count is
  // used then.
  const std::vector<uint16_t> indices =
      PickIndices(in, range.count < 0 ? bufferCount : static_cast<uint32_t>(range.count));
  // The size of the list is passed on even when this is null, so the device also meets a missing
  // list with a count above 0.
  const uint16_t* indexData = IndicesOrNull(in, indices);
  const uint32_t ignored = in.Word();
  s.Invoke(47, [&] {
    return s.device().DrawIndexedVertexBuffer(type, buffer, indexData, static_cast<uint32_t>(indices.size()),
                                              range.start, range.count, ignored);
  });
}

void DrawIndexedVertices(Session& s, FuzzInput& in) {
  const int32_t type = PickPrimitiveType(in);
  const uint32_t format = PickVertexFormat(in);
  uint32_t vertexCount = in.Count(48);
  // Counts up to 4096 are kept and larger ones wrap: 4097 becomes 0 and 5000 becomes 903.
  if (vertexCount > kLargestDrawnVertices) vertexCount %= kLargestDrawnVertices + 1;
  // At least one byte, so that a draw of no vertices still passes a real pointer; null comes only
  // from the choice further down.
  std::vector<uint8_t> vertices(std::max<std::size_t>(1, std::size_t{vertexCount} * EngineVertexSize(format)));
  Filler filler(in.Seed());
  FillVertices(vertices.data(), vertexCount, format, filler);
  const std::vector<uint16_t> indices = PickIndices(in, vertexCount);
  const uint16_t* indexData = IndicesOrNull(in, indices);
  const void* vertexData = in.OneIn(16) ? nullptr : vertices.data();
  const uint32_t ignored = in.Word();
  s.Invoke(48, [&] {
    return s.device().DrawIndexedVertices(type, format, vertexData, vertexCount, indexData,
                                          static_cast<uint32_t>(indices.size()), ignored);
  });
}

VertexBufferDesc PickBufferDesc(FuzzInput& in, uint32_t largestCount) {
  VertexBufferDesc desc{};
  desc.userData = in.U32();
  desc.usage = in.Pick(kBufferUsages);
  desc.vertexCount = in.Count(100);
  // When largestCount is the highest 32-bit value, adding 1 would wrap to 0, but no count can
  // exceed that bound, so the division is never reached. With 70000 a count of 100000 becomes
  // 29999.
  if (desc.vertexCount > largestCount) desc.vertexCount %= largestCount + 1;
  // The vertices travel as a separate argument of the create call, not in the description.
  desc.vertices = nullptr;
  desc.vertexFormat = PickVertexFormat(in);
  return desc;
}

void MakeRoomForBuffer(Session& s, FuzzInput& in) {
  // Runs before a new buffer is made, so that the list does not grow past kMaxBuffers.
  // PickBuffer's answer is used unchecked, which relies on the full list having something to pick.
  if (s.buffers().size() >= kMaxBuffers) s.DestroyBuffer(*s.PickBuffer(in));
}

// The data holds vertexCount vertices of the format; none is needed for
// an empty buffer.
void CreateVertexBufferWithData(Session& s, FuzzInput& in) {
  MakeRoomForBuffer(s, in);
  const VertexBufferDesc desc = PickBufferDesc(in, kLargestFilledBuffer);
  const std::size_t bytes = std::size_t{desc.vertexCount} * EngineVertexSize(desc.vertexFormat);
  std::vector<uint8_t> data(std::max<std::size_t>(1, bytes));
  Filler filler(in.Seed());
  FillVertices(data.data(), desc.vertexCount, desc.vertexFormat, filler);
  // Null is given only for a count of 0, and only then is the extra choice taken from the input.
  const void* given = desc.vertexCount == 0 && in.Bool() ? nullptr : data.data();
  s.AddBuffer(s.Invoke(72, [&] { return s.device().CreateVertexBufferWithData(&desc, given); }), desc);
}

void CreateEmptyVertexBuffer(Session& s, FuzzInput& in) {
  MakeRoomForBuffer(s, in);
  // No vertices are filled in here, so the count needs no bound and sizes far beyond any real
  // buffer reach the device.
  const VertexBufferDesc desc = PickBufferDesc(in, std::numeric_limits<uint32_t>::max());
  const uint8_t systemMemory = in.Bool() ? 0 : in.Byte();
  s.AddBuffer(s.Invoke(73, [&] { return s.device().CreateEmptyVertexBuffer(&desc, systemMemory); }), desc);
}

void DestroyVertexBuffer(Session& s, FuzzInput& in) {
  if (BufferEntry* entry = s.PickBuffer(in)) s.DestroyBuffer(*entry);
}

void GetVertexBufferDesc(Session& s, FuzzInput& in) {
  BufferEntry* entry = s.PickBuffer(in);
  // Null when there is no buffer, and one time in eight even when there is. A locked buffer is not
  // released first, so descriptions are asked for in both states.
  const VertexBufferRecord* record = entry == nullptr || in.OneIn(8) ? nullptr : entry->record;
  VertexBufferDesc desc{};
  s.Invoke(75, [&] { return s.device().GetVertexBufferDesc(&desc, record); });
}

// What a lock hands out is vertexCount vertices of the buffer's format: a
// read-back buffer is read, any other written.
void UseLockedVertices(int slot, const VertexBufferDesc& locked, FuzzInput& in) {
  const std::size_t bytes = std::size_t{locked.vertexCount} * EngineVertexSize(locked.vertexFormat);
  // A missing pointer is a fault only if there are bytes to hand out; for an empty buffer null is
  // accepted.
  if (locked.vertices == nullptr && bytes != 0) ReportFault(SlotName(slot), "answered true without locked vertices");
  if (locked.vertices == nullptr) return;
  auto* vertices = static_cast<uint8_t*>(locked.vertices);
  if (locked.usage == 2) {
    // Every byte is loaded, so a mapping shorter than the description claims is noticed by the
    // sanitizers.
    for (std::size_t i = 0; i < bytes; ++i) answersRead = vertices[i];
    return;
  }
  Filler filler(in.Seed());
  FillVertices(vertices, locked.vertexCount, locked.vertexFormat, filler);
}

void LockVertexBuffer(Session& s, FuzzInput& in) {
  BufferEntry* entry = UnlockedBuffer(s, in);
  if (entry == nullptr) return;
  VertexBufferRecord* record = entry->record;
  VertexBufferDesc locked{};
  // The answer is kept in the entry, since UnlockVertexBuffer goes by it to tell whether there is
  // a lock to undo. The buffer is left locked on purpose of later operations, which release it
  // when they need to.
  entry->locked = s.Invoke(76, [&] { return s.device().LockVertexBuffer(record, &locked); });
  if (entry->locked) UseLockedVertices(76, locked, in);
}

void LockVertexBufferWriteOnly(Session& s, FuzzInput& in) {
  BufferEntry* entry = UnlockedBuffer(s, in);
  if (entry == nullptr) return;
  VertexBufferRecord* record = entry->record;
  VertexBufferDesc locked{};
  // Both flags run from 0 to 3, so values other than plain 0 and 1 are tried as well.
  const uint8_t noOverwrite = in.Byte() & 3;
  const uint8_t discard = in.Byte() & 3;
  entry->locked =
      s.Invoke(77, [&] { return s.device().LockVertexBufferWriteOnly(record, &locked, noOverwrite, discard); });
  if (entry->locked) {
    // Overwrites the local copy only. Without it a buffer of usage 2 would be read in
    // UseLockedVertices, although this lock is for writing.
    locked.usage = 1;
    UseLockedVertices(77, locked, in);
  }
}

// Only a locked buffer is unlocked.
void UnlockVertexBuffer(Session& s, FuzzInput& in) {
  BufferEntry* entry = s.PickBuffer(in);
  // Does nothing for a buffer that is not locked, so the device never gets an unlock without a
  // lock from here.
  if (entry != nullptr && entry->locked) s.Release(*entry);
}

void OptimizeVertexBuffer(Session& s, FuzzInput& in) {
  BufferEntry* entry = UnlockedBuffer(s, in);
  if (entry == nullptr) return;
  VertexBufferRecord* record = entry->record;
  s.Invoke(79, [&] { return s.device().OptimizeVertexBuffer(record); });
}

// The destination takes transformed vertices: the engine picks such a
// buffer when it has one, most of the time.
BufferEntry* ProcessingDestination(Session& s, FuzzInput& in) {
  // Two times in three the first matching buffer that can be released is taken. The mask wants bit
  // 0x002 set and 0x001 and 0x1C00 clear: 0x11A passes, 0x105 does not. If none matches, any
  // buffer will do.
  if (!in.OneIn(3))
    for (BufferEntry& entry : s.buffers())
      if ((entry.record->desc.vertexFormat & 0x1C03) == 0x002 && s.Release(entry)) return &entry;
  return UnlockedBuffer(s, in);
}

void ProcessVertexBuffer(Session& s, FuzzInput& in) {
  BufferEntry* sourceEntry = UnlockedBuffer(s, in);
  // Nothing keeps this from being the source buffer again, so processing a buffer into itself is
  // tried too.
  BufferEntry* destinationEntry = ProcessingDestination(s, in);
  if (sourceEntry == nullptr || destinationEntry == nullptr) return;
  VertexBufferRecord* source = sourceEntry->record;
  VertexBufferRecord* destination = destinationEntry->record;
  const Range from = PickRange(in, source->desc.vertexCount);
  // Bounded by the destination's own size without regard to the count, so index and count can each
  // be in range and still run past the end together. A -1 arrives as 0xFFFFFFFF after the cast.
  const auto destinationIndex = static_cast<uint32_t>(PickRangeValue(in, destination->desc.vertexCount));
  const auto sourceIndex = static_cast<uint32_t>(from.start);
  const auto count = static_cast<uint32_t>(from.count);
  const uint8_t clip = in.Byte() & 3;
  s.Invoke(80, [&] {
    return s.device().ProcessVertexBuffer(destinationIndex, sourceIndex, count, source, destination, clip);
  });
}

void SetViewport(Session& s, FuzzInput& in) {
  ViewportDesc viewport{};
  // One choice covers all four numbers: either all are small or all are any word. The small ones
  // go slightly beyond a 160 by 120 area, and position plus size can go well beyond it.
  const bool edges = in.OneIn(4);
  viewport.y = edges ? in.Word() : in.Below(140);
  viewport.x = edges ? in.Word() : in.Below(180);
  viewport.width = edges ? in.Word() : in.Below(180);
  viewport.height = edges ? in.Word() : in.Below(140);
  for (float& value : viewport.reserved) value = in.FloatNear(-1.0f, 1.0f);
  viewport.minZ = in.FloatNear(0.0f, 0.5f);
  viewport.maxZ = in.FloatNear(0.5f, 1.0f);
  // The two plane ranges overlap between 1 and 2, so the near plane can lie behind the far one,
  // for example 1.8 against 1.2.
  viewport.nearPlane = in.FloatNear(0.0f, 2.0f);
  viewport.farPlane = in.FloatNear(1.0f, 800.0f);
  s.Invoke(99, [&] { return s.device().SetViewport(&viewport); });
}

void GetViewport(Session& s, FuzzInput&) {
  ViewportDesc viewport{};
  s.Invoke(100, [&] { return s.device().GetViewport(&viewport); });
}

void IsVertexBlendSupported(Session& s, FuzzInput&) {
  s.Invoke(151, [&] { return s.device().IsVertexBlendSupported(); });
}
void GetMaxBlendMatrices(Session& s, FuzzInput&) { s.Invoke(152, [&] { return s.device().GetMaxBlendMatrices(); }); }

int32_t PickBlendIndex(FuzzInput& in) {
  // Index 0 or 1 mostly, and one time in eight any 32-bit value.
  return in.OneIn(8) ? static_cast<int32_t>(in.Word()) : static_cast<int32_t>(in.Below(2));
}

void SetBlendMatrix(Session& s, FuzzInput& in) {
  const int32_t index = PickBlendIndex(in);
  // Unlike SetMatrix, this operation always passes a matrix and never null.
  const Matrix43 matrix = PickMatrix(in);
  s.Invoke(153, [&] { return s.device().SetBlendMatrix(index, &matrix); });
}

void GetBlendMatrix(Session& s, FuzzInput& in) {
  const int32_t index = PickBlendIndex(in);
  Matrix43 matrix{};
  s.Invoke(154, [&] { return s.device().GetBlendMatrix(index, &matrix); });
}

void SetBlendMatrixCount(Session& s, FuzzInput& in) {
  // Counts 0 to 3 mostly, and one time in six any word.
  const auto count = static_cast<int32_t>(in.OneIn(6) ? in.Word() : in.Below(4));
  s.Invoke(155, [&] { return s.device().SetBlendMatrixCount(count); });
}

void GetBlendMatrixCount(Session& s, FuzzInput&) { s.Invoke(156, [&] { return s.device().GetBlendMatrixCount(); }); }

void GetViewTransform(Session& s, FuzzInput&) {
  // Reads on from _11 through the 16 floats that lie one after another in the matrix; the returned
  // pointer is not checked for null.
  Read(&s.Invoke(165, [&] { return s.device().GetViewTransform(); })->_11, 16);
}

void GetProjectionTransform(Session& s, FuzzInput&) {
  Read(&s.Invoke(166, [&] { return s.device().GetProjectionTransform(); })->_11, 16);
}

void GetScreenTransform(Session& s, FuzzInput&) {
  Read(&s.Invoke(167, [&] { return s.device().GetScreenTransform(); })->_11, 16);
}

// The implementation's own operation, after the interface's last slot.
void DrawTestQuad(Session& s, FuzzInput&) {
  // The cast is not checked at run time, so it holds only while the session's device really is a
  // CGFXD3DDevice.
  s.Invoke(172, [&] { static_cast<CGFXD3DDevice&>(s.device()).DrawTestQuad(); });
}

}  // namespace

void AddGeometryOperations(std::vector<Operation>& operations) {
  const Operation added[] = {
      {"SetLocalMatrixEnabled", false, SetLocalMatrixEnabled},
      {"IsLocalMatrixEnabled", false, IsLocalMatrixEnabled},
      {"ApplyWorldTransforms", false, ApplyWorldTransforms},
      {"SetMatrix", false, SetMatrix},
      {"GetMatrix", false, GetMatrix},
      {"GetFrustumPlanes", false, GetFrustumPlanes},
      {"SetFrustumPlanesEnabled", false, SetFrustumPlanesEnabled},
      {"GetObjectToCameraMatrix", false, GetObjectToCameraMatrix},
      {"SetCamera", false, SetCamera},
      {"ProjectPoints", true, ProjectPoints},
      {"DrawIndexedVertexBuffer", true, DrawIndexedVertexBuffer},
      {"DrawIndexedVertices", true, DrawIndexedVertices},
      {"CreateVertexBufferWithData", true, CreateVertexBufferWithData},
      {"CreateEmptyVertexBuffer", true, CreateEmptyVertexBuffer},
      {"DestroyVertexBuffer", true, DestroyVertexBuffer},
      {"GetVertexBufferDesc", false, GetVertexBufferDesc},
      {"LockVertexBuffer", true, LockVertexBuffer},
      {"LockVertexBufferWriteOnly", true, LockVertexBufferWriteOnly},
      {"UnlockVertexBuffer", true, UnlockVertexBuffer},
      {"OptimizeVertexBuffer", true, OptimizeVertexBuffer},
      {"ProcessVertexBuffer", true, ProcessVertexBuffer},
      {"SetViewport", false, SetViewport},
      {"GetViewport", false, GetViewport},
      {"IsVertexBlendSupported", false, IsVertexBlendSupported},
      {"GetMaxBlendMatrices", false, GetMaxBlendMatrices},
      {"SetBlendMatrix", false, SetBlendMatrix},
      {"GetBlendMatrix", false, GetBlendMatrix},
      {"SetBlendMatrixCount", false, SetBlendMatrixCount},
      {"GetBlendMatrixCount", false, GetBlendMatrixCount},
      {"GetViewTransform", false, GetViewTransform},
      {"GetProjectionTransform", false, GetProjectionTransform},
      {"GetScreenTransform", false, GetScreenTransform},
      {"DrawTestQuad", true, DrawTestQuad},
  };
  // Appended at the end, so operations already in the list keep their places and these follow in
  // table order.
  operations.insert(operations.end(), std::begin(added), std::end(added));
}

}  // namespace fuzz

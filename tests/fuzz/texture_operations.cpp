// Texture records, image surfaces and the back-buffer record: creation,
// locks with the pixels written into what they describe, palettes, colour
// keys, blits, fills, binding and filters (slots 21 to 36, 59 to 71, 138).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "tests/fuzz/device_session.h"

namespace fuzz {
namespace {

// Beside three small values the table holds -1 and the largest signed word, so usages far outside
// a small enumeration are tried as often as the entries are picked.
constexpr int32_t kUsages[] = {0, 1, 2, -1, 0x7FFFFFFF};
// The counts run from none through small numbers to both ends of the signed range. 0x80000000 does
// not fit an int32_t and braces forbid narrowing, hence the cast; it becomes the most negative
// value.
constexpr int32_t kLevelCounts[] = {0, 1, 2, 3, 5, 9, 10, -1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)};

// A full table makes room by destroying one of its records.
void MakeRoomForTexture(Session& s, FuzzInput& in) {
  // The pick is dereferenced without a null test because a table that has reached kMaxTextures has
  // an entry to give.
  if (s.textures().size() >= kMaxTextures) s.DestroyTexture(*s.PickTexture(in));
}

// A record, now and then null where the device takes null.
TextureRecord* RecordOrNull(Session& s, FuzzInput& in) {
  TextureEntry* entry = s.PickTexture(in);
  // The conditional binds more loosely than the or, so this reads: null if there is no entry or on
  // a one in sixteen draw, otherwise the record. An empty table skips that draw.
  return entry == nullptr || in.OneIn(16) ? nullptr : entry->record;
}

// A lock that answers true describes memory to write.
void CheckLocked(int slot, const TextureDesc& locked) {
  // The callers go on to WritePixels with this same description, so null bits or a pitch of zero
  // or less would make them write through a bad address or over one row again and again.
  if (locked.bits == nullptr || locked.pitch <= 0) ReportFault(SlotName(slot), "answered true without locked memory");
}

// The engine reads the description and fills what the lock gave it.
void FillLocked(Session& s, TextureRecord* record, FuzzInput& in) {
  // LockTexture answers only yes or no, so the address and pitch have to be fetched with a second
  // call, through slot 25.
  TextureDesc locked{};
  s.Invoke(25, [&] { return s.device().GetTextureDesc(&locked, record); });
  // The fault is charged to slot 27 although slot 25 filled the description, because it is the
  // lock's true answer that is being tested.
  CheckLocked(27, locked);
  // The filler is seeded from the input, which ties the pixels written to the input and not to the
  // run.
  Filler filler(in.Seed());
  WritePixels(locked, filler);
}

void GetBackBufferTexture(Session& s, FuzzInput& in) {
  MakeRoomForTexture(s, in);
  // Nobody asked for this surface by description, so null goes where the creating operations pass
  // theirs. The answer takes a place in the same table, which is why room is made first here too.
  s.AddTexture(s.Invoke(21, [&] { return s.device().GetBackBufferTexture(); }), TextureKind::BackBuffer, nullptr);
}

void CreateImageSurface(Session& s, FuzzInput& in) {
  MakeRoomForTexture(s, in);
  // The Bool argument is evaluated before PickTextureDesc begins, so that draw comes ahead of the
  // ones for the description itself.
  const TextureDesc desc = s.PickTextureDesc(in, in.Bool());
  s.AddTexture(s.Invoke(22, [&] { return s.device().CreateImageSurface(&desc); }), TextureKind::Image, &desc);
}

void IsSurfaceOptionSupported(Session& s, FuzzInput& in) {
  const uint32_t option = in.Word();
  s.Invoke(23, [&] { return s.device().IsSurfaceOptionSupported(option); });
}

// The entry is handed to the session as it is, locked or not; the unlocking step that locks and
// blits go through is not used here.
void DestroyTexture(Session& s, FuzzInput& in) {
  if (TextureEntry* entry = s.PickTexture(in)) s.DestroyTexture(*entry);
}

void GetTextureDesc(Session& s, FuzzInput& in) {
  // Nothing is unlocked for this question, so the device may be asked to describe a record in the
  // middle of a lock, or no record.
  TextureRecord* record = RecordOrNull(s, in);
  TextureDesc desc{};
  s.Invoke(25, [&] { return s.device().GetTextureDesc(&desc, record); });
}

// A lock comes only after the unlock of the one before.
TextureEntry* UnlockedTexture(Session& s, FuzzInput& in) {
  TextureEntry* entry = s.PickTexture(in);
  // Release answering false means the record could not be freed of its lock. The operation is then
  // given up, since going on would lock it twice.
  if (entry == nullptr || !s.Release(*entry)) return nullptr;
  return entry;
}

void LockAndDescribeTexture(Session& s, FuzzInput& in) {
  TextureEntry* entry = UnlockedTexture(s, in);
  if (entry == nullptr) return;
  TextureDesc locked{};
  TextureRecord* record = entry->record;
  // The mark takes the device's answer either way, so a refused lock leaves the entry counted as
  // unlocked and later operations need not release it.
  entry->locked = s.Invoke(26, [&] { return s.device().LockAndDescribeTexture(record, &locked); });
  // A refused lock gives no memory to write, so the operation stops before the check and before a
  // seed is drawn.
  if (!entry->locked) return;
  CheckLocked(26, locked);
  Filler filler(in.Seed());
  // The lock is still held when the operation ends. It lasts until UnlockTexture picks this entry
  // or a later operation releases it through UnlockedTexture.
  WritePixels(locked, filler);
}

void LockTexture(Session& s, FuzzInput& in) {
  TextureEntry* entry = UnlockedTexture(s, in);
  if (entry == nullptr) return;
  TextureRecord* record = entry->record;
  entry->locked = s.Invoke(27, [&] { return s.device().LockTexture(record); });
  // The entry is already marked locked at this point, so the mark is right even while the pixels
  // are being written.
  if (entry->locked) FillLocked(s, record, in);
}

// Unlocking a record that is not locked does nothing, as the device says.
void UnlockTexture(Session& s, FuzzInput& in) {
  TextureEntry* entry = s.PickTexture(in);
  if (entry == nullptr) return;
  TextureRecord* record = entry->record;
  s.Invoke(28, [&] { s.device().UnlockTexture(record); });
  // Slot 28 returns nothing, so the outcome is read from the record: bits that are still set mean
  // the memory is still locked, and the entry must say so.
  entry->locked = record->desc.bits != nullptr;
}

void SetTexturePalette(Session& s, FuzzInput& in) {
  TextureRecord* record = RecordOrNull(s, in);
  // The device is given a bare pointer and no count, so all 256 entries are filled before the
  // call.
  uint32_t colours[256];
  Filler filler(in.Seed());
  filler.Bytes(colours, sizeof colours);
  s.Invoke(29, [&] { s.device().SetTexturePalette(record, colours); });
}

void UpdateTexturePalette(Session& s, FuzzInput& in) {
  TextureRecord* record = RecordOrNull(s, in);
  // One draw governs both numbers, so they are either both near the size of a 256-entry palette or
  // both raw words.
  const bool edges = in.OneIn(4);
  // The bound 257 lets 256 itself come up. A first of 256 with a count of 1, or 200 with 100, asks
  // for entries past the end.
  const auto first = static_cast<int32_t>(edges ? in.Word() : in.Below(257));
  const auto count = static_cast<int32_t>(edges ? in.Word() : in.Below(257));
  s.Invoke(30, [&] { s.device().UpdateTexturePalette(record, first, count); });
}

void IgnoreSurfaceRequest(Session& s, FuzzInput& in) {
  // Separate declarators keep the five draws in this order; as call arguments their order would be
  // unspecified.
  const uint32_t a = in.Word(), b = in.Word(), c = in.Word(), d = in.Word(), e = in.Word();
  s.Invoke(31, [&] { s.device().IgnoreSurfaceRequest(a, b, c, d, e); });
}

// Always five zeros.
void GetSurfaceInfo(Session& s, int slot, SurfaceInfo* (CGFXDevice::*query)(SurfaceInfo*)) {
  SurfaceInfo info;
  // The record starts out as nonzero bytes, so a device that leaves it untouched fails the
  // comparison below. Starting from zeros would hide that.
  std::memset(&info, 0xA5, sizeof info);
  SurfaceInfo* answered = s.Invoke(slot, [&] { return (s.device().*query)(&info); });
  const SurfaceInfo zero{};
  // Two promises are tested: the pointer returned is the caller's own record, and every byte of
  // that record has become zero.
  if (answered != &info || std::memcmp(&info, &zero, sizeof info) != 0) {
    std::fprintf(stderr, "device fuzz: %s did not answer five zeros in the caller's record\n", SlotName(slot));
    // Aborting ends the run at the very operation that broke the promise, with the message already
    // written to stderr.
    std::abort();
  }
}

// The member pointer decides which method runs, while the slot number names it in the message, so
// the two must be changed together.
void GetSurfaceInfoA(Session& s, FuzzInput&) { GetSurfaceInfo(s, 32, &CGFXDevice::GetSurfaceInfoA); }
void GetSurfaceInfoB(Session& s, FuzzInput&) { GetSurfaceInfo(s, 33, &CGFXDevice::GetSurfaceInfoB); }
void GetSurfaceInfoC(Session& s, FuzzInput&) { GetSurfaceInfo(s, 34, &CGFXDevice::GetSurfaceInfoC); }

// Both records unlocked and without contexts, rectangles chosen near their
// sizes or anywhere.
void Blit(Session& s, FuzzInput& in, int slot) {
  TextureEntry* destination = UnlockedTexture(s, in);
  if (destination == nullptr) return;
  TextureRecord* target = destination->record;
  // The source comes from the same table as the destination, so both may turn out to be one record
  // and the device is asked to blit a surface onto itself.
  TextureEntry* source = UnlockedTexture(s, in);
  if (source == nullptr) return;
  TextureRecord* from = source->record;
  // Each rectangle has storage of its own, which must live until the call is over. Sharing one
  // would let the second pick overwrite the first.
  RECT targetStorage{};
  RECT sourceStorage{};
  const RECT* targetRect = s.PickRect(in, target->desc.width, target->desc.height, true, targetStorage);
  const RECT* sourceRect = s.PickRect(in, from->desc.width, from->desc.height, true, sourceStorage);
  const uint32_t ignored = in.Word();
  // Each branch names its own device method; the two share everything drawn above, so the same
  // input gives both the same kinds of arguments.
  if (slot == 35)
    s.Invoke(35, [&] { return s.device().BlitTexture(target, targetRect, from, sourceRect, ignored); });
  else
    s.Invoke(36, [&] { return s.device().StretchBlitTexture(target, targetRect, from, sourceRect, ignored); });
}

void BlitTexture(Session& s, FuzzInput& in) { Blit(s, in, 35); }
void StretchBlitTexture(Session& s, FuzzInput& in) { Blit(s, in, 36); }

void GetTextureFormats(Session& s, FuzzInput&) {
  const TextureFormatList* list = s.Invoke(59, [&] { return s.device().GetTextureFormats(); });
  // Storing each value forces a read of every entry that the count promises, so a count larger
  // than the list is not passed over. A null list skips the loop.
  for (uint32_t i = 0; list != nullptr && i < list->count; ++i) answersRead = list->entries[i].bitsPerPixel;
}

void CreateTexture(Session& s, FuzzInput& in) {
  MakeRoomForTexture(s, in);
  const TextureDesc desc = s.PickTextureDesc(in, true);
  // Usage and level count are drawn independently of the description, so an ordinary size can meet
  // a level count of -1.
  const int32_t usage = in.Pick(kUsages);
  const int32_t levels = in.Pick(kLevelCounts);
  s.AddTexture(s.Invoke(60, [&] { return s.device().CreateTexture(&desc, usage, levels); }), TextureKind::Texture,
               &desc);
}

void LockTextureLevel(Session& s, FuzzInput& in) {
  TextureEntry* entry = UnlockedTexture(s, in);
  if (entry == nullptr) return;
  // The bound 10 keeps the usual level between 0 and 9; one draw in eight is a raw word and may be
  // negative.
  const auto level = static_cast<int32_t>(in.OneIn(8) ? in.Word() : in.Below(10));
  TextureDesc locked{};
  TextureRecord* record = entry->record;
  // An entry has one mark for all its levels. Locking level 3 marks the whole texture, and the
  // next operation that needs it unlocked releases it first.
  entry->locked = s.Invoke(61, [&] { return s.device().LockTextureLevel(record, &locked, level); });
  if (!entry->locked) return;
  CheckLocked(61, locked);
  Filler filler(in.Seed());
  WritePixels(locked, filler);
}

// The device locks the record itself: it must not be locked already. An
// unlock the platform refused leaves it locked, as its description tells.
void GenerateMipLevels(Session& s, FuzzInput& in) {
  TextureEntry* entry = UnlockedTexture(s, in);
  if (entry == nullptr) return;
  TextureRecord* record = entry->record;
  // The device's answer is dropped, because it does not tell whether the record was left locked;
  // the next line asks the record.
  s.Invoke(62, [&] { return s.device().GenerateMipLevels(record); });
  entry->locked = record->desc.bits != nullptr;
}

void BindTexture(Session& s, FuzzInput& in) {
  TextureEntry* entry = s.PickTexture(in);
  // Null is likelier here than in RecordOrNull, one in six against one in sixteen. No unlocking
  // takes place, so a texture that is still locked may be bound.
  TextureRecord* record = entry == nullptr || in.OneIn(6) ? nullptr : entry->record;
  s.Invoke(63, [&] { return s.device().BindTexture(record); });
}

void PreloadTexture(Session& s, FuzzInput& in) {
  TextureEntry* entry = s.PickTexture(in);
  if (entry == nullptr) return;
  TextureRecord* record = entry->record;
  s.Invoke(64, [&] { return s.device().PreloadTexture(record); });
}

void SetTextureColorKey(Session& s, FuzzInput& in) {
  TextureRecord* record = RecordOrNull(s, in);
  // Half the draws pass the word with all bits set, a value that raw words alone would hardly ever
  // hit.
  const uint32_t key = in.Bool() ? 0xFFFFFFFF : in.Word();
  s.Invoke(65, [&] { return s.device().SetTextureColorKey(record, key); });
}

void GetBoundTexture(Session& s, FuzzInput&) { s.Invoke(66, [&] { return s.device().GetBoundTexture(); }); }
void GetDefaultMipLevels(Session& s, FuzzInput&) { s.Invoke(67, [&] { return s.device().GetDefaultMipLevels(); }); }

void SetDefaultMipLevels(Session& s, FuzzInput& in) {
  // The usual count lies between 0 and 10; one draw in four is a raw word, negative numbers
  // included.
  const auto levels = static_cast<int32_t>(in.OneIn(4) ? in.Word() : in.Below(11));
  s.Invoke(68, [&] { return s.device().SetDefaultMipLevels(levels); });
}

int32_t PickFilter(FuzzInput& in) { return static_cast<int32_t>(in.OneIn(5) ? in.Word() : in.Below(5)); }

void IsTextureFilterSupported(Session& s, FuzzInput& in) {
  const int32_t filter = PickFilter(in);
  s.Invoke(69, [&] { return s.device().IsTextureFilterSupported(filter); });
}

void SetTextureFilter(Session& s, FuzzInput& in) {
  const int32_t filter = PickFilter(in);
  s.Invoke(70, [&] { return s.device().SetTextureFilter(filter); });
}

void GetTextureFilter(Session& s, FuzzInput&) { s.Invoke(71, [&] { return s.device().GetTextureFilter(); }); }

// A fill is a blit onto the record: it is unlocked first.
void FillTextureRect(Session& s, FuzzInput& in) {
  TextureEntry* entry = UnlockedTexture(s, in);
  if (entry == nullptr) return;
  TextureRecord* record = entry->record;
  RECT storage{};
  // The size is read after the entry was unlocked and passed to PickRect, so rectangles relate to
  // this record and not to a fixed size.
  const RECT* rect = s.PickRect(in, record->desc.width, record->desc.height, true, storage);
  const uint32_t colour = in.Word();
  s.Invoke(138, [&] { return s.device().FillTextureRect(record, rect, colour); });
}

}  // namespace

// Blit and GetSurfaceInfo have no rows of their own: both take a slot besides the session, so thin
// wrappers give them the signature a row needs.
void AddTextureOperations(std::vector<Operation>& operations) {
  const Operation added[] = {
      {"GetBackBufferTexture", true, GetBackBufferTexture},
      {"CreateImageSurface", true, CreateImageSurface},
      {"IsSurfaceOptionSupported", false, IsSurfaceOptionSupported},
      {"DestroyTexture", true, DestroyTexture},
      {"GetTextureDesc", false, GetTextureDesc},
      {"LockAndDescribeTexture", true, LockAndDescribeTexture},
      {"LockTexture", true, LockTexture},
      {"UnlockTexture", true, UnlockTexture},
      {"SetTexturePalette", true, SetTexturePalette},
      {"UpdateTexturePalette", true, UpdateTexturePalette},
      {"IgnoreSurfaceRequest", false, IgnoreSurfaceRequest},
      {"GetSurfaceInfoA", false, GetSurfaceInfoA},
      {"GetSurfaceInfoB", false, GetSurfaceInfoB},
      {"GetSurfaceInfoC", false, GetSurfaceInfoC},
      {"BlitTexture", true, BlitTexture},
      {"StretchBlitTexture", true, StretchBlitTexture},
      {"GetTextureFormats", true, GetTextureFormats},
      {"CreateTexture", true, CreateTexture},
      {"LockTextureLevel", true, LockTextureLevel},
      {"GenerateMipLevels", true, GenerateMipLevels},
      {"BindTexture", true, BindTexture},
      {"PreloadTexture", true, PreloadTexture},
      {"SetTextureColorKey", true, SetTextureColorKey},
      {"GetBoundTexture", false, GetBoundTexture},
      {"GetDefaultMipLevels", false, GetDefaultMipLevels},
      {"SetDefaultMipLevels", false, SetDefaultMipLevels},
      {"IsTextureFilterSupported", false, IsTextureFilterSupported},
      {"SetTextureFilter", false, SetTextureFilter},
      {"GetTextureFilter", false, GetTextureFilter},
      {"FillTextureRect", true, FillTextureRect},
  };
  operations.insert(operations.end(), std::begin(added), std::end(added));
}

}  // namespace fuzz

#include "tests/fuzz/device_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "device/d3d_device.h"
#include "platform/soft/control.h"
#include "resources/vertex_formats.h"
#include "tests/common/state_coherence.h"

namespace fuzz {
namespace {

// Sides of images: small ones mostly, so that rendering stays cheap.
constexpr uint32_t kSides[] = {1, 2, 3, 4, 5, 8, 16, 17, 32, 64, 100, 128, 256};

struct Size {
  uint32_t width;
  uint32_t height;
};
// Long and thin, still cheap to make.
constexpr Size kLongSizes[] = {{65536, 1}, {1, 65536}, {4096, 4}, {2048, 2}};
// Sizes no driver makes: the platform must refuse them without making memory.
constexpr Size kImpossibleSizes[] = {
    {0, 16},          {16, 0},          {0, 0},           {0xFFFFFFFF, 1},      {1, 0xFFFFFFFF},
    {0x80000000, 2},  {65536, 65536},   {0x7FFFFFFF, 0x7FFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF},
    {0x40000000, 8},  {100000, 100000},
};

// Engine formats beside the 3D device's list: ones it offers, ones it
// leaves out (8 alpha bits, 24 bits) and ones no device has.
constexpr TextureFormat kMadeUpFormats[] = {
    {8, 0, 0, 0, 0},
    {16, 0xF800, 0x07E0, 0x001F, 0},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0},
    {24, 0xFF0000, 0xFF00, 0xFF, 0},
    {15, 0x7C00, 0x03E0, 0x001F, 0},
    {16, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {32, 0, 0, 0, 0},
    {4, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {64, 0xFF, 0xFF00, 0xFF0000, 0},
    {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0},
};

// Modes beside the device's lists: sizes the driver has not, depths it
// has not, and the extremes.
constexpr uint32_t kModeDepths[] = {16, 32, 8, 24, 15, 0, 0xFFFFFFFF};
constexpr Size kModeSizes[] = {
    {64, 48}, {128, 96}, {160, 120}, {640, 480}, {65, 49}, {1, 1}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF},
    {100000, 100000}, {0x80000000, 0x80000000},
};

// The limits of LONG and their neighbours, for arithmetic on rectangles: the width from the lowest
// to the highest value is 2^32 - 1, which a LONG can't hold.
constexpr LONG kEdgeCoordinates[] = {
    std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::min() + 1, -65536, -1, 0, 1, 0x10000,
    0x40000000, std::numeric_limits<LONG>::max() - 1, std::numeric_limits<LONG>::max(),
};

// The operations an input reaches most often, after the table's own
// entries: drawing, textures, frames and the platform's disturbances.
constexpr std::string_view kFrequentOperations[] = {
    "DrawIndexedVertices", "DrawIndexedVertexBuffer", "CreateTexture", "LockTexture", "UnlockTexture",
    "BeginFrame", "EndFrame", "ClearFrame", "Present", "BindTexture", "CreateVertexBufferWithData",
    "LockVertexBuffer", "UnlockVertexBuffer", "SetCamera", "BlitTexture", "StretchBlitTexture",
    "CreateImageSurface", "CreateLight", "SetMatrix", "SetViewport", "RecreateWindowSurfaces", "SwitchMode",
    "GenerateMipLevels", "LockTextureLevel", "FillTextureRect", "ProjectPoints", "ProcessVertexBuffer",
    "DestroyTexture", "SetTexturePalette", "ResizeWindow", "MinimizeWindow", "LoseAllSurfaces", "FailCall",
    "FailAllocation", "FailResourceMemory", "ClearFaults", "GetBackBufferTexture", "PresentRect",
    "SetTextureFilter", "SetBlendMode", "SetAlphaBlendEnabled", "SetFogEnabled", "SetFogParameters",
    "SetCullMode", "SetFillMode", "SetStencilEnabled", "SetStencilParameters", "SetBlendMatrixCount",
    "SelectMaterial", "DrawTestQuad",
};

// For faults that belong to no single slot; ReportFault names the slot as well.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "device fuzz: %s\n", what);
  std::abort();
}

// Pitch and bits are compared too, so a new record has to keep even the values the device fills in
// later, while locked. The colour table is left out because AddTexture requires it to be null by a
// check of its own.
bool SameTextureDesc(const TextureDesc& a, const TextureDesc& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel && a.redMask == b.redMask &&
         a.greenMask == b.greenMask && a.blueMask == b.blueMask && a.alphaMask == b.alphaMask &&
         a.colorKey == b.colorKey && a.pitch == b.pitch && a.bits == b.bits;
}

// The entry must point into the table itself, as its index is found by pointer difference.
// Afterwards it refers to the next element or to the end, so callers copy what they still need
// first.
template <typename T>
void Erase(std::vector<T>& table, const T* entry) {
  table.erase(table.begin() + (entry - table.data()));
}

}  // namespace

uint32_t EngineVertexSize(uint32_t vertexFormat) { return VertexSize(vertexFormat); }

// Fills the pixels of each row and leaves the padding alone: 100 pixels of 15 bits take 2 bytes
// each, so 200 bytes are written of a pitch of 256. The pitch also caps the row, which matters
// below 8 bits, where a pixel is rounded up to a whole byte. A description without bits or with no
// positive pitch is left untouched.
void WritePixels(const TextureDesc& locked, Filler& filler) {
  if (locked.bits == nullptr || locked.pitch <= 0) return;
  const uint64_t pixelBytes = std::max<uint32_t>(1, (locked.bitsPerPixel + 7) / 8);
  const uint64_t rowBytes = std::min<uint64_t>(static_cast<uint64_t>(locked.pitch), pixelBytes * locked.width);
  auto* row = static_cast<uint8_t*>(locked.bits);
  for (uint32_t y = 0; y < locked.height; ++y, row += locked.pitch) filler.Bytes(row, rowBytes);
}

// The order of the Add calls fixes each operation's index and with it the byte that selects it.
// Reordering them, or adding an operation, changes what saved inputs do.
Session::Session(CGFXDevice& device, HWND windowA, HWND windowB)
    : device_(device), windowA_(windowA), windowB_(windowB) {
  AddDisplayOperations(operations_);
  AddTextureOperations(operations_);
  AddGeometryOperations(operations_);
  AddStateOperations(operations_);
  AddPlatformOperations(operations_);
  // At least one byte value has to remain above the table, or Step could never reach the frequent
  // operations.
  if (operations_.size() >= 256) Fail("more operations than one byte chooses from");
  // Names are resolved to indices here, so an operation renamed in the table but not in the list
  // stops the first session instead of quietly losing its weight.
  for (std::string_view name : kFrequentOperations) {
    const auto found = std::find_if(operations_.begin(), operations_.end(),
                                    [&](const Operation& operation) { return name == operation.name; });
    if (found == operations_.end()) Fail("a frequent operation is not in the table");
    frequent_.push_back(static_cast<std::size_t>(found - operations_.begin()));
  }
}

// An exception abandons the rest of the body, so code inside must leave the session's tables
// usable at each call that may throw. pendingSlot_ tells which call was under way. The throw is
// noted before it is judged, so the census has it in both cases; exceptions of other types pass
// through.
template <typename Body>
void Session::Guarded(Body&& body) {
  try {
    body();
  } catch (const CGFXException& exception) {
    Census().Note(pendingSlot_, kThrew);
    if (!allocationFaultSet_) {
      std::fprintf(stderr, "device fuzz: %s threw CGFXException %d \"%s\" with no heap fault set\n",
                   SlotName(pendingSlot_), exception.code, exception.message);
      std::abort();
    }
  }
}

// Configure comes first, then the window, then the start. Values are drawn from the input as the
// code runs, so moving a draw changes the meaning of the bytes after it. If Configure throws, the
// device stays unstarted, and a later step that needs it started will try again.
void Session::Begin(FuzzInput& in) {
  // Drawn once, so the whole life of the device follows one policy on locks.
  holdsLocksAcrossDisplayChanges_ = in.OneIn(3);
  Guarded([&] {
    const bool enable3D = !in.OneIn(8);
    // Gives -1 to 4, so a negative count and zero are tried as well.
    const int32_t bufferCount = static_cast<int32_t>(in.Below(6)) - 1;
    const bool fullScreen = in.OneIn(3);
    const HWND window = PickWindow(in);
    Invoke(1, [&] { return device_.Configure(enable3D, bufferCount, fullScreen, window); });
    NoteConfigured(enable3D);
    if (!in.OneIn(6)) Invoke(7, [&] { device_.SetWindow(window); });
    StartUp(in);
  });
}

// The first byte values address the table directly and the rest wrap around the frequent list.
// With 200 operations, byte 199 runs the last one and byte 230 runs the one at frequent_[30].
void Session::Step(FuzzInput& in) {
  const std::size_t choice = in.Byte();
  const std::size_t index =
      choice < operations_.size() ? choice : frequent_[(choice - operations_.size()) % frequent_.size()];
  RunOperation(operations_[index], in);
}

void Session::RunOperation(const Operation& operation, FuzzInput& in) {
  const std::size_t faultsBefore = soft::InjectedFaultCount() + soft::FailedCallCount();
  const int devicesBefore = soft::CallCount("IDirect3D7::CreateDevice");
  Guarded([&] {
    if (operation.needsStartedDevice && !started_)
      StartUp(in);
    else
      operation.run(*this, in);
  });
  CheckCoherence(operation.name, soft::CallCount("IDirect3D7::CreateDevice") != devicesBefore,
                 soft::InjectedFaultCount() + soft::FailedCallCount() != faultsBefore);
}

void Session::CheckCoherence(const char* operation, bool newDevice, bool faulted) {
  const std::vector<test::Disagreement> found = test::StateDisagreements(static_cast<CGFXD3DDevice&>(device_));
  std::set<std::string> apart;
  for (const test::Disagreement& disagreement : found) apart.insert(disagreement.what);
  if (!faulted) {
    for (const test::Disagreement& disagreement : found) {
      if (!newDevice && apartAfterFaults_.count(disagreement.what) != 0) continue;
      const std::string what = "left the device's state apart from its 3D device's: " + disagreement.what + ": " +
                               disagreement.detail;
      ReportFault(operation, what.c_str());
    }
  }
  apartAfterFaults_ = std::move(apart);
}

// Finish does not wrap its calls in Guarded, so pending faults are cleared before the first of
// them. The frame is ended and locks are given back before records are destroyed, and the shutdown
// comes last.
void Session::Finish() {
  soft::ClearFaults();
  NoteFaultsCleared();
  Census().Note(PlatformEvent::ClearFaults, 0);
  if (inFrame_) {
    Invoke(51, [&] { return device_.EndFrame(); });
    inFrame_ = false;
  }
  ReleaseAll();
  // Records are destroyed on a started device, as between start-up and
  // shutdown; a device left stopped is started once more for it.
  const bool records = !textures_.empty() || !buffers_.empty() || !lights_.empty() || !materials_.empty();
  if (records && !started_) {
    ChangeDisplay([&] {
      DisplayModeList* modes = Invoke(9, [&] { return device_.GetDeviceDisplayModes(); });
      if (modes != nullptr && modes->count > 0)
        SetStarted(Invoke(10, [&] { return device_.StartDevice(&modes->entries[0]); }));
    });
  }
  while (!textures_.empty()) DestroyTexture(textures_.back());
  while (!buffers_.empty()) DestroyBuffer(buffers_.back());
  while (!lights_.empty()) DestroyLight(lights_.back());
  while (!materials_.empty()) DestroyMaterial(materials_.back());
  // By now the tables are empty. SetStarted then checks that the device agrees it has stopped.
  Invoke(2, [&] { device_.Shutdown(); });
  SetStarted(false);
}

// ---- Choices --------------------------------------------------------------

HWND Session::PickWindow(FuzzInput& in) {
  // Of ten values, 0 to 5 give the first window, 6 to 8 the second and 9 none.
  const uint8_t choice = in.Byte() % 10;
  if (choice < 6) return windowA_;
  if (choice < 9) return windowB_;
  return nullptr;
}

// Of eight values, 0 to 3 take a mode from the device's list, 4 takes one from the general list
// and 5 to 7 make one up. A missing or empty list also ends in a made-up mode. The mode is
// returned by value, so it doesn't depend on the list staying alive.
DisplayMode Session::PickMode(FuzzInput& in) {
  const uint8_t choice = in.Byte() % 8;
  if (choice < 5) {
    DisplayModeList* modes = choice < 4 ? Invoke(9, [&] { return device_.GetDeviceDisplayModes(); })
                                        : Invoke(8, [&] { return device_.GetDisplayModes(); });
    if (modes != nullptr && modes->count > 0) {
      // The small modes come first in the lists; the large ones cost more
      // pixels than they add.
      const int32_t reach = in.OneIn(16) ? modes->count : std::min<int32_t>(modes->count, 6);
      return modes->entries[in.Below(static_cast<uint32_t>(reach))];
    }
  }
  const Size size = in.Pick(kModeSizes);
  return DisplayMode{in.Pick(kModeDepths), 0, 0, 0, 0, size.width, size.height, 0};
}

// Fills the caller's rect and answers its address, so the pointer lives no longer than that
// variable. Null is answered for one choice if the caller allows it; otherwise that choice gives
// the full image.
const RECT* Session::PickRect(FuzzInput& in, uint32_t width, uint32_t height, bool allowNull, RECT& rect) {
  // Sides are capped at 65536 so that the doubled bounds below, at most 131072, stay far inside a
  // LONG even for sizes such as 0xFFFFFFFF.
  const auto w = static_cast<LONG>(std::min<uint32_t>(width, 0x10000));
  const auto h = static_cast<LONG>(std::min<uint32_t>(height, 0x10000));
  // The bound is included, hence the added one: an edge may lie exactly on the image's border, and
  // a bound of 0 gives 0.
  const auto within = [&](LONG bound) { return static_cast<LONG>(in.Below(static_cast<uint32_t>(bound) + 1)); };
  switch (in.Byte() % 9) {
    case 0:
      if (allowNull) return nullptr;
      rect = RECT{0, 0, w, h};
      break;
    case 1:
      rect = RECT{0, 0, w, h};
      break;
    case 2:
    case 3: {
      // Stays inside the image, though it may be empty: with a width of 100 and left at 30, right
      // falls between 30 and 100.
      const LONG left = within(w);
      const LONG top = within(h);
      rect = RECT{left, top, left + within(w - left), top + within(h - top)};
      break;
    }
    case 4: {
      // May cross or miss the image on any side. With a width of 100, left runs from -100 to 100
      // and right reaches at most 300.
      const LONG left = within(2 * w) - w;
      const LONG top = within(2 * h) - h;
      rect = RECT{left, top, left + within(2 * w), top + within(2 * h)};
      break;
    }
    case 5: {
      // Turned inside out in both directions: the right edge lies 1 to 5 to the left of the left
      // one, and the bottom as far above the top.
      const LONG left = within(w);
      const LONG top = within(h);
      rect = RECT{left + 1 + within(4), top, left, top + 1 + within(4)};
      break;
    }
    case 6:
      rect = RECT{in.Pick(kEdgeCoordinates), in.Pick(kEdgeCoordinates), in.Pick(kEdgeCoordinates),
                  in.Pick(kEdgeCoordinates)};
      break;
    case 7: {
      // No width but full height.
      const LONG left = within(w);
      rect = RECT{left, 0, left, h};
      break;
    }
    default:
      // Any four values. The braces make the draws happen from left to right, so the same bytes
      // give the same rectangle with every compiler; arguments of a function call would not
      // promise that.
      rect = RECT{in.I32(), in.I32(), in.I32(), in.I32()};
      break;
  }
  return &rect;
}

// The ordinary size and the made-up format are drawn even when something else replaces them, so
// they use up input either way. The made-up format remains when the list is not asked for, is
// missing or is empty.
TextureDesc Session::PickTextureDesc(FuzzInput& in, bool fromFormatList) {
  TextureDesc desc{};
  const uint8_t sizeChoice = in.Byte() % 16;
  Size size{in.Pick(kSides), in.Pick(kSides)};
  // Of sixteen values one gives an impossible size and one a long one; the other fourteen keep the
  // ordinary sides.
  if (sizeChoice == 0) size = in.Pick(kImpossibleSizes);
  if (sizeChoice == 1) size = in.Pick(kLongSizes);
  desc.width = size.width;
  desc.height = size.height;

  TextureFormat format = in.Pick(kMadeUpFormats);
  if (fromFormatList && !in.OneIn(5)) {
    const TextureFormatList* list = Invoke(59, [&] { return device_.GetTextureFormats(); });
    if (list != nullptr && list->count > 0) format = list->entries[in.Below(list->count)];
  }
  desc.bitsPerPixel = format.bitsPerPixel;
  desc.redMask = format.redMask;
  desc.greenMask = format.greenMask;
  desc.blueMask = format.blueMask;
  desc.alphaMask = format.alphaMask;
  desc.colorKey = in.OneIn(3) ? in.Word() : 0xFFFFFFFF;
  // What an engine leaves in the fields the device fills while locked.
  desc.pitch = in.OneIn(6) ? in.I32() : -1;
  // AddTexture relies on both nulls: a new record must have no colour table, and its bits must
  // equal the ones given here.
  desc.bits = nullptr;
  desc.colorTable = nullptr;
  return desc;
}

// ---- Records --------------------------------------------------------------

TextureEntry* Session::PickTexture(FuzzInput& in) {
  // The answer points into the table, so adding or erasing a texture can invalidate it. Null means
  // that there is none to pick, which the caller has to handle.
  if (textures_.empty()) return nullptr;
  return &textures_[in.Below(static_cast<uint32_t>(textures_.size()))];
}

BufferEntry* Session::PickBuffer(FuzzInput& in) {
  if (buffers_.empty()) return nullptr;
  return &buffers_[in.Below(static_cast<uint32_t>(buffers_.size()))];
}

LightRecord* Session::PickLight(FuzzInput& in) {
  // Answers the record itself rather than a place in the table, so it stays usable when the table
  // changes.
  if (lights_.empty()) return nullptr;
  return lights_[in.Below(static_cast<uint32_t>(lights_.size()))];
}

MaterialRecord* Session::PickMaterial(FuzzInput& in) {
  if (materials_.empty()) return nullptr;
  return materials_[in.Below(static_cast<uint32_t>(materials_.size()))];
}

// Takes a created or answered record into the table after checking it. Null is a refused creation
// and adds nothing. Call it right after the creating call, because pendingSlot_ supplies the name
// for a report. Without madeFrom the description is not compared.
void Session::AddTexture(TextureRecord* record, TextureKind kind, const TextureDesc* madeFrom) {
  if (record == nullptr) return;
  const char* slot = SlotName(pendingSlot_);
  if (record->tag != kTextureRecordTag) ReportFault(slot, "answered a record without the live tag");
  for (const TextureEntry& entry : textures_)
    if (entry.record == record) {
      // The back-buffer record is made once and answered again as it is.
      if (kind != TextureKind::BackBuffer || entry.kind != kind) ReportFault(slot, "answered a record already live");
      return;
    }
  // The cast holds because the session's device is taken to be a CGFXD3DDevice; it is not checked
  // at run time.
  if (record->device != &static_cast<CGFXD3DDevice&>(device_)) ReportFault(slot, "answered a record of another device");
  if (record->surface == nullptr) ReportFault(slot, "answered a record without a surface");
  if (record->lockedSurface != nullptr || record->desc.colorTable != nullptr)
    ReportFault(slot, "answered a new record locked or with a colour table");
  if (madeFrom != nullptr && !SameTextureDesc(record->desc, *madeFrom))
    ReportFault(slot, "answered a record whose description is not the one given");
  textures_.push_back(TextureEntry{record, kind});
}

// The vertices pointer is not among the compared fields, since it tells whether the buffer came
// back locked; the new entry takes its lock state from it.
void Session::AddBuffer(VertexBufferRecord* record, const VertexBufferDesc& madeFrom) {
  if (record == nullptr) return;
  const char* slot = SlotName(pendingSlot_);
  if (record->tag != kVertexBufferRecordTag) ReportFault(slot, "answered a record without the live tag");
  if (record->buffer == nullptr) ReportFault(slot, "answered a record without a buffer");
  const VertexBufferDesc& kept = record->desc;
  if (kept.userData != madeFrom.userData || kept.usage != madeFrom.usage || kept.vertexCount != madeFrom.vertexCount ||
      kept.vertexFormat != madeFrom.vertexFormat)
    ReportFault(slot, "answered a record whose description is not the one given");
  // A buffer whose filling could not be unlocked comes back as it is, its
  // description still locked: the engine unlocks it.
  buffers_.push_back(BufferEntry{record, kept.vertices != nullptr});
}

void Session::AddLight(LightRecord* record, const LightDesc& madeFrom) {
  if (record == nullptr) return;
  if (record->tag != kLightRecordTag) ReportFault("CreateLight", "answered a record without the live tag");
  // Compares raw bytes, padding included, so the record has to hold an exact copy of the
  // description.
  if (std::memcmp(&record->desc, &madeFrom, sizeof madeFrom) != 0)
    ReportFault("CreateLight", "answered a record whose description is not the one given");
  lights_.push_back(record);
}

void Session::AddMaterial(MaterialRecord* record) {
  if (record == nullptr) return;
  if (record->tag != kMaterialRecordTag) ReportFault("CreateMaterial", "answered a record without the live tag");
  materials_.push_back(record);
}

// Does not return, and the callers count on that: AddTexture goes on to read a record after its
// checks without branching again.
void ReportFault(const char* slot, const char* what) {
  std::fprintf(stderr, "device fuzz: %s %s\n", slot, what);
  std::abort();
}

// The DC goes back before the lock. UnlockTexture answers nothing, so whether it worked is read
// from the record's bits. The result is true when the texture is no longer locked; after a failed
// unlock the entry stays marked and can be released again later.
bool Session::Release(TextureEntry& entry) {
  if (entry.dc != nullptr) {
    Invoke(19, [&] { return device_.ReleaseSurfaceDC(entry.record, entry.dc); });
    entry.dc = nullptr;
  }
  if (entry.locked) {
    Invoke(28, [&] { device_.UnlockTexture(entry.record); });
    entry.locked = entry.record->desc.bits != nullptr;
  }
  return !entry.locked;
}

bool Session::Release(BufferEntry& entry) {
  if (entry.locked) {
    Invoke(78, [&] { return device_.UnlockVertexBuffer(entry.record); });
    // The description decides, not the answer of the call: vertices still set mean that the buffer
    // is still locked.
    entry.locked = entry.record->desc.vertices != nullptr;
  }
  return !entry.locked;
}

void Session::ReleaseAll() {
  for (TextureEntry& entry : textures_) Release(entry);
  for (BufferEntry& entry : buffers_) Release(entry);
}

// An input that holds its locks across display changes still gives back the back buffer, whose
// record the device may drop during the change, as ForgetFreedBackBuffer expects.
void Session::ReleaseBeforeDisplayChange() {
  if (!holdsLocksAcrossDisplayChanges_) {
    ReleaseAll();
    return;
  }
  for (TextureEntry& entry : textures_)
    if (entry.kind == TextureKind::BackBuffer) Release(entry);
}

// The entry is a reference into the table and is gone after Erase, so the record is copied out
// first. Erasing before the device's call also means that an exception from it leaves no entry
// behind to be destroyed twice. A bound texture is unbound beforehand.
void Session::DestroyTexture(TextureEntry& entry) {
  Release(entry);
  if (Invoke(66, [&] { return device_.GetBoundTexture(); }) == entry.record)
    Invoke(63, [&] { return device_.BindTexture(nullptr); });
  TextureRecord* record = entry.record;
  Erase(textures_, &entry);
  Invoke(24, [&] { device_.DestroyTexture(record); });
}

// Copies and erases in the same order as DestroyTexture, for the same reasons.
void Session::DestroyBuffer(BufferEntry& entry) {
  Release(entry);
  VertexBufferRecord* record = entry.record;
  Erase(buffers_, &entry);
  Invoke(74, [&] { return device_.DestroyVertexBuffer(record); });
}

// The record must be in the table, because erasing at the end of a vector is undefined.
void Session::DestroyLight(LightRecord* record) {
  lights_.erase(std::find(lights_.begin(), lights_.end(), record));
  Invoke(93, [&] { return device_.DestroyLight(record); });
}

// Same precondition as DestroyLight: the record has to be in the table.
void Session::DestroyMaterial(MaterialRecord* record) {
  materials_.erase(std::find(materials_.begin(), materials_.end(), record));
  Invoke(82, [&] { return device_.DestroyMaterial(record); });
}

// Compares addresses alone and never reads the entry's record, which may already be freed. If the
// device holds no back buffer, every entry of that kind goes.
void Session::ForgetFreedBackBuffer() {
  const TextureRecord* held = static_cast<CGFXD3DDevice&>(device_).textures.m_backBufferTexture;
  std::erase_if(textures_, [&](const TextureEntry& entry) {
    return entry.kind == TextureKind::BackBuffer && entry.record != held;
  });
}

// ---- The display ------------------------------------------------------------

void Session::SetStarted(bool started) {
  // Records the expected state and at once asks the device for its own, so a disagreement shows at
  // the call that caused it.
  started_ = started;
  if (Invoke(5, [&] { return device_.IsStarted(); }) != started)
    Fail("IsStarted differs from what the last start-up, switch or shutdown left");
}

// Starts by index or by mode. The index is 0 to 7 or, one time in four, any 32-bit value, negative
// ones included. The answer to StartDevice becomes the expected state, so a refused mode must
// leave the device stopped even if it was running.
void Session::StartUp(FuzzInput& in) {
  ChangeDisplay([&] {
    if (in.OneIn(3)) {
      StartWithModeIndex(static_cast<int32_t>(in.OneIn(4) ? in.Word() : in.Below(8)));
    } else {
      const DisplayMode mode = PickMode(in);
      SetStarted(Invoke(10, [&] { return device_.StartDevice(&mode); }));
    }
  });
  // After a start-up the session counts no frame as open, whether the start succeeded or not.
  inFrame_ = false;
}

// The index refers to the device's modes with 3D on and to the general list otherwise, so the
// matching list is fetched to judge it. For an index in the list the answer is the new state. For
// one outside it the answer is ignored and the device must be as it was: a running one keeps
// running.
void Session::StartWithModeIndex(int32_t index) {
  DisplayModeList* modes = enable3D_ ? Invoke(9, [&] { return device_.GetDeviceDisplayModes(); })
                                     : Invoke(8, [&] { return device_.GetDisplayModes(); });
  const bool started = Invoke(11, [&] { return device_.StartDeviceWithMode(index); });
  if (modes != nullptr && modes->Contains(index))
    SetStarted(started);
  else
    SetStarted(started_);
}


}  // namespace fuzz

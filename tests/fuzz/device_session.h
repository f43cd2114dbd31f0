// One fuzz input's life with a device: the records it made, kept in tables
// so that only live ones are passed, the locks and device contexts it holds,
// kept paired, and whether the device is started, so that nothing that
// needs a started device comes before a start-up. Operations read their
// arguments from the input; each operation is one interface slot or one
// event of the platform.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "device/gfx_device.h"
#include "support/exception.h"
#include "tests/fuzz/call_census.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

enum class TextureKind { Texture, Image, BackBuffer };

struct TextureEntry {
  TextureRecord* record;
  TextureKind kind;
  bool locked = false;
  HDC dc = nullptr;
};

struct BufferEntry {
  VertexBufferRecord* record;
  bool locked = false;
};

class Session;

struct Operation {
  const char* name;
  bool needsStartedDevice;
  void (*run)(Session& session, FuzzInput& in);
};

// The operations of each concern, appended to one table.
void AddDisplayOperations(std::vector<Operation>& operations);
void AddTextureOperations(std::vector<Operation>& operations);
void AddGeometryOperations(std::vector<Operation>& operations);
void AddStateOperations(std::vector<Operation>& operations);
void AddPlatformOperations(std::vector<Operation>& operations);

// Largest tables: a full table makes room by destroying a record first.
inline constexpr std::size_t kMaxTextures = 10;
inline constexpr std::size_t kMaxBuffers = 8;
inline constexpr std::size_t kMaxLights = 8;
inline constexpr std::size_t kMaxMaterials = 6;

class Session {
 public:
  Session(CGFXDevice& device, HWND windowA, HWND windowB);

  // Configure, SetWindow and the first start-up, as the input chooses.
  void Begin(FuzzInput& in);
  // One operation. An operation that needs a started device, on a device
  // that is not started, becomes a start-up attempt.
  void Step(FuzzInput& in);
  // Faults cleared, locks and contexts given back, the frame closed, every
  // record destroyed, the device shut down: what the engine does at exit.
  void Finish();

  CGFXDevice& device() { return device_; }

  // One interface call: its outcome is counted and a CGFXException passes
  // on to Step, which notes it.
  template <typename Call>
  auto Invoke(int slot, Call&& call) {
    using Result = decltype(call());
    pendingSlot_ = slot;
    if constexpr (std::is_void_v<Result>) {
      call();
      Census().Note(slot, kNoValue);
    } else {
      Result result = call();
      Census().Note(slot, Outcome(result));
      return result;
    }
  }

  // ---- Choices shared by the operations ---------------------------------

  HWND PickWindow(FuzzInput& in);
  HWND windowA() const { return windowA_; }
  HWND windowB() const { return windowB_; }
  // A mode of the device's lists or one made up, its extremes included.
  DisplayMode PickMode(FuzzInput& in);
  // A rectangle near the bounds, inside, across, inverted, empty or
  // anywhere in 32 bits; null when allowNull and the input says so.
  const RECT* PickRect(FuzzInput& in, uint32_t width, uint32_t height, bool allowNull, RECT& storage);
  TextureDesc PickTextureDesc(FuzzInput& in, bool fromFormatList);

  // ---- Records ----------------------------------------------------------

  std::vector<TextureEntry>& textures() { return textures_; }
  std::vector<BufferEntry>& buffers() { return buffers_; }
  std::vector<LightRecord*>& lights() { return lights_; }
  std::vector<MaterialRecord*>& materials() { return materials_; }

  // A live entry, or null when the table is empty.
  TextureEntry* PickTexture(FuzzInput& in);
  BufferEntry* PickBuffer(FuzzInput& in);
  LightRecord* PickLight(FuzzInput& in);
  MaterialRecord* PickMaterial(FuzzInput& in);
  // A record the device answered joins its table after a check of what the
  // device put in it: its tag, its device, its surface or buffer, and the
  // description it was made from (null for the back-buffer record).
  void AddTexture(TextureRecord* record, TextureKind kind, const TextureDesc* madeFrom);
  void AddBuffer(VertexBufferRecord* record, const VertexBufferDesc& madeFrom);
  void AddLight(LightRecord* record, const LightDesc& madeFrom);
  void AddMaterial(MaterialRecord* record);

  // Gives back a record's device context and lock; false when the device
  // still holds it locked (its unlock was refused).
  bool Release(TextureEntry& entry);
  bool Release(BufferEntry& entry);
  // Every context and lock given back.
  void ReleaseAll();
  // Before the display changes: the back-buffer record's, whose record the
  // device may free, and, unless the input holds them across the change,
  // everyone else's.
  void ReleaseBeforeDisplayChange();
  // Unbinds, unlocks and destroys; the entry leaves its table.
  void DestroyTexture(TextureEntry& entry);
  void DestroyBuffer(BufferEntry& entry);
  void DestroyLight(LightRecord* record);
  void DestroyMaterial(MaterialRecord* record);
  // The device frees its back-buffer record itself when the display
  // changes (shutdown, release, mode switch, a rebuild in a window): the
  // entry goes, without a call, once the device no longer holds it.
  void ForgetFreedBackBuffer();

  // ---- The display ------------------------------------------------------

  bool started() const { return started_; }
  // Records the answer of a start-up or mode switch; checks that the
  // device reports the same.
  void SetStarted(bool started);
  bool inFrame() const { return inFrame_; }
  void SetInFrame(bool open) { inFrame_ = open; }
  // The device's start-up, from a mode the input chooses.
  void StartUp(FuzzInput& in);
  // StartDeviceWithMode: an index outside the list the device takes it
  // from starts nothing and leaves the device as it was.
  void StartWithModeIndex(int32_t index);
  // Configure's 3D switch, which chooses that list.
  void NoteConfigured(bool enable3D) { enable3D_ = enable3D; }
  // A display operation: locks and contexts go back first, and a
  // back-buffer record the device freed is forgotten afterwards.
  template <typename Body>
  auto ChangeDisplay(Body&& body) {
    ReleaseBeforeDisplayChange();
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      ForgetFreedBackBuffer();
    } else {
      auto result = body();
      ForgetFreedBackBuffer();
      return result;
    }
  }

  // Heap faults set since the faults were last cleared; an exception
  // without one is a fault of its own.
  void NoteAllocationFaultSet() { allocationFaultSet_ = true; }
  void NoteFaultsCleared() { allocationFaultSet_ = false; }

 private:
  template <typename Result>
  static int64_t Outcome(const Result& result) {
    if constexpr (std::is_same_v<Result, bool>)
      return result ? 1 : 0;
    else if constexpr (std::is_pointer_v<Result>)
      return OutcomeOf(result);
    else
      return OutcomeOfNumber(static_cast<int64_t>(result));
  }

  // Runs one step; a CGFXException is noted against the call that threw it.
  template <typename Body>
  void Guarded(Body&& body);
  void RunOperation(const Operation& operation, FuzzInput& in);
  // While the device has a 3D device, what it believes is in force must be
  // what that device holds. An operation that met a refused platform call
  // or an injected fault may leave states apart (a cache the engine's value
  // went into although the device refused it); no operation without one
  // may add to them, and a new 3D device made without one leaves none.
  void CheckCoherence(const char* operation, bool newDevice, bool faulted);

  CGFXDevice& device_;
  HWND windowA_;
  HWND windowB_;
  std::vector<Operation> operations_;
  std::vector<std::size_t> frequent_;   // indices into operations_
  std::vector<TextureEntry> textures_;
  std::vector<BufferEntry> buffers_;
  std::vector<LightRecord*> lights_;
  std::vector<MaterialRecord*> materials_;
  std::set<std::string> apartAfterFaults_;   // states a faulted operation left apart
  bool started_ = false;
  bool holdsLocksAcrossDisplayChanges_ = false;
  bool enable3D_ = true;
  bool inFrame_ = false;
  bool allocationFaultSet_ = false;
  int pendingSlot_ = -1;
};

// What the engine reads of the device's answers lands here, so that the
// reads are made and the sanitizers see any outside the answer.
inline volatile uint64_t answersRead = 0;

// A fault of the device that no sanitizer sees: reported, then aborted.
[[noreturn]] void ReportFault(const char* slot, const char* what);

// Writes what a lock describes: height rows of at most pitch bytes.
void WritePixels(const TextureDesc& locked, Filler& filler);
// Bytes of an engine vertex format, as the device sizes it.
uint32_t EngineVertexSize(uint32_t vertexFormat);

}  // namespace fuzz

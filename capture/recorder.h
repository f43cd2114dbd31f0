// The recording observer of the forwarding device: every call, with its
// arguments, the data behind its pointers and its answer, goes into the
// capture file as one chunk; records, windows and device contexts become
// ids; memory the engine wrote in a locked range is recorded at the unlock,
// GDI drawing as the surface read back at its release, and the window's
// client size wherever the device reads it.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "capture/answer_data.h"
#include "capture/call_extents.h"
#include "capture/capture_settings.h"
#include "capture/capture_writer.h"
#include "capture/value_types.h"
#include "forwarding/forwarding_device.h"

namespace capture {

// Slots the capture treats apart.
inline constexpr int kDeletingDestructorSlot = 0;
inline constexpr int kConfigureSlot = 1;
inline constexpr int kRecreateWindowSurfacesSlot = 3;
inline constexpr int kSetWindowSlot = 7;
inline constexpr int kSwitchModeSlot = 13;
inline constexpr int kPresentRectSlot = 15;
inline constexpr int kPresentSlot = 16;
inline constexpr int kReleaseSurfaceDCSlot = 19;
inline constexpr int kCheckSurfacesLostSlot = 20;
inline constexpr int kCreateImageSurfaceSlot = 22;
inline constexpr int kDestroyTextureSlot = 24;
inline constexpr int kLockAndDescribeTextureSlot = 26;
inline constexpr int kLockTextureSlot = 27;
inline constexpr int kUnlockTextureSlot = 28;
inline constexpr int kUpdateTexturePaletteSlot = 30;
inline constexpr int kBeginFrameSlot = 49;
inline constexpr int kCreateTextureSlot = 60;
inline constexpr int kLockTextureLevelSlot = 61;
inline constexpr int kCreateEmptyVertexBufferSlot = 73;
inline constexpr int kDestroyVertexBufferSlot = 74;
inline constexpr int kLockVertexBufferSlot = 76;
inline constexpr int kLockVertexBufferWriteOnlySlot = 77;
inline constexpr int kUnlockVertexBufferSlot = 78;
inline constexpr int kDestroyMaterialSlot = 82;
inline constexpr int kDestroyLightSlot = 93;
inline constexpr int kTestQuadSlot = 172;

// Slots whose work reads the window's client size.
constexpr bool ReadsWindowSize(int slot) {
  return slot == 1 || slot == 3 || slot == 7 || (slot >= 10 && slot <= 13) || slot == 15 || slot == 16 ||
         slot == 17 || slot == 20;
}
// Slots where a loss of the device's surfaces (another program took the
// display) shows in the answers: the loss is recorded before them.
constexpr bool FindsLostSurfaces(int slot) {
  return slot == kPresentRectSlot || slot == kPresentSlot || slot == kCheckSurfacesLostSlot || slot == kBeginFrameSlot;
}
// Draws: left out of a capture before its first frame.
constexpr bool IsDraw(int slot) {
  return slot == kDrawIndexedVertexBufferSlot || slot == kDrawIndexedVerticesSlot || slot == kTestQuadSlot;
}

class Recorder {
 public:
  Recorder(const CaptureSettings& settings, const char* platform);
  bool IsRecording() const { return writer_.IsOpen(); }
  // The device behind the forwarding device (for read-backs) and the
  // exports' answers up to the creation of that device.
  void Start(CGFXDevice* inner, int32_t adapterCount, const char* const* descriptions, int32_t adapterIndex);

  template <int Index, typename... Arguments>
  void Before(forwarding::Slot<Index>, Arguments&... arguments) {
    if (!writer_.IsOpen()) return;
    const auto all = std::tie(arguments...);
    if constexpr (Index == kConfigureSlot) currentWindow_ = std::get<3>(all);
    if constexpr (Index == kRecreateWindowSurfacesSlot || Index == kSetWindowSlot || Index == kSwitchModeSlot)
      currentWindow_ = std::get<0>(all);
    if constexpr (ReadsWindowSize(Index)) RecordWindowSize(currentWindow_);
    if constexpr (FindsLostSurfaces(Index)) RecordSurfacesLost();
    if constexpr (Index == kUnlockTextureSlot) RecordUnlock(HandleKind::Texture, std::get<0>(all));
    if constexpr (Index == kUnlockVertexBufferSlot) RecordUnlock(HandleKind::VertexBuffer, std::get<0>(all));
    if constexpr (Index == kUpdateTexturePaletteSlot) RecordPalette(std::get<0>(all));
    SnapshotOutputs<Index>(all, std::index_sequence_for<Arguments...>{});
  }

  template <int Index, typename Answer, typename... Arguments>
  void After(forwarding::Slot<Index>, Answer& answer, Arguments&... arguments) {
    if (!writer_.IsOpen()) return;
    const auto all = std::tie(arguments...);
    if (!(IsDraw(Index) && frame_ < settings_.firstFrame)) {
      call_.Clear();
      call_.U16(Index);
      call_.U8(sizeof...(Arguments));
      EncodeArguments<Index>(all, std::index_sequence_for<Arguments...>{});
      EncodeAnswer(answer);
      EncodeOutputs<Index>(all, std::index_sequence_for<Arguments...>{});
      writer_.Chunk(kCallChunk, call_.bytes());
    }
    Bookkeeping<Index>(answer, all);
  }

 private:
  struct OpenLock {
    uint8_t* bits = nullptr;
    int64_t pitch = 0;
    uint32_t rows = 0;
    uint32_t rowBytes = 0;
    uint32_t level = 0;
    bool whole = false;
    std::vector<uint8_t> atLock;  // the range as it was locked, for a delta
  };
  struct WindowSize {
    int32_t width = -1;
    int32_t height = -1;
  };

  uint32_t IdOf(HandleKind kind, const void* pointer);
  void Forget(HandleKind kind, const void* pointer);
  void RecordWindowSize(HWND window);
  void OpenTextureLock(TextureRecord* record, const TextureDesc& locked, uint32_t level);
  void OpenBufferLock(VertexBufferRecord* record, const VertexBufferDesc& locked, bool writeOnly);
  void RecordUnlock(HandleKind kind, const void* record);
  void RecordPalette(const TextureRecord* record);
  void RecordSurface(TextureRecord* record);
  void RecordSurfacesLost();
  void EndFrame();
  void Finish();

  template <int Index, typename Arguments, std::size_t... K>
  void EncodeArguments(const Arguments& all, std::index_sequence<K...>) {
    (EncodeArgument<Index, K>(std::get<K>(all), all), ...);
  }

  template <int Index, std::size_t K, typename T, typename Arguments>
  void EncodeArgument(T value, const Arguments& all) {
    if constexpr (kIsScalar<T>) {
      call_.U8(static_cast<uint8_t>(ValueTag::Scalar));
      call_.U32(ScalarWord(value));
    } else if constexpr (kIsHandle<T>) {
      call_.U8(static_cast<uint8_t>(ValueTag::Handle));
      call_.U8(static_cast<uint8_t>(HandleOf<T>::handleKind));
      call_.U32(IdOf(HandleOf<T>::handleKind, value));
    } else if (value == nullptr) {
      call_.U8(static_cast<uint8_t>(ValueTag::Null));
    } else if constexpr (kIsInputPointer<T>) {
      call_.U8(static_cast<uint8_t>(ValueTag::Data));
      if constexpr (IsArrayArgument(Index, K)) {
        const uint32_t bytes = ArrayExtent<Index, K>(all);
        call_.U32(bytes);
        call_.Raw(value, bytes);
      } else {
        PutPortable(*value);
      }
    } else {
      // What the engine's buffer held before the call, for a replay to
      // start from the same bytes where the device writes only some.
      call_.U8(static_cast<uint8_t>(ValueTag::Output));
      call_.U32(static_cast<uint32_t>(outputsBefore_[K].size()));
      call_.Raw(outputsBefore_[K].data(), outputsBefore_[K].size());
    }
  }

  template <int Index, typename Arguments, std::size_t... K>
  void SnapshotOutputs(const Arguments& all, std::index_sequence<K...>) {
    (SnapshotOutput<Index, K>(std::get<K>(all), all), ...);
  }

  template <int Index, std::size_t K, typename T, typename Arguments>
  void SnapshotOutput(T value, const Arguments& all) {
    if constexpr (kIsOutputPointer<T>) {
      std::vector<uint8_t>& bytes = outputsBefore_[K];
      bytes.clear();
      if (value == nullptr) return;
      if constexpr (IsArrayArgument(Index, K)) {
        const auto* from = reinterpret_cast<const uint8_t*>(value);
        bytes.assign(from, from + ArrayExtent<Index, K>(all));
      } else {
        bytes.resize(PortableSize<std::remove_pointer_t<T>>());
        ToPortable(*value, bytes.data());
      }
    }
  }

  template <typename T>
  void PutPortable(const T& value) {
    uint8_t bytes[PortableSize<T>()];
    ToPortable(value, bytes);
    call_.U32(sizeof bytes);
    call_.Raw(bytes, sizeof bytes);
  }

  template <typename Answer>
  void EncodeAnswer(Answer& answer) {
    if constexpr (std::is_same_v<Answer, forwarding::NoAnswer>) {
      call_.U8(static_cast<uint8_t>(ValueTag::None));
    } else if constexpr (kIsScalar<Answer>) {
      call_.U8(static_cast<uint8_t>(ValueTag::Scalar));
      call_.U32(ScalarWord(answer));
    } else if constexpr (kIsHandle<Answer>) {
      call_.U8(static_cast<uint8_t>(ValueTag::Handle));
      call_.U8(static_cast<uint8_t>(HandleOf<Answer>::handleKind));
      call_.U32(IdOf(HandleOf<Answer>::handleKind, answer));
    } else if (answer == nullptr) {
      call_.U8(static_cast<uint8_t>(ValueTag::Null));
    } else {
      call_.U8(static_cast<uint8_t>(ValueTag::Data));
      PutAnswerData(call_, answer);
    }
  }

  template <int Index, typename Arguments, std::size_t... K>
  void EncodeOutputs(const Arguments& all, std::index_sequence<K...>) {
    uint8_t count = 0;
    ((count += OutputPresent(std::get<K>(all)) ? 1 : 0), ...);
    call_.U8(count);
    (EncodeOutput<Index, K>(std::get<K>(all), all), ...);
  }

  template <typename T>
  static bool OutputPresent(T value) {
    if constexpr (kIsOutputPointer<T>) return value != nullptr;
    else return false;
  }

  template <int Index, std::size_t K, typename T, typename Arguments>
  void EncodeOutput(T value, const Arguments& all) {
    if constexpr (kIsOutputPointer<T>) {
      if (value == nullptr) return;
      call_.U8(static_cast<uint8_t>(K));
      if constexpr (IsArrayArgument(Index, K)) {
        const uint32_t bytes = ArrayExtent<Index, K>(all);
        call_.U32(bytes);
        call_.Raw(value, bytes);
      } else {
        PutPortable(*value);
      }
    }
  }

  template <int Index, typename Answer, typename Arguments>
  void Bookkeeping(Answer& answer, const Arguments& all) {
    if constexpr (Index == kCreateTextureSlot || Index == kCreateImageSurfaceSlot) {
      if (answer != nullptr) createdLevelsRecorded_[answer] = 0;
    } else if constexpr (Index == kCreateEmptyVertexBufferSlot) {
      if (answer != nullptr) createdLevelsRecorded_[answer] = 0;
    } else if constexpr (Index == kLockAndDescribeTextureSlot) {
      if (answer && std::get<1>(all) != nullptr) OpenTextureLock(std::get<0>(all), *std::get<1>(all), 0);
    } else if constexpr (Index == kLockTextureSlot) {
      if (answer && std::get<0>(all) != nullptr) OpenTextureLock(std::get<0>(all), std::get<0>(all)->desc, 0);
    } else if constexpr (Index == kLockTextureLevelSlot) {
      if (answer && std::get<1>(all) != nullptr && std::get<2>(all) >= 0)
        OpenTextureLock(std::get<0>(all), *std::get<1>(all), static_cast<uint32_t>(std::get<2>(all)));
    } else if constexpr (Index == kLockVertexBufferSlot || Index == kLockVertexBufferWriteOnlySlot) {
      if (answer && std::get<1>(all) != nullptr)
        OpenBufferLock(std::get<0>(all), *std::get<1>(all), Index == kLockVertexBufferWriteOnlySlot);
    } else if constexpr (Index == kReleaseSurfaceDCSlot) {
      RecordSurface(std::get<0>(all));
    } else if constexpr (Index == kDestroyTextureSlot) {
      Forget(HandleKind::Texture, std::get<0>(all));
    } else if constexpr (Index == kDestroyVertexBufferSlot) {
      Forget(HandleKind::VertexBuffer, std::get<0>(all));
    } else if constexpr (Index == kDestroyMaterialSlot) {
      Forget(HandleKind::Material, std::get<0>(all));
    } else if constexpr (Index == kDestroyLightSlot) {
      Forget(HandleKind::Light, std::get<0>(all));
    } else if constexpr (Index == kPresentSlot || Index == kPresentRectSlot) {
      EndFrame();
    } else if constexpr (Index == kDeletingDestructorSlot) {
      Finish();
    }
  }

  CaptureSettings settings_;
  CaptureWriter writer_;
  CGFXDevice* inner_ = nullptr;
  ByteSink call_;
  std::array<std::vector<uint8_t>, kMaxArguments> outputsBefore_;
  uint32_t frame_ = 0;
  HWND currentWindow_ = nullptr;
  bool lostRecorded_ = false;
  std::array<std::unordered_map<const void*, uint32_t>, kHandleKindCount> ids_;
  std::array<uint32_t, kHandleKindCount> nextId_{};
  std::unordered_map<uint32_t, WindowSize> windowSizes_;
  // Records the engine made, with the levels already recorded whole: the
  // first lock of each level is recorded whole, later ones as a delta.
  std::unordered_map<const void*, uint32_t> createdLevelsRecorded_;
  std::unordered_map<const void*, OpenLock> locks_;            // by record
};

using RecordingDevice = forwarding::ForwardingDevice<Recorder>;

}  // namespace capture

#include "hosts/replay/replay_session.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "capture/answer_data.h"
#include "capture/recorder.h"
#include "capture/slot_shapes.h"
#include "forwarding/table_slot.h"
#include "hosts/demo/back_buffer_frame.h"
#include "resources/vertex_formats.h"

namespace replay {

using capture::HandleKind;
using capture::Value;
using capture::ValueTag;

namespace {

constexpr int kCreateMaterialSlot = 81;
constexpr int kCreateLightSlot = 92;

uint64_t LockKey(HandleKind kind, uint32_t id) { return uint64_t{static_cast<uint8_t>(kind)} << 32 | id; }

std::string Hex(const capture::ByteRange& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint32_t i = 0; i < std::min<uint32_t>(bytes.size, 16); ++i) {
    text += kDigits[bytes.data[i] >> 4];
    text += kDigits[bytes.data[i] & 15];
  }
  if (bytes.size > 16) text += "...";
  return text;
}

// Where two byte strings part, and what each holds from there.
std::string Difference(const capture::ByteRange& replayed, const capture::ByteRange& recorded) {
  uint32_t at = 0;
  while (at < replayed.size && at < recorded.size && replayed.data[at] == recorded.data[at]) ++at;
  const capture::ByteRange mine{replayed.data + at, replayed.size - at};
  const capture::ByteRange theirs{recorded.data + at, recorded.size - at};
  return "from byte " + std::to_string(at) + " " + Hex(mine) + " (" + std::to_string(replayed.size) +
         " bytes), recorded " + Hex(theirs) + " (" + std::to_string(recorded.size) + " bytes)";
}

bool SameBytes(const capture::ByteRange& recorded, const std::vector<uint8_t>& replayed) {
  return recorded.size == replayed.size() && std::memcmp(recorded.data, replayed.data(), replayed.size()) == 0;
}

// One argument of a replayed call: the recorded value rebuilt as this
// build's type, with storage for what a pointer reaches.
template <typename T>
class Argument {
 public:
  Argument(ReplaySession& session, const Value& value) {
    if constexpr (capture::kIsScalar<T>) {
      value_ = capture::FromScalarWord<T>(value.word);
    } else if constexpr (capture::kIsHandle<T>) {
      if constexpr (std::is_same_v<T, HWND>)
        value_ = session.WindowFor(value.word);
      else
        value_ = static_cast<T>(session.RecordFor(capture::HandleOf<T>::handleKind, value.word));
    } else if (value.tag == ValueTag::Null) {
      value_ = nullptr;
    } else {
      using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
      const uint32_t length = value.bytes.size;
      storage_.assign((std::max<std::size_t>(length, NativeSize()) + 7) / 8 + 1, 0);
      {
        if constexpr (IsRecordType()) {
          if (length == capture::PortableSize<Pointee>())
            capture::FromPortable(value.bytes.data, *reinterpret_cast<Pointee*>(storage_.data()));
        } else {
          std::memcpy(storage_.data(), value.bytes.data, length);
        }
      }
      outputLength_ = length;
      value_ = reinterpret_cast<T>(storage_.data());
    }
  }
  T get() const { return value_; }
  // Bytes the pointer reaches in this run: what the capture held.
  uint32_t length() const { return outputLength_; }

  // What the device wrote, in the portable form the capture holds.
  std::vector<uint8_t> Written() const {
    std::vector<uint8_t> bytes;
    if constexpr (capture::kIsOutputPointer<T>) {
      using Pointee = std::remove_pointer_t<T>;
      if constexpr (IsRecordType()) {
        bytes.resize(capture::PortableSize<Pointee>());
        capture::ToPortable(*reinterpret_cast<const Pointee*>(storage_.data()), bytes.data());
      } else {
        const auto* from = reinterpret_cast<const uint8_t*>(storage_.data());
        bytes.assign(from, from + outputLength_);
      }
    }
    return bytes;
  }

 private:
  static constexpr bool IsRecordType() {
    if constexpr (std::is_pointer_v<T>) {
      using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
      return !std::is_void_v<Pointee> && !capture::kIsScalar<Pointee>;
    }
    return false;
  }
  static constexpr std::size_t NativeSize() {
    if constexpr (std::is_pointer_v<T>) {
      using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
      if constexpr (std::is_void_v<Pointee>) return 0;
      else return sizeof(Pointee);
    }
    return 0;
  }

  T value_{};
  std::vector<uint64_t> storage_;
  uint32_t outputLength_ = 0;
};

template <int Index, std::size_t K, typename Values>
bool ArrayFits(const Values& values, uint32_t length) {
  if constexpr (capture::IsArrayArgument(Index, K)) {
    if (std::get<K>(values) == nullptr) return true;
    if constexpr (Index == capture::kCreateVertexBufferWithDataSlot) {
      // The description may claim more vertices than the data holds.
      const VertexBufferDesc* desc = std::get<0>(values);
      if (desc != nullptr && uint64_t{desc->vertexCount} * VertexSize(desc->vertexFormat) > length) return false;
      return true;
    } else if constexpr (Index == capture::kDrawIndexedVerticesSlot && K == 2) {
      return uint64_t{std::get<3>(values)} * VertexSize(std::get<1>(values)) <= length;
    } else if constexpr (Index == capture::kDrawIndexedVerticesSlot && K == 4) {
      return uint64_t{std::get<5>(values)} * 2 <= length;
    } else if constexpr (Index == capture::kDrawIndexedVertexBufferSlot) {
      return uint64_t{std::get<3>(values)} * 2 <= length;
    } else if constexpr (Index == capture::kProjectPointsSlot) {
      const int32_t count = std::get<4>(values);
      const int32_t stride = std::get<K == 0 ? 1 : 3>(values);
      if (count <= 0) return true;
      if (stride < 0) return false;
      return (uint64_t(count) - 1) * uint32_t(stride) + (K == 0 ? 12 : 16) <= length;
    } else {
      return capture::ArrayExtent<Index, K>(values) <= length;
    }
  }
  return true;
}

template <typename Answer>
std::string AnswerText(const Answer& answer) {
  if constexpr (std::is_same_v<Answer, bool>) return answer ? "true" : "false";
  else if constexpr (std::is_same_v<Answer, float>) return std::to_string(answer);
  else if constexpr (std::is_integral_v<Answer>) return std::to_string(answer);
  else return answer == nullptr ? "null" : "a pointer";
}

template <int Index, typename Answer, typename... Parameters, typename Callee, std::size_t... K>
void InvokeSlot(ReplaySession& session, const capture::Call& call, Callee callee, std::index_sequence<K...>) {
  std::tuple<Argument<Parameters>...> arguments{Argument<Parameters>(session, call.arguments[K])...};
  if constexpr (Index == capture::kDeletingDestructorSlot) {
    session.DestroyDevice();
    return;
  } else {
    const std::string name = forwarding::kSlotNames[Index];
    // An array shorter than the other arguments say would be read or
    // written past its end: such a call is not made.
    const auto values = std::make_tuple(std::get<K>(arguments).get()...);
    bool fits = true;
    ((fits = fits && ArrayFits<Index, K>(values, std::get<K>(arguments).length())), ...);
    if (!fits) {
      session.Differ(name + " not called: an array argument is shorter than its other arguments say");
      return;
    }
    const Value& recorded = call.answer;
    if constexpr (std::is_void_v<Answer>) {
      callee(std::get<K>(arguments).get()...);
    } else {
      Answer answer = callee(std::get<K>(arguments).get()...);
      if constexpr (capture::kIsScalar<Answer>) {
        if (capture::ScalarWord(answer) != recorded.word)
          session.Differ(name + " answered " + AnswerText(answer) + ", recorded " +
                         AnswerText(capture::FromScalarWord<Answer>(recorded.word)));
      } else if constexpr (capture::kIsHandle<Answer>) {
        const HandleKind kind = capture::HandleOf<Answer>::handleKind;
        void* known = session.RecordFor(kind, recorded.word);
        if (recorded.word == 0 && answer != nullptr)
          session.Differ(name + " answered a record, recorded null");
        else if (recorded.word != 0 && answer == nullptr)
          session.Differ(name + " answered null, recorded record " + std::to_string(recorded.word));
        else if (recorded.word != 0 && known != nullptr && known != static_cast<const void*>(answer))
          session.Differ(name + " answered another record than record " + std::to_string(recorded.word));
        if (recorded.word != 0 && answer != nullptr) {
          session.Bind(kind, recorded.word, const_cast<void*>(static_cast<const void*>(answer)));
          if constexpr (Index == capture::kCreateImageSurfaceSlot || Index == capture::kCreateTextureSlot ||
                        Index == capture::kCreateVertexBufferWithDataSlot ||
                        Index == capture::kCreateEmptyVertexBufferSlot || Index == kCreateMaterialSlot ||
                        Index == kCreateLightSlot)
            session.Made(kind, recorded.word);
        }
      } else {
        if ((answer == nullptr) != (recorded.tag == ValueTag::Null)) {
          session.Differ(name + " answered " + AnswerText(answer) + ", recorded " +
                         (recorded.tag == ValueTag::Null ? "null" : "a pointer"));
        } else if (answer != nullptr) {
          capture::ByteSink sink;
          capture::PutAnswerData(sink, answer);
          const std::vector<uint8_t> data(sink.bytes().begin() + 4, sink.bytes().end());
          if (!SameBytes(recorded.bytes, data))
            session.Differ(name + " answered data " +
                           Difference(capture::ByteRange{data.data(), uint32_t(data.size())}, recorded.bytes));
        }
      }
      // Locks this run holds, for the memory written in them.
      if constexpr (Index == capture::kLockAndDescribeTextureSlot || Index == capture::kLockTextureLevelSlot ||
                    Index == capture::kLockTextureSlot) {
        const TextureDesc* locked = nullptr;
        if constexpr (Index == capture::kLockTextureSlot)
          locked = std::get<0>(arguments).get() ? &std::get<0>(arguments).get()->desc : nullptr;
        else
          locked = std::get<1>(arguments).get();
        if (answer && locked != nullptr && locked->bits != nullptr && locked->pitch > 0)
          session.OpenLock(HandleKind::Texture, call.arguments[0].word, static_cast<uint8_t*>(locked->bits), locked->pitch,
                           locked->height,
                           std::min<uint32_t>(locked->width * ((locked->bitsPerPixel + 7) / 8), uint32_t(locked->pitch)));
      }
      if constexpr (Index == capture::kLockVertexBufferSlot || Index == capture::kLockVertexBufferWriteOnlySlot) {
        const VertexBufferDesc* locked = std::get<1>(arguments).get();
        VertexBufferRecord* record = std::get<0>(arguments).get();
        if (answer && locked != nullptr && record != nullptr && locked->vertices != nullptr) {
          const uint32_t bytes = locked->vertexCount * VertexSize(record->desc.vertexFormat);
          session.OpenLock(HandleKind::VertexBuffer, call.arguments[0].word, static_cast<uint8_t*>(locked->vertices),
                           bytes, 1, bytes);
        }
      }
    }
    if constexpr (Index == capture::kDestroyTextureSlot) session.Destroyed(HandleKind::Texture, call.arguments[0].word);
    if constexpr (Index == capture::kDestroyVertexBufferSlot)
      session.Destroyed(HandleKind::VertexBuffer, call.arguments[0].word);
    if constexpr (Index == capture::kDestroyMaterialSlot) session.Destroyed(HandleKind::Material, call.arguments[0].word);
    if constexpr (Index == capture::kDestroyLightSlot) session.Destroyed(HandleKind::Light, call.arguments[0].word);
    // What the device wrote through the call's output pointers.
    for (uint8_t i = 0; i < call.outputCount; ++i) {
      const capture::CallOutput& output = call.outputs[i];
      std::vector<uint8_t> written;
      ((K == output.argument ? (written = std::get<K>(arguments).Written(), 0) : 0), ...);
      if (!SameBytes(output.bytes, written))
        session.Differ(name + " wrote through argument " + std::to_string(output.argument) + " " +
                       Difference(capture::ByteRange{written.data(), uint32_t(written.size())}, output.bytes));
    }
  }
}

template <int Index, typename Answer, typename... Parameters, typename Callee>
void Invoke(ReplaySession& session, const capture::Call& call, Answer (*)(Parameters...), Callee callee) {
  InvokeSlot<Index, Answer, Parameters...>(session, call, callee, std::index_sequence_for<Parameters...>{});
}

using SlotReplay = void (*)(ReplaySession&, const capture::Call&);

#define GFX_REPLAY_CALLEE_CGFXDevice(index, name) \
  [&](auto... values) { return session.device()->name(values...); }
#define GFX_REPLAY_CALLEE_CGFXD3DDevice(index, name) \
  [&]() { forwarding::CallVoidTableSlot(session.device(), index); }
#define GFX_REPLAY_ROW(index, owner, name, answer, parameters, arguments)                                \
  [](ReplaySession& session, const capture::Call& call) {                                                 \
    Invoke<index>(session, call, static_cast<answer(*) parameters>(nullptr),                              \
                  GFX_REPLAY_CALLEE_##owner(index, name));                                                \
  },
constexpr SlotReplay kSlotReplays[] = {GFX_DEVICE_SLOT_LIST(GFX_REPLAY_ROW)};
#undef GFX_REPLAY_ROW
#undef GFX_REPLAY_CALLEE_CGFXD3DDevice
#undef GFX_REPLAY_CALLEE_CGFXDevice
static_assert(std::size(kSlotReplays) == kDeviceSlotCount);

// Slots that change what the device draws with.
bool IsStateChange(int slot) {
  const std::string name = forwarding::kSlotNames[slot];
  for (const char* prefix : {"Set", "Enable", "Disable", "Bind", "Select", "Update", "Apply"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

uint64_t Triangles(int32_t primitive, uint32_t indices) {
  switch (static_cast<PrimitiveType>(primitive)) {
    case PrimitiveType::TriangleList: return indices / 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return indices >= 3 ? indices - 2 : 0;
    default: return 0;
  }
}


}  // namespace

ReplaySession::ReplaySession(const ReplayModule& module, const ReplayHost& host, const ReplayOptions& options)
    : module_(module), host_(host), options_(options) {}

void ReplaySession::Destroyed(HandleKind kind, uint32_t id) {
  auto& made = made_[static_cast<uint8_t>(kind)];
  made.erase(std::remove(made.begin(), made.end(), id), made.end());
  records_[static_cast<uint8_t>(kind)].erase(id);
}

ReplaySession::~ReplaySession() {
  if (device_ != nullptr) {
    // Newest first, as an engine tears down.
    const auto each = [&](HandleKind kind, auto destroy) {
      auto& made = made_[static_cast<uint8_t>(kind)];
      for (auto id = made.rbegin(); id != made.rend(); ++id) destroy(RecordFor(kind, *id));
      made.clear();
    };
    each(HandleKind::Texture, [&](void* r) { device_->DestroyTexture(static_cast<TextureRecord*>(r)); });
    each(HandleKind::VertexBuffer, [&](void* r) { device_->DestroyVertexBuffer(static_cast<VertexBufferRecord*>(r)); });
    each(HandleKind::Material, [&](void* r) { device_->DestroyMaterial(static_cast<MaterialRecord*>(r)); });
    each(HandleKind::Light, [&](void* r) { device_->DestroyLight(static_cast<LightRecord*>(r)); });
    device_->Shutdown();
    module_.destruirDevice(&device_);
  }
  for (auto& [id, window] : windows_)
    if (host_.destroyWindow) host_.destroyWindow(window);
}

void* ReplaySession::RecordFor(HandleKind kind, uint32_t id) const {
  if (id == 0) return nullptr;
  const auto& records = records_[static_cast<uint8_t>(kind)];
  const auto found = records.find(id);
  return found == records.end() ? nullptr : found->second;
}

void ReplaySession::Bind(HandleKind kind, uint32_t id, void* pointer) {
  records_[static_cast<uint8_t>(kind)][id] = pointer;
}

HWND ReplaySession::WindowFor(uint32_t id) {
  if (id == 0) return nullptr;
  const auto found = windows_.find(id);
  if (found != windows_.end()) return found->second;
  // A window the capture never sized: the demo's size.
  HWND window = host_.createWindow(640, 480);
  windows_[id] = window;
  return window;
}

void ReplaySession::Differ(const std::string& what) {
  result_.differences.push_back("call " + std::to_string(callNumber_) + " (frame " + std::to_string(frame_) + "): " + what);
}

void ReplaySession::OpenLock(HandleKind kind, uint32_t id, uint8_t* bits, int64_t pitch, uint32_t rows, uint32_t rowBytes) {
  locks_[LockKey(kind, id)] = Lock{bits, pitch, rows, rowBytes};
}

void ReplaySession::DestroyDevice() {
  if (device_ != nullptr) module_.destruirDevice(&device_);
  device_ = nullptr;
}

void ReplaySession::ApplyWindowSize(const capture::WindowSizeRecord& size) {
  if (size.windowId == 0) return;
  const auto found = windows_.find(size.windowId);
  if (found == windows_.end())
    windows_[size.windowId] = host_.createWindow(size.width, size.height);
  else
    host_.resizeWindow(found->second, size.width, size.height);
}

void ReplaySession::CompareAdapters(const capture::AdapterAnswers& adapters) {
  const int32_t count = module_.numeroDispositivos();
  if (count != static_cast<int32_t>(adapters.descriptions.size()))
    Differ("NumeroDispositivos answered " + std::to_string(count) + ", recorded " +
           std::to_string(adapters.descriptions.size()));
  for (int32_t i = 0; i < std::min<int32_t>(count, static_cast<int32_t>(adapters.descriptions.size())); ++i) {
    const char* description = module_.descripcionDispositivo(i);
    if (adapters.descriptions[i] != (description ? description : ""))
      Differ("DescripcionDispositivo(" + std::to_string(i) + ") answered \"" + (description ? description : "") +
             "\", recorded \"" + adapters.descriptions[i] + "\"");
  }
  device_ = module_.crearDevice(adapters.createdIndex);
  if (device_ == nullptr) Differ("CrearDevice(" + std::to_string(adapters.createdIndex) + ") answered null");
}

void ReplaySession::ApplyMemory(const capture::MemoryWrite& write) {
  const auto found = locks_.find(LockKey(write.kind, write.id));
  if (found == locks_.end()) {
    Differ("memory written in a range this run does not hold locked (record " + std::to_string(write.id) + ")");
    return;
  }
  const Lock lock = found->second;
  locks_.erase(found);
  const uint64_t size = uint64_t{lock.rows} * lock.rowBytes;
  if (size != write.rangeSize)
    Differ("a locked range of " + std::to_string(size) + " bytes, recorded " + std::to_string(write.rangeSize));
  const auto put = [&](uint32_t offset, const capture::ByteRange& bytes) {
    for (uint32_t done = 0; done < bytes.size;) {
      const uint64_t at = uint64_t{offset} + done;
      if (at >= size || lock.rowBytes == 0) return;
      const uint32_t row = static_cast<uint32_t>(at / lock.rowBytes);
      const uint32_t column = static_cast<uint32_t>(at % lock.rowBytes);
      const uint32_t length = std::min(bytes.size - done, lock.rowBytes - column);
      std::memcpy(lock.bits + row * lock.pitch + column, bytes.data + done, length);
      done += length;
    }
  };
  if (write.form == capture::MemoryForm::Whole)
    put(0, write.whole);
  else
    for (const auto& [offset, bytes] : write.runs) put(offset, bytes);
  if (write.kind == HandleKind::Texture) ++counts_.textureUploads;
}

void ReplaySession::ApplySurface(const capture::SurfaceContents& surface) {
  auto* record = static_cast<TextureRecord*>(RecordFor(HandleKind::Texture, surface.textureId));
  TextureDesc locked{};
  if (device_ == nullptr || record == nullptr || !device_->LockAndDescribeTexture(record, &locked)) {
    Differ("a surface drawn with GDI could not be locked to put back its pixels");
    return;
  }
  const uint32_t rowBytes = std::min<uint32_t>(locked.width * ((locked.bitsPerPixel + 7) / 8), uint32_t(locked.pitch));
  if (uint64_t{rowBytes} * locked.height != surface.pixels.size)
    Differ("a surface of " + std::to_string(uint64_t{rowBytes} * locked.height) + " bytes, recorded " +
           std::to_string(surface.pixels.size));
  for (uint32_t y = 0; y < locked.height && uint64_t{y + 1} * rowBytes <= surface.pixels.size; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.bits) + int64_t{y} * locked.pitch, surface.pixels.data + y * rowBytes, rowBytes);
  device_->UnlockTexture(record);
  ++counts_.textureUploads;
}

void ReplaySession::ApplyPalette(const capture::PaletteContents& palette) {
  auto* record = static_cast<TextureRecord*>(RecordFor(HandleKind::Texture, palette.textureId));
  if (record != nullptr && record->desc.colorTable != nullptr)
    std::memcpy(record->desc.colorTable, palette.colours.data, palette.colours.size);
  ++counts_.textureUploads;
}

// The back buffer as the frame shows it, read just before it is presented.
void ReplaySession::BeforePresent() {
  if (!InRange() || device_ == nullptr) return;
  CapturedFrame captured;
  if (!CaptureBackBuffer(*device_, captured)) return;
  ReplayFrame frame;
  frame.index = frame_;
  frame.width = captured.width;
  frame.height = captured.height;
  frame.pixels = std::move(captured.pixels);
  if (options_.everyFrame && options_.onFrame) options_.onFrame(frame);
  result_.lastFrame = std::move(frame);
}

void ReplaySession::Count(const capture::Call& call) {
  ++counts_.calls;
  if (call.slot == capture::kDrawIndexedVertexBufferSlot || call.slot == capture::kDrawIndexedVerticesSlot) {
    ++counts_.draws;
    const uint32_t indices = call.slot == capture::kDrawIndexedVertexBufferSlot ? call.arguments[3].word : call.arguments[5].word;
    counts_.triangles += Triangles(static_cast<int32_t>(call.arguments[0].word), indices);
  } else if (call.slot == capture::kTestQuadSlot) {
    ++counts_.draws;
    counts_.triangles += 2;
  }
  if (IsStateChange(call.slot)) ++counts_.stateChanges;
}

void ReplaySession::ReplayCall(const capture::Call& call) {
  ++callNumber_;
  Count(call);
  const bool present = call.slot == capture::kPresentSlot || call.slot == capture::kPresentRectSlot;
  if (present) BeforePresent();
  if (device_ == nullptr) {
    Differ(std::string(forwarding::kSlotNames[call.slot]) + " called with no device");
    return;
  }
  current_ = &call;
  kSlotReplays[call.slot](*this, call);
  current_ = nullptr;
  if (present) {
    counts_.index = frame_;
    if (InRange() && options_.onFrameCounts) options_.onFrameCounts(counts_);
    counts_ = FrameCounts{};
    if (options_.afterPresent) options_.afterPresent(*this);
    ++frame_;
    ++result_.framesPresented;
    if (host_.betweenFrames) host_.betweenFrames();
  }
}

ReplayResult ReplaySession::Run(capture::CaptureReader& reader) {
  result_ = ReplayResult{};
  capture::Chunk chunk;
  bool stopped = false;
  while (!stopped && reader.Next(chunk)) {
    if (chunk.type == capture::kCallChunk) {
      capture::Call call;
      if (!reader.ReadCall(chunk, call)) break;
      ReplayCall(call);
      ++result_.calls;
      stopped = frame_ > options_.lastFrame;
    } else if (chunk.type == capture::kMemoryChunk) {
      capture::MemoryWrite write;
      if (!reader.ReadMemory(chunk, write)) break;
      ApplyMemory(write);
    } else if (chunk.type == capture::kSurfaceChunk) {
      capture::SurfaceContents surface;
      if (!reader.ReadSurface(chunk, surface)) break;
      ApplySurface(surface);
    } else if (chunk.type == capture::kPaletteChunk) {
      capture::PaletteContents palette;
      if (!reader.ReadPalette(chunk, palette)) break;
      ApplyPalette(palette);
    } else if (chunk.type == capture::kWindowSizeChunk) {
      capture::WindowSizeRecord size;
      if (!reader.ReadWindowSize(chunk, size)) break;
      ApplyWindowSize(size);
    } else if (chunk.type == capture::kSurfacesLostChunk) {
      if (host_.loseSurfaces)
        host_.loseSurfaces();
      else
        Differ("the capture's surfaces were lost here; this platform cannot lose them");
    } else if (chunk.type == capture::kAdaptersChunk) {
      capture::AdapterAnswers adapters;
      if (!reader.ReadAdapters(chunk, adapters)) break;
      if (device_ != nullptr) DestroyDevice();
      CompareAdapters(adapters);
    }
    // Chunks of types this replay does not know are skipped: later
    // versions may add some that an older replay can do without.
  }
  if (reader.error()) {
    result_.error = reader.error()->Message();
    return result_;
  }
  if (reader.cutShort())
    result_.note = "the capture is cut short at offset " + std::to_string(*reader.cutShort()) +
                   ": replayed up to its last whole chunk";
  result_.ok = true;
  if (!options_.everyFrame && options_.onFrame && !result_.lastFrame.pixels.empty()) options_.onFrame(result_.lastFrame);
  return result_;
}

}  // namespace replay

// How each type of the interface's parameters and answers travels in a
// capture: scalars as 32-bit words, records, windows and device contexts as
// handles (ids), pointed-at data in a portable form that is the same on the
// 32-bit DLL and a 64-bit Linux build (records with pointers keep only their
// other fields), pointers the device writes to as outputs.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "capture/capture_format.h"
#include "device/gfx_device.h"

namespace capture {

template <typename T>
inline constexpr bool kIsScalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

template <typename T>
struct HandleOf {
  static constexpr bool value = false;
};
#define GFX_CAPTURE_HANDLE(type, kind)                   \
  template <>                                            \
  struct HandleOf<type> {                                \
    static constexpr bool value = true;                  \
    static constexpr HandleKind handleKind = HandleKind::kind; \
  };
GFX_CAPTURE_HANDLE(TextureRecord*, Texture)
GFX_CAPTURE_HANDLE(const TextureRecord*, Texture)
GFX_CAPTURE_HANDLE(VertexBufferRecord*, VertexBuffer)
GFX_CAPTURE_HANDLE(const VertexBufferRecord*, VertexBuffer)
GFX_CAPTURE_HANDLE(MaterialRecord*, Material)
GFX_CAPTURE_HANDLE(const MaterialRecord*, Material)
GFX_CAPTURE_HANDLE(LightRecord*, Light)
GFX_CAPTURE_HANDLE(const LightRecord*, Light)
GFX_CAPTURE_HANDLE(HWND, Window)
GFX_CAPTURE_HANDLE(HDC, DeviceContext)
#undef GFX_CAPTURE_HANDLE

template <typename T>
inline constexpr bool kIsHandle = HandleOf<T>::value;

// A pointer that is neither a record nor a handle points at data: read by the
// device when it points at const, written by it otherwise.
template <typename T>
inline constexpr bool kIsDataPointer = std::is_pointer_v<T> && !kIsHandle<T>;
template <typename T>
inline constexpr bool kIsInputPointer = kIsDataPointer<T> && std::is_const_v<std::remove_pointer_t<T>>;
template <typename T>
inline constexpr bool kIsOutputPointer = kIsDataPointer<T> && !kIsInputPointer<T>;

template <typename T>
uint32_t ScalarWord(T value) {
  static_assert(kIsScalar<T> && sizeof(T) <= 4);
  if constexpr (std::is_same_v<T, float>) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? 1u : 0u;
  } else {
    return static_cast<uint32_t>(value);
  }
}

template <typename T>
T FromScalarWord(uint32_t word) {
  static_assert(kIsScalar<T> && sizeof(T) <= 4);
  if constexpr (std::is_same_v<T, float>) {
    float value;
    std::memcpy(&value, &word, 4);
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    return word != 0;
  } else {
    return static_cast<T>(word);
  }
}

// The portable form of one record the interface passes by pointer. Records
// without pointers travel as their bytes (every field 32 bits wide); the two
// with pointers keep their other fields.
inline constexpr uint32_t kTextureDescWords = 9;
inline constexpr uint32_t kVertexBufferDescWords = 4;

template <typename T>
constexpr uint32_t PortableSize() {
  if constexpr (std::is_same_v<T, TextureDesc>) return kTextureDescWords * 4;
  else if constexpr (std::is_same_v<T, VertexBufferDesc>) return kVertexBufferDescWords * 4;
  else if constexpr (std::is_same_v<T, void>) return 0;
  else return sizeof(T);
}

template <typename T>
void ToPortable(const T& value, uint8_t* out) {
  if constexpr (std::is_same_v<T, TextureDesc>) {
    const uint32_t words[kTextureDescWords] = {value.width,    value.height,   value.bitsPerPixel,
                                               value.redMask,  value.greenMask, value.blueMask,
                                               value.alphaMask, value.colorKey, static_cast<uint32_t>(value.pitch)};
    std::memcpy(out, words, sizeof words);
  } else if constexpr (std::is_same_v<T, VertexBufferDesc>) {
    const uint32_t words[kVertexBufferDescWords] = {value.userData, value.usage, value.vertexCount,
                                                    value.vertexFormat};
    std::memcpy(out, words, sizeof words);
  } else {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(out, &value, sizeof(T));
  }
}

// Fills value from its portable form; pointer fields are left null.
template <typename T>
void FromPortable(const uint8_t* in, T& value) {
  if constexpr (std::is_same_v<T, TextureDesc>) {
    uint32_t words[kTextureDescWords];
    std::memcpy(words, in, sizeof words);
    value = TextureDesc{words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7],
                        static_cast<int32_t>(words[8]), nullptr, nullptr};
  } else if constexpr (std::is_same_v<T, VertexBufferDesc>) {
    uint32_t words[kVertexBufferDescWords];
    std::memcpy(words, in, sizeof words);
    value = VertexBufferDesc{words[0], words[1], words[2], nullptr, words[3]};
  } else {
    std::memcpy(&value, in, sizeof(T));
  }
}

// Records whose bytes are their portable form hold only 32-bit fields, so
// their sizes are the same in both builds.
static_assert(sizeof(DisplayMode) == 32 && sizeof(RECT) == 16 && sizeof(Matrix43) == 48 && sizeof(D3DMATRIX) == 64);
static_assert(sizeof(SurfaceInfo) == 20 && sizeof(FogParameters) == 20 && sizeof(StencilParameters) == 24);
static_assert(sizeof(MaterialDesc) == 52 && sizeof(LightDesc) == 84 && sizeof(ViewportDesc) == 48);
static_assert(sizeof(DDGAMMARAMP) == 1536);

// The slots whose pointers reach arrays, not one record: their extents come
// from other arguments (capture/call_extents.h).
inline constexpr int kSetTexturePaletteSlot = 29;
inline constexpr int kSetCameraSlot = 45;
inline constexpr int kProjectPointsSlot = 46;
inline constexpr int kDrawIndexedVertexBufferSlot = 47;
inline constexpr int kDrawIndexedVerticesSlot = 48;
inline constexpr int kCreateVertexBufferWithDataSlot = 72;
inline constexpr int kGetAmbientColorSlot = 91;

inline constexpr uint32_t kPaletteEntries = 256;

}  // namespace capture

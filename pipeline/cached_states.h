// The states the device caches, as one table: a row per Direct3D render
// state or stage-0 state whose value follows from the device's caches. The
// cached setters, the initial state of a new 3D device, the re-send after a
// rebuild or a mode switch and the tests all walk these rows, so a state
// added here cannot be forgotten by any of them.
//
// The rule they keep: while the device has a 3D device, every row's value
// (CachedStateValue) is what that 3D device holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "platform/platform.h"

class CGFXD3DDevice;
struct RenderStateCache;

enum class CachedState : uint8_t {
  // Each served by the one cached setter (CGFXD3DDevice::SetCachedState).
  PerspectiveCorrection,
  ColorKey,
  AlphaBlend,
  ShadeMode,
  Dither,
  FillMode,
  CullMode,
  ZWrite,
  TextureAddress,
  Specular,
  AlphaTest,
  Antialias,
  ZBias,
  // Set by operations of their own.
  ZBuffer,
  SourceBlend,
  DestinationBlend,
  AlphaReference,
  AlphaFunction,
  Stencil,
  StencilFunction,
  StencilReference,
  StencilMask,
  StencilFail,
  StencilZFail,
  StencilPass,
  Lighting,
  Ambient,
  Fog,
  FogTableMode,
  FogStart,
  FogEnd,
  FogColor,
  VertexBlend,
  Count
};

enum class StateTarget : uint8_t { RenderState, StageZero };

// How two values of the state are the same to the 3D device.
enum class StateCompare : uint8_t {
  Exact,
  Boolean,   // a BOOL state: any non-zero value is the same switch
  Rgb,       // a colour whose alpha the device does not read
};

// What a cached setter answers for a value equal to the cache.
enum class EqualValueAnswer : uint8_t { True, False, NotCompared /* sent every time */ };

// What an equal value is compared with: the cached field itself (a byte
// flag as the byte, so 1 and 2 differ), or the flag's getter (0 or 1).
enum class CompareWith : uint8_t { Field, FlagGetter };

// When the cache takes the engine's value.
enum class CacheWrite : uint8_t { OnSuccess, Always, BeforeSending };

// Which new start of a 3D device puts the cached value back to its initial one.
enum class ResetAt : uint8_t { StartUpAndModeSwitch, StartUpOnly, Never };
enum class ResetOccasion : uint8_t { StartUp, ModeSwitch };

// A byte or 32-bit field of the render-state cache, read and written as the
// engine's 32-bit value. By place rather than by accessor, so that the
// comparison every redundant setter makes is two loads.
struct CacheField {
  uint16_t offset;
  uint8_t size;   // 1 or 4

  int32_t read(const RenderStateCache& cache) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&cache) + offset;
    if (size == 1) return *bytes;
    int32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  void write(RenderStateCache& cache, int32_t value) const {
    auto* bytes = reinterpret_cast<unsigned char*>(&cache) + offset;
    if (size == 1)
      *bytes = static_cast<unsigned char>(value);
    else
      std::memcpy(bytes, &value, sizeof value);
  }
};

// The rules of a setter that caches one state.
struct CachedSetter {
  CacheField field;
  DWORD (*map)(int32_t);   // the engine's value as the 3D device takes it
  EqualValueAnswer onEqual;
  CompareWith compareWith;
  bool (CGFXD3DDevice::*capability)();   // asked through the interface; null: none
  bool answerWithoutCapability;
  bool capabilityBeforeComparison;
  CacheWrite cacheWrite;
  ResetAt reset;
};

struct CachedStateRow {
  CachedState id;
  const char* name;   // the Direct3D state, for messages
  StateTarget target;
  DWORD state;        // a D3DRENDERSTATE_ or D3DTSS_ value
  StateCompare compare;
  bool hasSetter;
  CachedSetter setter;                              // when hasSetter
  DWORD (*valueOf)(const CGFXD3DDevice& device);   // when !hasSetter
};

std::span<const CachedStateRow> CachedStateRows();
const CachedStateRow& CachedStateRowOf(CachedState id);

// The value the 3D device holds while the caches are true.
DWORD CachedStateValue(const CGFXD3DDevice& device, const CachedStateRow& row);
bool SameStateValue(const CachedStateRow& row, DWORD a, DWORD b);

// Puts the setters' fields back to their initial values, as each row's
// reset says for the occasion.
void ResetCachedSetterFields(RenderStateCache& cache, ResetOccasion occasion);

// What a draw reads of its device's fixed-function state: render states,
// texture stage states, transforms, viewport, material and lights, and
// which stages of the renderer have to rebuild what they derive from them.
// The 3D device keeps its state in a class built on this one and changes it;
// the renderer reads it and clears the dirty stages it has derived.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>

#include "platform/platform.h"

namespace soft::render {

inline constexpr DWORD kTextureStageCount = 8;

// The stages of the renderer, one bit each. A state change marks dirty
// every stage that reads the state; at the next draw those stages rebuild
// what they derive from it, and the bits are cleared.
using StageSet = uint32_t;
namespace stages {
inline constexpr StageSet kVertex = 1u << 0;
inline constexpr StageSet kClip = 1u << 1;
inline constexpr StageSet kSetup = 1u << 2;
inline constexpr StageSet kRaster = 1u << 3;
inline constexpr StageSet kTexture = 1u << 4;
inline constexpr StageSet kCombine = 1u << 5;
inline constexpr StageSet kFog = 1u << 6;
inline constexpr StageSet kAlphaTest = 1u << 7;
inline constexpr StageSet kBlend = 1u << 8;
inline constexpr StageSet kDepthStencil = 1u << 9;
inline constexpr StageSet kTarget = 1u << 10;
inline constexpr StageSet kAll = (1u << 11) - 1;
}  // namespace stages

struct LightSlot {
  D3DLIGHT7 light{};
  bool enabled = false;
};

class DrawState {
 public:
  // ---- Reading (states must be valid) -----------------------------------
  DWORD renderState(DWORD state) const { return renderStates_[state]; }
  // Render states that hold a float (fog start, end and density) by bits.
  float renderStateFloat(DWORD state) const { return std::bit_cast<float>(renderStates_[state]); }
  DWORD textureStageState(DWORD stage, DWORD state) const { return stageStates_[stage][state]; }
  const D3DMATRIX& transform(DWORD state) const { return transforms_[state]; }
  const D3DVIEWPORT7& viewport() const { return viewport_; }
  const D3DMATERIAL7& material() const { return material_; }
  // Every light ever set or enabled, by index.
  const std::map<DWORD, LightSlot>& lights() const { return lights_; }
  const LightSlot* light(DWORD index) const {
    auto found = lights_.find(index);
    return found == lights_.end() ? nullptr : &found->second;
  }
  // Lights switched on now; the device bounds them by its description.
  std::size_t enabledLightCount() const {
    std::size_t count = 0;
    for (const auto& [index, slot] : lights_) count += slot.enabled ? 1 : 0;
    return count;
  }

  // ---- Dirty stages -----------------------------------------------------
  // Every stage starts dirty, so the first draw derives everything.
  StageSet dirtyStages() const { return dirty_; }
  void MarkDirty(StageSet which) { dirty_ |= which; }
  void ClearDirty(StageSet which = stages::kAll) { dirty_ &= ~which; }

 protected:
  static constexpr DWORD kRenderStateLimit = 256;  // D3DRENDERSTATE_ values are below this
  static constexpr DWORD kStageStateLimit = 32;     // D3DTSS_ values are below this
  static constexpr DWORD kTransformLimit = 24;      // D3DTRANSFORMSTATE_ values are below this

  std::array<DWORD, kRenderStateLimit> renderStates_{};
  std::array<std::array<DWORD, kStageStateLimit>, kTextureStageCount> stageStates_{};
  std::array<D3DMATRIX, kTransformLimit> transforms_{};
  D3DVIEWPORT7 viewport_{};
  D3DMATERIAL7 material_{};
  std::map<DWORD, LightSlot> lights_;
  StageSet dirty_ = stages::kAll;
};

}  // namespace soft::render

// The fixed-function state of a 3D device: render states, texture stage
// states, transforms, viewport, material, lights and the textures of the
// stages, with Direct3D 7's defaults, and which stages of the renderer have
// to rebuild what they derive from it. The device (d3d/device3d.h) owns it;
// the renderer (render/) reads it, so it needs nothing of the call seam or
// of the COM objects.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "platform/platform.h"

namespace soft {

class Surface;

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

// Plain state with Direct3D 7's defaults. Validation of what the program
// passes is the device's duty; the state takes whatever it is given.
class DeviceState {
 public:
  // The render target's size bounds the first viewport; depth is enabled
  // when a depth buffer is attached.
  DeviceState(DWORD targetWidth, DWORD targetHeight, bool hasDepthBuffer);

  static bool IsRenderState(DWORD state);        // a D3DRENDERSTATE_ value
  static bool IsTextureStageState(DWORD state);  // a D3DTSS_ value
  static bool IsTransformState(DWORD state);     // a D3DTRANSFORMSTATE_ value
  // The value a fresh device has, for any render state IsRenderState knows.
  static DWORD DefaultRenderState(DWORD state, bool hasDepthBuffer);
  static DWORD DefaultTextureStageState(DWORD stage, DWORD state);

  // ---- Reading (states must be valid) -----------------------------------
  DWORD renderState(DWORD state) const { return renderStates_[state]; }
  // Render states that hold a float (fog start, end and density) by bits.
  float renderStateFloat(DWORD state) const;
  DWORD textureStageState(DWORD stage, DWORD state) const { return stageStates_[stage][state]; }
  const D3DMATRIX& transform(DWORD state) const { return transforms_[state]; }
  const D3DVIEWPORT7& viewport() const { return viewport_; }
  const D3DMATERIAL7& material() const { return material_; }
  // Every light ever set or enabled, by index.
  const std::map<DWORD, LightSlot>& lights() const { return lights_; }
  const LightSlot* light(DWORD index) const;
  // Lights switched on now; the device bounds them by its description.
  std::size_t enabledLightCount() const;
  // The textures of the stages; the device holds a reference on each.
  Surface* texture(DWORD stage) const { return textures_[stage]; }

  // ---- Changing ---------------------------------------------------------
  // Each change that alters a value marks the stages that read it.
  void SetRenderState(DWORD state, DWORD value);
  // D3DTSS_ADDRESS sets D3DTSS_ADDRESSU and D3DTSS_ADDRESSV with it.
  void SetTextureStageState(DWORD stage, DWORD state, DWORD value);
  void SetTransform(DWORD state, const D3DMATRIX& matrix);
  void SetViewport(const D3DVIEWPORT7& viewport);
  void SetMaterial(const D3DMATERIAL7& material);
  // Keeps the light's enabled state; a new light starts disabled.
  void SetLight(DWORD index, const D3DLIGHT7& light);
  // A light never set becomes the default light first.
  void EnableLight(DWORD index, bool enable);
  // Only swaps the pointer; references are the device's business.
  void SetTexture(DWORD stage, Surface* texture);

  // The light a LightEnable of an index never set creates: white,
  // directional, shining along +z.
  static D3DLIGHT7 DefaultLight();

  // ---- Dirty stages -----------------------------------------------------
  // Every stage starts dirty, so the first draw derives everything.
  StageSet dirtyStages() const { return dirty_; }
  void MarkDirty(StageSet which) { dirty_ |= which; }
  void ClearDirty(StageSet which = stages::kAll) { dirty_ &= ~which; }

 private:
  static constexpr DWORD kRenderStateLimit = 256;  // D3DRENDERSTATE_ values are below this
  static constexpr DWORD kStageStateLimit = 32;     // D3DTSS_ values are below this
  static constexpr DWORD kTransformLimit = 24;      // D3DTRANSFORMSTATE_ values are below this

  std::array<DWORD, kRenderStateLimit> renderStates_{};
  std::array<std::array<DWORD, kStageStateLimit>, kTextureStageCount> stageStates_{};
  std::array<D3DMATRIX, kTransformLimit> transforms_{};
  D3DVIEWPORT7 viewport_{};
  D3DMATERIAL7 material_{};
  std::map<DWORD, LightSlot> lights_;
  std::array<Surface*, kTextureStageCount> textures_{};
  StageSet dirty_ = stages::kAll;
};

}  // namespace soft

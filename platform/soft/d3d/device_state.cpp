// The 3D device's state: Direct3D 7's defaults, and each change marking the
// stages that read what changed. Render and texture stage states take both
// from their rows in state_tables.cpp.
#include "platform/soft/d3d/device_state.h"

#include <bit>
#include <cstring>

#include "platform/soft/d3d/state_tables.h"

namespace soft {
namespace {

// The stages that read the state that is not a render or stage state.
constexpr StageSet kTransformReaders = stages::kVertex;
constexpr StageSet kViewportReaders = stages::kVertex | stages::kClip;  // the guard band is in screen space
constexpr StageSet kMaterialReaders = stages::kVertex;
constexpr StageSet kLightReaders = stages::kVertex;
// Binding a texture affects both how it is sampled and how the stages combine the result, so both
// are marked.
constexpr StageSet kTextureReaders = stages::kTexture | stages::kCombine;

constexpr D3DMATRIX kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool IsTextureTransform(DWORD state) {
  return state >= D3DTRANSFORMSTATE_TEXTURE0 && state <= D3DTRANSFORMSTATE_TEXTURE7;
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, while a NaN equals an identical
// NaN. At worst a stage is marked without need; a changed bit is never missed.
bool SameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

}  // namespace

// Fills the tables directly and not through the setters, so nothing is marked dirty here. The
// viewport starts as the whole target with depth 0 to 1.
DeviceState::DeviceState(DWORD targetWidth, DWORD targetHeight, bool hasDepthBuffer) {
  for (const RenderStateRow& row : RenderStates())
    renderStates_[row.value] = DefaultRenderState(row.value, hasDepthBuffer);
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage)
    for (const TextureStageStateRow& row : TextureStageStates())
      stageStates_[stage][row.value] = DefaultTextureStageState(stage, row.value);
  transforms_.fill(kIdentity);
  viewport_ = D3DVIEWPORT7{0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
}

bool DeviceState::IsRenderState(DWORD state) { return FindRenderState(state) != nullptr; }

bool DeviceState::IsTextureStageState(DWORD state) { return FindTextureStageState(state) != nullptr; }

bool DeviceState::IsTransformState(DWORD state) {
  // The first range also covers the view and projection transforms, whose values lie between WORLD
  // and WORLD3.
  return (state >= D3DTRANSFORMSTATE_WORLD && state <= D3DTRANSFORMSTATE_WORLD3) || IsTextureTransform(state);
}

DWORD DeviceState::DefaultRenderState(DWORD state, bool hasDepthBuffer) {
  // The one render state whose default depends on the device: depth testing starts on only if
  // there is a depth buffer.
  if (state == D3DRENDERSTATE_ZENABLE) return hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
  const RenderStateRow* row = FindRenderState(state);
  return row != nullptr ? row->initial : 0;
}

DWORD DeviceState::DefaultTextureStageState(DWORD stage, DWORD state) {
  // Each stage starts with the coordinate set of its own number, stage 3 with set 3, which a table
  // row cannot express.
  if (state == D3DTSS_TEXCOORDINDEX) return stage;
  const TextureStageStateRow* row = FindTextureStageState(state);
  if (row == nullptr) return 0;
  return stage == 0 ? row->firstStageInitial : row->laterStageInitial;
}

// Some render states carry a float in their DWORD, so the bits are reinterpreted and not
// converted: 0x3F800000 reads as 1.0.
float DeviceState::renderStateFloat(DWORD state) const { return std::bit_cast<float>(renderStates_[state]); }

const LightSlot* DeviceState::light(DWORD index) const {
  auto found = lights_.find(index);
  return found == lights_.end() ? nullptr : &found->second;
}

std::size_t DeviceState::enabledLightCount() const {
  std::size_t count = 0;
  for (const auto& [index, slot] : lights_) count += slot.enabled ? 1 : 0;
  return count;
}

// The state must already be known to be valid, as it is used as an index before any lookup.
void DeviceState::SetRenderState(DWORD state, DWORD value) {
  if (renderStates_[state] == value) return;
  renderStates_[state] = value;
  if (const RenderStateRow* row = FindRenderState(state)) MarkDirty(row->readers);
}

void DeviceState::SetTextureStageState(DWORD stage, DWORD state, DWORD value) {
  auto& states = stageStates_[stage];
  bool changed = states[state] != value;
  states[state] = value;
  if (state == D3DTSS_ADDRESS) {
    // U and V may have been set on their own since. If ADDRESS is 1 and U was later set to 3,
    // setting ADDRESS to 1 again must still count as a change, because U goes back to 1.
    changed = changed || states[D3DTSS_ADDRESSU] != value || states[D3DTSS_ADDRESSV] != value;
    states[D3DTSS_ADDRESSU] = value;
    states[D3DTSS_ADDRESSV] = value;
  }
  if (!changed) return;
  if (const TextureStageStateRow* row = FindTextureStageState(state)) MarkDirty(row->readers);
}

void DeviceState::SetTransform(DWORD state, const D3DMATRIX& matrix) {
  if (SameBits(&transforms_[state], &matrix, sizeof matrix)) return;
  transforms_[state] = matrix;
  MarkDirty(kTransformReaders);
}

void DeviceState::SetViewport(const D3DVIEWPORT7& viewport) {
  if (SameBits(&viewport_, &viewport, sizeof viewport)) return;
  viewport_ = viewport;
  MarkDirty(kViewportReaders);
}

void DeviceState::SetMaterial(const D3DMATERIAL7& material) {
  if (SameBits(&material_, &material, sizeof material)) return;
  material_ = material;
  MarkDirty(kMaterialReaders);
}

void DeviceState::SetLight(DWORD index, const D3DLIGHT7& light) {
  // Creates the slot if the index is new and replaces only the light, so a light that is on stays
  // on. Unlike the other setters this marks its readers even when nothing differs.
  lights_[index].light = light;
  MarkDirty(kLightReaders);
}

void DeviceState::EnableLight(DWORD index, bool enable) {
  auto [slot, created] = lights_.try_emplace(index);
  // Only a new slot gets the default light; an existing one keeps what SetLight stored.
  if (created) slot->second.light = DefaultLight();
  if (!created && slot->second.enabled == enable) return;
  slot->second.enabled = enable;
  MarkDirty(kLightReaders);
}

void DeviceState::SetTexture(DWORD stage, Surface* texture) {
  // Compares the pointer only, so new contents in the same surface are not noticed here.
  if (textures_[stage] == texture) return;
  textures_[stage] = texture;
  MarkDirty(kTextureReaders);
}

// A white directional light shining along +z. The fields not named here stay zero, ambient and
// specular included.
D3DLIGHT7 DeviceState::DefaultLight() {
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse.r = light.dcvDiffuse.g = light.dcvDiffuse.b = 1.0f;
  light.dvDirection.z = 1.0f;
  return light;
}

}  // namespace soft

#include "tests/common/state_coherence.h"

#include <cstdio>
#include <cstring>

#include "pipeline/cached_states.h"
#include "pipeline/default_material.h"
#include "pipeline/matrix_math.h"
#include "platform/soft/control.h"
#include "platform/soft/d3d/device3d_state.h"

namespace test {
namespace {

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

template <typename Value>
bool SameBytes(const Value& a, const Value& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class Comparison {
 public:
  explicit Comparison(const CGFXD3DDevice& device)
      : device_(device), held_(*soft::DeviceStateOf(device.display.m_d3dDevice)) {}

  void CachedStates() {
    for (const CachedStateRow& row : CachedStateRows()) {
      const DWORD believed = CachedStateValue(device_, row);
      const DWORD held = row.target == StateTarget::StageZero ? held_.textureStageState(0, row.state)
                                                              : held_.renderState(row.state);
      if (!SameStateValue(row, believed, held))
        Add(row.name, "cached " + Hex(believed) + ", device " + Hex(held));
    }
  }

  void Texture() {
    const TextureRecord* bound = device_.textures.m_boundTexture;
    IDirectDrawSurface7* surface = bound != nullptr ? bound->textureSurface : nullptr;
    if (!soft::StageTextureIs(device_.display.m_d3dDevice, 0, surface))
      Add("stage 0 texture", bound != nullptr ? "a texture is bound, the device has another or none"
                                              : "none is bound, the device has one");
    const struct {
      const char* name;
      int32_t cached;
      DWORD state;
    } filters[] = {{"D3DTSS_MAGFILTER", device_.textures.m_magFilterState, D3DTSS_MAGFILTER},
                   {"D3DTSS_MINFILTER", device_.textures.m_minFilterState, D3DTSS_MINFILTER},
                   {"D3DTSS_MIPFILTER", device_.textures.m_mipFilterState, D3DTSS_MIPFILTER}};
    for (const auto& filter : filters) {
      const DWORD held = held_.textureStageState(0, filter.state);
      if (filter.cached != -1 && static_cast<DWORD>(filter.cached) != held)
        Add(filter.name, "cached " + Hex(static_cast<DWORD>(filter.cached)) + ", device " + Hex(held));
    }
  }

  void Material() {
    const MaterialRecord* selected = device_.materials.m_selectedMaterial;
    const bool selectedInForce = selected != nullptr && !device_.materials.m_defaultMaterialInForce;
    const D3DMATERIAL7& believed = selectedInForce ? selected->material : DefaultMaterial();
    if (!SameBytes(believed, held_.material()))
      Add("material", selectedInForce ? "the selected material is not the device's" : "the default is not the device's");
  }

  // A light keeps the engine's description even when the device refused
  // it (an invalid range or cone): such a light is not the device's, and
  // only the lights the device holds as described are compared.
  void Lights() {
    for (const LightRecord* light = device_.lights.m_lightList; light != nullptr; light = light->next) {
      const std::string name = "light " + std::to_string(light->index);
      const soft::LightSlot* held = held_.light(light->index);
      if (held == nullptr || !SameBytes(held->light, light->light)) continue;
      if (held->enabled != (light->enabled != 0))
        Add(name + " enabled", std::string("cached ") + (light->enabled != 0 ? "on" : "off") + ", device " +
                                   (held->enabled ? "on" : "off"));
    }
  }

  void Transforms() {
    const TransformState& t = device_.transforms;
    if (!SameBytes(t.m_viewTransform, held_.transform(D3DTRANSFORMSTATE_VIEW))) Add("view", "another matrix");
    if (!SameBytes(t.m_projectionTransform, held_.transform(D3DTRANSFORMSTATE_PROJECTION)))
      Add("projection", "another matrix");
    if (t.m_worldSent && !SameBytes(ToWorldTransform(t.m_sentWorldMatrix), held_.transform(D3DTRANSFORMSTATE_WORLD)))
      Add("world", "the world said sent is not the device's");
  }

  std::vector<Disagreement> found;

 private:
  void Add(std::string what, std::string detail) { found.push_back({std::move(what), std::move(detail)}); }

  const CGFXD3DDevice& device_;
  const soft::DeviceState& held_;
};

}  // namespace

std::vector<Disagreement> StateDisagreements(const CGFXD3DDevice& device) {
  if (device.display.m_d3dDevice == nullptr || soft::DeviceStateOf(device.display.m_d3dDevice) == nullptr) return {};
  Comparison comparison(device);
  comparison.CachedStates();
  comparison.Texture();
  comparison.Material();
  comparison.Lights();
  comparison.Transforms();
  return comparison.found;
}

std::string Describe(const std::vector<Disagreement>& disagreements) {
  std::string text;
  for (const Disagreement& d : disagreements) text += d.what + ": " + d.detail + "\n";
  return text;
}

}  // namespace test

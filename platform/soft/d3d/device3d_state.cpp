// The 3D device's state: the plain state with Direct3D 7's defaults (render
// and texture stage states take them from their rows in state_tables.cpp)
// and each change marking the stages that read what changed; then the
// device's state methods, what a program sets and reads of it, checked as
// Direct3D 7 checks it.
#include "platform/soft/d3d/device3d_state.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "diagnostics/names/d3d_names.h"
#include "diagnostics/names/readable.h"
#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/d3d/state_tables.h"
#include "platform/soft/ddraw/surface.h"

// ---- The state -------------------------------------------------------------

namespace soft {
namespace {

// The stages that read the state that is not a render or stage state.
constexpr StageSet kTransformReaders = stages::kVertex;
constexpr StageSet kViewportReaders = stages::kVertex | stages::kClip;  // the guard band is in screen space
constexpr StageSet kMaterialReaders = stages::kVertex;
constexpr StageSet kLightReaders = stages::kVertex;
constexpr StageSet kTextureReaders = stages::kTexture | stages::kCombine;

constexpr D3DMATRIX kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool IsTextureTransform(DWORD state) {
  return state >= D3DTRANSFORMSTATE_TEXTURE0 && state <= D3DTRANSFORMSTATE_TEXTURE7;
}

bool SameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

}  // namespace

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
  return (state >= D3DTRANSFORMSTATE_WORLD && state <= D3DTRANSFORMSTATE_WORLD3) || IsTextureTransform(state);
}

DWORD DeviceState::DefaultRenderState(DWORD state, bool hasDepthBuffer) {
  if (state == D3DRENDERSTATE_ZENABLE) return hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
  const RenderStateRow* row = FindRenderState(state);
  return row != nullptr ? row->initial : 0;
}

DWORD DeviceState::DefaultTextureStageState(DWORD stage, DWORD state) {
  if (state == D3DTSS_TEXCOORDINDEX) return stage;
  const TextureStageStateRow* row = FindTextureStageState(state);
  if (row == nullptr) return 0;
  return stage == 0 ? row->firstStageInitial : row->laterStageInitial;
}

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
  lights_[index].light = light;
  MarkDirty(kLightReaders);
}

void DeviceState::EnableLight(DWORD index, bool enable) {
  auto [slot, created] = lights_.try_emplace(index);
  if (created) slot->second.light = DefaultLight();
  if (!created && slot->second.enabled == enable) return;
  slot->second.enabled = enable;
  MarkDirty(kLightReaders);
}

void DeviceState::SetTexture(DWORD stage, Surface* texture) {
  if (textures_[stage] == texture) return;
  textures_[stage] = texture;
  MarkDirty(kTextureReaders);
}

D3DLIGHT7 DeviceState::DefaultLight() {
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse.r = light.dcvDiffuse.g = light.dcvDiffuse.b = 1.0f;
  light.dvDirection.z = 1.0f;
  return light;
}

}  // namespace soft

// ---- The device's state methods -------------------------------------------

namespace soft {
namespace {

// Puts a recording and checking layer between the program and state_. Each Device3D method here
// opens a Call with the arguments it got, gives SOFT_RETURN_IF_FAULTED the chance to end it,
// checks the input and only then reads or changes state_. Getters record the value they found
// after reading it. Setters hand on only what passed the checks, which lets DeviceState index its
// tables without checking again. GetLight and GetLightEnable find a light only after SetLight or
// LightEnable has been called for its index.
constexpr const char* kInterfaceName = Device3D::kKind;

// a × b, rows of a against columns of b, as Direct3D multiplies.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  // The matrices are copied into plain arrays so that the loops can index them by row and column.
  // The product is built apart from both inputs, so neither is overwritten while it is still being
  // read.
  float left[4][4], right[4][4], product[4][4];
  std::memcpy(left, &a, sizeof left);
  std::memcpy(right, &b, sizeof right);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += left[row][k] * right[k][column];
      product[row][column] = sum;
    }
  D3DMATRIX result;
  std::memcpy(&result, product, sizeof result);
  return result;
}

void AddViewportArgs(Call& call, const D3DVIEWPORT7& viewport) {
  call.Arg("x", [&] { return Decimal(viewport.dwX); })
      .Arg("y", [&] { return Decimal(viewport.dwY); })
      .Arg("width", [&] { return Decimal(viewport.dwWidth); })
      .Arg("height", [&] { return Decimal(viewport.dwHeight); })
      .Arg("minZ", [&] { return FloatText(viewport.dvMinZ); })
      .Arg("maxZ", [&] { return FloatText(viewport.dvMaxZ); });
}

void AddMaterialArgs(Call& call, const D3DMATERIAL7& material) {
  call.Arg("diffuse", [&] { return ColorValueText(material.diffuse); })
      .Arg("ambient", [&] { return ColorValueText(material.ambient); })
      .Arg("specular", [&] { return ColorValueText(material.specular); })
      .Arg("emissive", [&] { return ColorValueText(material.emissive); })
      .Arg("power", [&] { return FloatText(material.power); });
}

void AddLightArgs(Call& call, const D3DLIGHT7& light) {
  call.Arg("type", [&] { return LightTypeText(light.dltType); })
      .Arg("diffuse", [&] { return ColorValueText(light.dcvDiffuse); })
      .Arg("specular", [&] { return ColorValueText(light.dcvSpecular); })
      .Arg("ambient", [&] { return ColorValueText(light.dcvAmbient); })
      .Arg("position", [&] { return VectorText(light.dvPosition); })
      .Arg("direction", [&] { return VectorText(light.dvDirection); })
      .Arg("range", [&] { return FloatText(light.dvRange); })
      .Arg("falloff", [&] { return FloatText(light.dvFalloff); })
      .Arg("attenuation", [&] { return "{" + FloatText(light.dvAttenuation0) + "," + FloatText(light.dvAttenuation1) +
                              "," + FloatText(light.dvAttenuation2) + "}"; })
      .Arg("theta", [&] { return FloatText(light.dvTheta); })
      .Arg("phi", [&] { return FloatText(light.dvPhi); });
}

// What Direct3D 7 checks of a light: a known type, a range from 0 to
// D3DLIGHT_RANGE_MAX, no negative attenuation term, and for a spot light a
// cone with 0 <= theta <= phi <= pi. A NaN fails every comparison, so it is
// refused wherever it stands.
bool IsValidLight(const D3DLIGHT7& light) {
  if (LightTypeName(light.dltType) == nullptr) return false;
  // The range test is negated as a whole to catch NaN: rewritten as "below 0 or above the
  // maximum", it would let a NaN through.
  if (!(light.dvRange >= 0.0f && light.dvRange <= D3DLIGHT_RANGE_MAX)) return false;
  if (!(light.dvAttenuation0 >= 0.0f && light.dvAttenuation1 >= 0.0f && light.dvAttenuation2 >= 0.0f))
    return false;
  // Only a spot light has a cone. Theta 0.5 with phi 0.3 is refused for a spot light but ignored
  // for a point light.
  if (light.dltType != D3DLIGHT_SPOT) return true;
  // The chain also rules out a negative phi, since phi may not be below theta and theta may not be
  // below 0.
  return light.dvTheta >= 0.0f && light.dvTheta <= light.dvPhi && light.dvPhi <= std::numbers::pi_v<float>;
}

}  // namespace

HRESULT Device3D::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  Call call(kInterfaceName, id(), "SetRenderState");
  call.Arg("state", [&] { return RenderStateText(state); }).Arg("value", [&] { return Hex(value); });
  SOFT_RETURN_IF_FAULTED(call);
  const RenderStateRow* row = FindRenderState(state);
  if (row == nullptr || !row->accepted.Contains(value)) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetRenderState(state, value);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) {
  Call call(kInterfaceName, id(), "GetRenderState");
  call.Arg("state", [&] { return RenderStateText(state); });
  SOFT_RETURN_IF_FAULTED(call);
  if (value == nullptr || !DeviceState::IsRenderState(state)) return call.Return(DDERR_INVALIDPARAMS);
  *value = state_.renderState(state);
  call.Arg("value", [&] { return Hex(*value); });
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  Call call(kInterfaceName, id(), "SetTextureStageState");
  call.Arg("stage", [&] { return Decimal(stage); }).Arg("state", [&] { return TextureStageStateText(state); }).Arg("value", [&] { return Hex(value); });
  SOFT_RETURN_IF_FAULTED(call);
  const TextureStageStateRow* row = FindTextureStageState(state);
  if (stage >= kTextureStageCount || row == nullptr || !row->accepted.Contains(value))
    return call.Return(DDERR_INVALIDPARAMS);
  state_.SetTextureStageState(stage, state, value);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) {
  Call call(kInterfaceName, id(), "GetTextureStageState");
  call.Arg("stage", [&] { return Decimal(stage); }).Arg("state", [&] { return TextureStageStateText(state); });
  SOFT_RETURN_IF_FAULTED(call);
  if (value == nullptr || stage >= kTextureStageCount || !DeviceState::IsTextureStageState(state))
    return call.Return(DDERR_INVALIDPARAMS);
  *value = state_.textureStageState(stage, state);
  call.Arg("value", [&] { return Hex(*value); });
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  Call call(kInterfaceName, id(), "SetTransform");
  call.Arg("state", [&] { return TransformStateText(state); }).Arg("matrix", [&] { return MatrixText(matrix); });
  SOFT_RETURN_IF_FAULTED(call);
  if (matrix == nullptr || !DeviceState::IsTransformState(state)) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetTransform(state, *matrix);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  Call call(kInterfaceName, id(), "GetTransform");
  call.Arg("state", [&] { return TransformStateText(state); });
  SOFT_RETURN_IF_FAULTED(call);
  if (matrix == nullptr || !DeviceState::IsTransformState(state)) return call.Return(DDERR_INVALIDPARAMS);
  *matrix = state_.transform(state);
  call.Arg("matrix", [&] { return MatrixText(matrix); });
  return call.Return(D3D_OK);
}

// The given matrix is applied first: the new transform is matrix × current.
HRESULT Device3D::MultiplyTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  Call call(kInterfaceName, id(), "MultiplyTransform");
  call.Arg("state", [&] { return TransformStateText(state); }).Arg("matrix", [&] { return MatrixText(matrix); });
  SOFT_RETURN_IF_FAULTED(call);
  if (matrix == nullptr || !DeviceState::IsTransformState(state)) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetTransform(state, Multiply(*matrix, state_.transform(state)));
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetViewport(LPD3DVIEWPORT7 viewport) {
  Call call(kInterfaceName, id(), "SetViewport");
  if (viewport != nullptr) AddViewportArgs(call, *viewport);
  else call.Arg("viewport", [&] { return "null"; });
  SOFT_RETURN_IF_FAULTED(call);
  if (viewport == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  // The viewport must lie within the render target.
  const uint64_t right = uint64_t{viewport->dwX} + viewport->dwWidth;
  const uint64_t bottom = uint64_t{viewport->dwY} + viewport->dwHeight;
  if (right > target_.width() || bottom > target_.height()) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetViewport(*viewport);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetViewport(LPD3DVIEWPORT7 viewport) {
  Call call(kInterfaceName, id(), "GetViewport");
  SOFT_RETURN_IF_FAULTED(call);
  if (viewport == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *viewport = state_.viewport();
  // Recorded only now, because before the copy the caller's structure holds nothing this method
  // has put there.
  AddViewportArgs(call, *viewport);
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetMaterial(LPD3DMATERIAL7 material) {
  Call call(kInterfaceName, id(), "SetMaterial");
  if (material != nullptr) AddMaterialArgs(call, *material);
  else call.Arg("material", [&] { return "null"; });
  SOFT_RETURN_IF_FAULTED(call);
  if (material == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetMaterial(*material);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetMaterial(LPD3DMATERIAL7 material) {
  Call call(kInterfaceName, id(), "GetMaterial");
  SOFT_RETURN_IF_FAULTED(call);
  if (material == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *material = state_.material();
  AddMaterialArgs(call, *material);
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetLight(DWORD index, LPD3DLIGHT7 light) {
  Call call(kInterfaceName, id(), "SetLight");
  call.Arg("index", [&] { return Decimal(index); });
  if (light != nullptr) AddLightArgs(call, *light);
  else call.Arg("light", [&] { return "null"; });
  SOFT_RETURN_IF_FAULTED(call);
  if (light == nullptr || !IsValidLight(*light)) return call.Return(DDERR_INVALIDPARAMS);
  if (!TryAllocating([&] { state_.SetLight(index, *light); })) return call.Return(DDERR_OUTOFMEMORY);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetLight(DWORD index, LPD3DLIGHT7 light) {
  Call call(kInterfaceName, id(), "GetLight");
  call.Arg("index", [&] { return Decimal(index); });
  SOFT_RETURN_IF_FAULTED(call);
  const LightSlot* slot = state_.light(index);
  if (light == nullptr || slot == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *light = slot->light;
  AddLightArgs(call, *light);
  return call.Return(D3D_OK);
}

HRESULT Device3D::LightEnable(DWORD index, BOOL enable) {
  Call call(kInterfaceName, id(), "LightEnable");
  call.Arg("index", [&] { return Decimal(index); }).Arg("enable", [&] { return BoolText(enable); });
  SOFT_RETURN_IF_FAULTED(call);
  // Drivers refuse a light beyond the active lights their description
  // allows; switching off, or on again, is always taken.
  const LightSlot* slot = state_.light(index);
  const bool switchesOn = enable != FALSE && (slot == nullptr || !slot->enabled);
  if (switchesOn && state_.enabledLightCount() >= caps_.dwMaxActiveLights) return call.Return(DDERR_INVALIDPARAMS);
  if (!TryAllocating([&] { state_.EnableLight(index, enable != FALSE); })) return call.Return(DDERR_OUTOFMEMORY);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetLightEnable(DWORD index, BOOL* enabled) {
  Call call(kInterfaceName, id(), "GetLightEnable");
  call.Arg("index", [&] { return Decimal(index); });
  SOFT_RETURN_IF_FAULTED(call);
  const LightSlot* slot = state_.light(index);
  if (enabled == nullptr || slot == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *enabled = slot->enabled ? TRUE : FALSE;
  call.Arg("enabled", [&] { return BoolText(*enabled); });
  return call.Return(D3D_OK);
}

}  // namespace soft

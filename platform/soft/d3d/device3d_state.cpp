// The 3D device's fixed-function state: render states, texture stage
// states, transforms, viewport, material and lights, with Direct3D 7's
// defaults and its checks of what a program passes.
#include <bit>
#include <cstring>

#include "platform/soft/core/call.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/names/d3d_names.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

constexpr const char* kInterfaceName = Device3D::kKind;

constexpr DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }

struct RenderStateEntry {
  DWORD state;
  DWORD initial;
  uint32_t group;
};

// Every render state a Direct3D 7 device knows, with the value a new device
// has and the group drawing derives from it. D3DRENDERSTATE_ZENABLE follows
// the depth buffer (see DefaultRenderState).
constexpr RenderStateEntry kRenderStates[] = {
    {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE, kRasterGroup},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE, kRasterGroup},
    {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE, kDepthGroup},
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID, kRasterGroup},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD, kRasterGroup},
    {D3DRENDERSTATE_LINEPATTERN, 0, kRasterGroup},
    {D3DRENDERSTATE_ZWRITEENABLE, TRUE, kDepthGroup},
    {D3DRENDERSTATE_ALPHATESTENABLE, FALSE, kAlphaTestGroup},
    {D3DRENDERSTATE_LASTPIXEL, TRUE, kRasterGroup},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE, kBlendGroup},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO, kBlendGroup},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW, kRasterGroup},
    {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL, kDepthGroup},
    {D3DRENDERSTATE_ALPHAREF, 0, kAlphaTestGroup},
    {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS, kAlphaTestGroup},
    {D3DRENDERSTATE_DITHERENABLE, FALSE, kRasterGroup},
    {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE, kBlendGroup},
    {D3DRENDERSTATE_FOGENABLE, FALSE, kFogGroup},
    {D3DRENDERSTATE_SPECULARENABLE, FALSE, kLightingGroup},
    {D3DRENDERSTATE_ZVISIBLE, FALSE, kDepthGroup},
    {D3DRENDERSTATE_STIPPLEDALPHA, FALSE, kRasterGroup},
    {D3DRENDERSTATE_FOGCOLOR, 0, kFogGroup},
    {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE, kFogGroup},
    {D3DRENDERSTATE_FOGSTART, FloatBits(0.0f), kFogGroup},
    {D3DRENDERSTATE_FOGEND, FloatBits(1.0f), kFogGroup},
    {D3DRENDERSTATE_FOGDENSITY, FloatBits(1.0f), kFogGroup},
    {D3DRENDERSTATE_EDGEANTIALIAS, FALSE, kRasterGroup},
    {D3DRENDERSTATE_COLORKEYENABLE, FALSE, kBlendGroup},
    {D3DRENDERSTATE_ZBIAS, 0, kDepthGroup},
    {D3DRENDERSTATE_RANGEFOGENABLE, FALSE, kFogGroup},
    {D3DRENDERSTATE_STENCILENABLE, FALSE, kStencilGroup},
    {D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP, kStencilGroup},
    {D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP, kStencilGroup},
    {D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP, kStencilGroup},
    {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS, kStencilGroup},
    {D3DRENDERSTATE_STENCILREF, 0, kStencilGroup},
    {D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF, kStencilGroup},
    {D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF, kStencilGroup},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP0, 0, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP1, 0, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP2, 0, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP3, 0, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP4, 0, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP5, 0, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP6, 0, kTextureStageGroup},
    {D3DRENDERSTATE_WRAP7, 0, kTextureStageGroup},
    {D3DRENDERSTATE_CLIPPING, TRUE, kClippingGroup},
    {D3DRENDERSTATE_LIGHTING, TRUE, kLightingGroup},
    {D3DRENDERSTATE_EXTENTS, FALSE, kClippingGroup},
    {D3DRENDERSTATE_AMBIENT, 0, kLightingGroup},
    {D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE, kFogGroup},
    {D3DRENDERSTATE_COLORVERTEX, TRUE, kLightingGroup},
    {D3DRENDERSTATE_LOCALVIEWER, TRUE, kLightingGroup},
    {D3DRENDERSTATE_NORMALIZENORMALS, FALSE, kLightingGroup},
    {D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE, kBlendGroup},
    {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, kLightingGroup},
    {D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_COLOR2, kLightingGroup},
    {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, kLightingGroup},
    {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, kLightingGroup},
    {D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_DISABLE, kVertexBlendGroup},
    {D3DRENDERSTATE_CLIPPLANEENABLE, 0, kClippingGroup},
};

const RenderStateEntry* FindRenderState(DWORD state) {
  for (const RenderStateEntry& entry : kRenderStates)
    if (entry.state == state) return &entry;
  return nullptr;
}

constexpr bool IsFloatRenderState(DWORD state) {
  return state == D3DRENDERSTATE_FOGSTART || state == D3DRENDERSTATE_FOGEND ||
         state == D3DRENDERSTATE_FOGDENSITY;
}

constexpr D3DMATRIX kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool IsTextureTransform(DWORD state) {
  return state >= D3DTRANSFORMSTATE_TEXTURE0 && state <= D3DTRANSFORMSTATE_TEXTURE7;
}

// a × b, rows of a against columns of b, as Direct3D multiplies.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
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

bool SameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

void AddViewportArgs(Call& call, const D3DVIEWPORT7& viewport) {
  call.Arg("x", Decimal(viewport.dwX))
      .Arg("y", Decimal(viewport.dwY))
      .Arg("width", Decimal(viewport.dwWidth))
      .Arg("height", Decimal(viewport.dwHeight))
      .Arg("minZ", FloatText(viewport.dvMinZ))
      .Arg("maxZ", FloatText(viewport.dvMaxZ));
}

void AddMaterialArgs(Call& call, const D3DMATERIAL7& material) {
  call.Arg("diffuse", ColorValueText(material.diffuse))
      .Arg("ambient", ColorValueText(material.ambient))
      .Arg("specular", ColorValueText(material.specular))
      .Arg("emissive", ColorValueText(material.emissive))
      .Arg("power", FloatText(material.power));
}

void AddLightArgs(Call& call, const D3DLIGHT7& light) {
  call.Arg("type", LightTypeText(light.dltType))
      .Arg("diffuse", ColorValueText(light.dcvDiffuse))
      .Arg("specular", ColorValueText(light.dcvSpecular))
      .Arg("ambient", ColorValueText(light.dcvAmbient))
      .Arg("position", VectorText(light.dvPosition))
      .Arg("direction", VectorText(light.dvDirection))
      .Arg("range", FloatText(light.dvRange))
      .Arg("falloff", FloatText(light.dvFalloff))
      .Arg("attenuation", "{" + FloatText(light.dvAttenuation0) + "," + FloatText(light.dvAttenuation1) +
                              "," + FloatText(light.dvAttenuation2) + "}")
      .Arg("theta", FloatText(light.dvTheta))
      .Arg("phi", FloatText(light.dvPhi));
}

}  // namespace

// ---- DeviceState -------------------------------------------------------------

DeviceState::DeviceState(DWORD targetWidth, DWORD targetHeight, bool hasDepthBuffer) {
  for (const RenderStateEntry& entry : kRenderStates)
    renderStates_[entry.state] = DefaultRenderState(entry.state, hasDepthBuffer);
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage)
    for (DWORD state = 0; state < kStageStateLimit; ++state)
      if (IsTextureStageState(state)) stages_[stage][state] = DefaultTextureStageState(stage, state);
  transforms_.fill(kIdentity);
  viewport_ = D3DVIEWPORT7{0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
}

bool DeviceState::IsRenderState(DWORD state) { return FindRenderState(state) != nullptr; }

bool DeviceState::IsTextureStageState(DWORD state) {
  return state >= D3DTSS_COLOROP && state <= D3DTSS_TEXTURETRANSFORMFLAGS;
}

bool DeviceState::IsTransformState(DWORD state) {
  return (state >= D3DTRANSFORMSTATE_WORLD && state <= D3DTRANSFORMSTATE_WORLD3) || IsTextureTransform(state);
}

DWORD DeviceState::DefaultRenderState(DWORD state, bool hasDepthBuffer) {
  if (state == D3DRENDERSTATE_ZENABLE) return hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
  const RenderStateEntry* entry = FindRenderState(state);
  return entry != nullptr ? entry->initial : 0;
}

DWORD DeviceState::DefaultTextureStageState(DWORD stage, DWORD state) {
  switch (state) {
    case D3DTSS_COLOROP:
      return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
      return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
      return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
      return D3DTA_CURRENT;
    case D3DTSS_TEXCOORDINDEX:
      return stage;
    case D3DTSS_ADDRESS:
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
      return D3DTADDRESS_WRAP;
    case D3DTSS_MAGFILTER:
      return D3DTFG_POINT;
    case D3DTSS_MINFILTER:
      return D3DTFN_POINT;
    case D3DTSS_MIPFILTER:
      return D3DTFP_NONE;
    case D3DTSS_MAXANISOTROPY:
      return 1;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      return D3DTTFF_DISABLE;
    default:  // bump-mapping matrix, scale and offset, border colour, LOD bias, max mip level
      return 0;
  }
}

float DeviceState::renderStateFloat(DWORD state) const { return std::bit_cast<float>(renderStates_[state]); }

const LightSlot* DeviceState::light(DWORD index) const {
  auto found = lights_.find(index);
  return found == lights_.end() ? nullptr : &found->second;
}

void DeviceState::SetRenderState(DWORD state, DWORD value) {
  if (renderStates_[state] == value) return;
  renderStates_[state] = value;
  if (const RenderStateEntry* entry = FindRenderState(state)) MarkDirty(entry->group);
}

void DeviceState::SetTextureStageState(DWORD stage, DWORD state, DWORD value) {
  auto& states = stages_[stage];
  bool changed = states[state] != value;
  states[state] = value;
  if (state == D3DTSS_ADDRESS) {
    changed = changed || states[D3DTSS_ADDRESSU] != value || states[D3DTSS_ADDRESSV] != value;
    states[D3DTSS_ADDRESSU] = value;
    states[D3DTSS_ADDRESSV] = value;
  }
  if (changed) MarkDirty(kTextureStageGroup);
}

void DeviceState::SetTransform(DWORD state, const D3DMATRIX& matrix) {
  if (SameBits(&transforms_[state], &matrix, sizeof matrix)) return;
  transforms_[state] = matrix;
  MarkDirty(IsTextureTransform(state) ? kTextureTransformGroup : kTransformGroup);
}

void DeviceState::SetViewport(const D3DVIEWPORT7& viewport) {
  if (SameBits(&viewport_, &viewport, sizeof viewport)) return;
  viewport_ = viewport;
  MarkDirty(kViewportGroup);
}

void DeviceState::SetMaterial(const D3DMATERIAL7& material) {
  if (SameBits(&material_, &material, sizeof material)) return;
  material_ = material;
  MarkDirty(kMaterialGroup);
}

void DeviceState::SetLight(DWORD index, const D3DLIGHT7& light) {
  lights_[index].light = light;
  MarkDirty(kLightsGroup);
}

void DeviceState::EnableLight(DWORD index, bool enable) {
  auto [slot, created] = lights_.try_emplace(index);
  if (created) slot->second.light = DefaultLight();
  if (!created && slot->second.enabled == enable) return;
  slot->second.enabled = enable;
  MarkDirty(kLightsGroup);
}

void DeviceState::SetTexture(DWORD stage, Surface* texture) {
  if (textures_[stage] == texture) return;
  textures_[stage] = texture;
  MarkDirty(kTextureGroup);
}

D3DLIGHT7 DeviceState::DefaultLight() {
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse.r = light.dcvDiffuse.g = light.dcvDiffuse.b = 1.0f;
  light.dvDirection.z = 1.0f;
  return light;
}

// ---- The device's state methods ------------------------------------------------

HRESULT Device3D::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  Call call(kInterfaceName, id(), "SetRenderState");
  call.Arg("state", RenderStateText(state)).Arg("value", Hex(value));
  SOFT_RETURN_IF_FAULTED(call);
  if (!DeviceState::IsRenderState(state)) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetRenderState(state, value);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) {
  Call call(kInterfaceName, id(), "GetRenderState");
  call.Arg("state", RenderStateText(state));
  SOFT_RETURN_IF_FAULTED(call);
  if (value == nullptr || !DeviceState::IsRenderState(state)) return call.Return(DDERR_INVALIDPARAMS);
  *value = state_.renderState(state);
  call.Arg("value", Hex(*value));
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  Call call(kInterfaceName, id(), "SetTextureStageState");
  call.Arg("stage", Decimal(stage)).Arg("state", TextureStageStateText(state)).Arg("value", Hex(value));
  SOFT_RETURN_IF_FAULTED(call);
  if (stage >= kTextureStageCount || !DeviceState::IsTextureStageState(state))
    return call.Return(DDERR_INVALIDPARAMS);
  state_.SetTextureStageState(stage, state, value);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) {
  Call call(kInterfaceName, id(), "GetTextureStageState");
  call.Arg("stage", Decimal(stage)).Arg("state", TextureStageStateText(state));
  SOFT_RETURN_IF_FAULTED(call);
  if (value == nullptr || stage >= kTextureStageCount || !DeviceState::IsTextureStageState(state))
    return call.Return(DDERR_INVALIDPARAMS);
  *value = state_.textureStageState(stage, state);
  call.Arg("value", Hex(*value));
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  Call call(kInterfaceName, id(), "SetTransform");
  call.Arg("state", TransformStateText(state)).Arg("matrix", MatrixText(matrix));
  SOFT_RETURN_IF_FAULTED(call);
  if (matrix == nullptr || !DeviceState::IsTransformState(state)) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetTransform(state, *matrix);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  Call call(kInterfaceName, id(), "GetTransform");
  call.Arg("state", TransformStateText(state));
  SOFT_RETURN_IF_FAULTED(call);
  if (matrix == nullptr || !DeviceState::IsTransformState(state)) return call.Return(DDERR_INVALIDPARAMS);
  *matrix = state_.transform(state);
  call.Arg("matrix", MatrixText(matrix));
  return call.Return(D3D_OK);
}

// The given matrix is applied first: the new transform is matrix × current.
HRESULT Device3D::MultiplyTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  Call call(kInterfaceName, id(), "MultiplyTransform");
  call.Arg("state", TransformStateText(state)).Arg("matrix", MatrixText(matrix));
  SOFT_RETURN_IF_FAULTED(call);
  if (matrix == nullptr || !DeviceState::IsTransformState(state)) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetTransform(state, Multiply(*matrix, state_.transform(state)));
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetViewport(LPD3DVIEWPORT7 viewport) {
  Call call(kInterfaceName, id(), "SetViewport");
  if (viewport != nullptr) AddViewportArgs(call, *viewport);
  else call.Arg("viewport", "null");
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
  AddViewportArgs(call, *viewport);
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetMaterial(LPD3DMATERIAL7 material) {
  Call call(kInterfaceName, id(), "SetMaterial");
  if (material != nullptr) AddMaterialArgs(call, *material);
  else call.Arg("material", "null");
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
  call.Arg("index", Decimal(index));
  if (light != nullptr) AddLightArgs(call, *light);
  else call.Arg("light", "null");
  SOFT_RETURN_IF_FAULTED(call);
  if (light == nullptr || LightTypeName(light->dltType) == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  state_.SetLight(index, *light);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetLight(DWORD index, LPD3DLIGHT7 light) {
  Call call(kInterfaceName, id(), "GetLight");
  call.Arg("index", Decimal(index));
  SOFT_RETURN_IF_FAULTED(call);
  const LightSlot* slot = state_.light(index);
  if (light == nullptr || slot == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *light = slot->light;
  AddLightArgs(call, *light);
  return call.Return(D3D_OK);
}

HRESULT Device3D::LightEnable(DWORD index, BOOL enable) {
  Call call(kInterfaceName, id(), "LightEnable");
  call.Arg("index", Decimal(index)).Arg("enable", BoolText(enable));
  SOFT_RETURN_IF_FAULTED(call);
  state_.EnableLight(index, enable != FALSE);
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetLightEnable(DWORD index, BOOL* enabled) {
  Call call(kInterfaceName, id(), "GetLightEnable");
  call.Arg("index", Decimal(index));
  SOFT_RETURN_IF_FAULTED(call);
  const LightSlot* slot = state_.light(index);
  if (enabled == nullptr || slot == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *enabled = slot->enabled ? TRUE : FALSE;
  call.Arg("enabled", BoolText(*enabled));
  return call.Return(D3D_OK);
}

}  // namespace soft

// The fixed state a new 3D device is put in before the engine draws: the
// default render-state table, the cached states re-sent, texture stage 0,
// the default material and, after a rebuild, the engine's lights.
#include <iterator>

#include "device/d3d_device.h"
#include "pipeline/default_material.h"
#include "pipeline/state_mappings.h"

namespace {

struct RenderStateValue {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

constexpr DWORD kSolidLinePattern = 0xFFFF0001;  // repeat 1, pattern 0xFFFF

constexpr RenderStateValue kDefaultRenderStates[] = {
    {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
    {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRENDERSTATE_LINEPATTERN, kSolidLinePattern},
    {D3DRENDERSTATE_ZWRITEENABLE, 1},
    {D3DRENDERSTATE_ALPHATESTENABLE, 0},
    {D3DRENDERSTATE_LASTPIXEL, 0},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
    {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRENDERSTATE_ALPHAREF, 0xFF},
    {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_DITHERENABLE, 0},
    {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
    {D3DRENDERSTATE_FOGENABLE, 0},
    {D3DRENDERSTATE_SPECULARENABLE, 0},
    {D3DRENDERSTATE_STIPPLEDALPHA, 0},
    {D3DRENDERSTATE_FOGCOLOR, 0},
    {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRENDERSTATE_EDGEANTIALIAS, 0},
    {D3DRENDERSTATE_COLORKEYENABLE, 0},
    {D3DRENDERSTATE_ZBIAS, 0},
    {D3DRENDERSTATE_RANGEFOGENABLE, 0},
    {D3DRENDERSTATE_STENCILENABLE, 0},
    {D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_STENCILREF, 0},
    {D3DRENDERSTATE_STENCILMASK, 0},
    {D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRENDERSTATE_WRAP0, 0},
    {D3DRENDERSTATE_WRAP1, 0},
    {D3DRENDERSTATE_WRAP2, 0},
    {D3DRENDERSTATE_WRAP3, 0},
    {D3DRENDERSTATE_WRAP4, 0},
    {D3DRENDERSTATE_WRAP5, 0},
    {D3DRENDERSTATE_WRAP6, 0},
    {D3DRENDERSTATE_WRAP7, 0},
    {D3DRENDERSTATE_CLIPPING, 1},
    {D3DRENDERSTATE_LIGHTING, 1},
    {D3DRENDERSTATE_EXTENTS, 0},
    {D3DRENDERSTATE_AMBIENT, 0},
    {D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRENDERSTATE_COLORVERTEX, 0},
    {D3DRENDERSTATE_LOCALVIEWER, 0},
    {D3DRENDERSTATE_NORMALIZENORMALS, 0},
    {D3DRENDERSTATE_COLORKEYBLENDENABLE, 0},
    {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_DISABLE},
    {D3DRENDERSTATE_CLIPPLANEENABLE, 0},
};
static_assert(std::size(kDefaultRenderStates) == 58);

struct StageStateValue {
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

// Stage 0 modulates the texture with the diffuse colour, in colour and alpha.
constexpr StageStateValue kStageZeroSetup[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
};
static_assert(std::size(kStageZeroSetup) == 6);

}  // namespace

// Stops at the first failing call.
bool CGFXD3DDevice::SendDefaultRenderStates() {
  for (const RenderStateValue& row : kDefaultRenderStates)
    if (FAILED(m_d3dDevice->SetRenderState(row.state, row.value))) return false;
  return true;
}

bool CGFXD3DDevice::SendRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  return SUCCEEDED(m_d3dDevice->SetRenderState(state, value));
}

bool CGFXD3DDevice::ApplyInitialState(InitialStateVariant variant, bool ready) {
  bool ok = ready && SendDefaultRenderStates();
  ok = ok && SendRenderState(D3DRENDERSTATE_FILLMODE, MapFillMode(GetFillMode()));
  ok = ok && SendRenderState(D3DRENDERSTATE_CULLMODE, MapCullMode(GetCullMode()));
  ok = ok && SendRenderState(D3DRENDERSTATE_SHADEMODE, MapShadeMode(GetShadeMode()));
  for (const StageStateValue& row : kStageZeroSetup)
    ok = ok && SUCCEEDED(m_d3dDevice->SetTextureStageState(0, row.state, row.value));
  ok = ok && SendRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  ok = ok && SendRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ok = ok && SendRenderState(D3DRENDERSTATE_ZVISIBLE, 0);
  ok = ok && SendRenderState(D3DRENDERSTATE_SPECULARENABLE, IsSpecularEnabled());
  ok = ok && SUCCEEDED(m_d3dDevice->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP));
  ok = ok && SendRenderState(D3DRENDERSTATE_COLORKEYENABLE, IsColorKeyEnabled());
  ok = ok && SendRenderState(D3DRENDERSTATE_DITHERENABLE, IsDitherEnabled());
  ok = ok && SendRenderState(D3DRENDERSTATE_COLORVERTEX, 0);
  ok = ok && SendRenderState(D3DRENDERSTATE_NORMALIZENORMALS, 0);
  const bool stateResult = ok;

  m_stencilParameters = StencilParameters{7, 0, 0, 0, 0, 0};

  bool materialAllowed = stateResult;
  if (variant != InitialStateVariant::Restore) {
    DWORD lighting = 0;
    const bool read = stateResult && SUCCEEDED(m_d3dDevice->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting));
    m_lightingEnabled = read && lighting != 0;
    materialAllowed = read;
  }

  D3DMATERIAL7 material = DefaultMaterial();
  const bool materialSent = materialAllowed && SUCCEEDED(m_d3dDevice->SetMaterial(&material));
  m_zBufferEnabled = materialSent;

  if (variant == InitialStateVariant::StartUp) return materialSent;
  bool lightsOk = materialSent;
  for (LightRecord* light = m_lightList; light != nullptr && lightsOk; light = light->next) {
    lightsOk = SUCCEEDED(m_d3dDevice->SetLight(light->index, &light->light));
    lightsOk = lightsOk && SUCCEEDED(m_d3dDevice->LightEnable(light->index, light->enabled != 0 ? TRUE : FALSE));
  }
  return lightsOk;
}

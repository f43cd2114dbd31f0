// The fixed state a new 3D device is put in before the engine draws: the
// default render-state table, texture stage 0, the default material, and
// then everything the device caches that the table did not leave as the
// caches say: the cached states, the transforms and, after a rebuild, the
// selected material, the bound texture and the engine's lights.
#include <cstring>
#include <iterator>

#include "device/d3d_device.h"
#include "pipeline/default_material.h"
#include "pipeline/state_mappings.h"

namespace {

// One row of the default table: a render state and the raw DWORD sent for it. Enumerators, flags
// and colours all fit that one type because SetRenderState takes a DWORD for each state.
struct RenderStateValue {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// The low word holds the repeat factor and the high word the pattern. All sixteen pattern bits are
// set, so no pixel of a line is left out.
constexpr DWORD kSolidLinePattern = 0xFFFF0001;  // repeat 1, pattern 0xFFFF

// Rows are sent from top to bottom, and a later send of the same state wins. The fill, cull,
// shade, specular, colour-key and dither rows are therefore only starting values:
// ApplyInitialState sends those states again from the engine's own settings. Changing one of these
// rows alone does not change what the device ends up with.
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
// Stops the build when a row is dropped or added by accident; change the number together with the
// table. It counts rows only, so a wrong value or a state listed twice in place of another still
// compiles.
static_assert(std::size(kDefaultRenderStates) == 58);

// The steps after the table: fixed values and states sent from the caches,
// in the order a new device gets them.
struct InitialStep {
  StateTarget target;
  DWORD state;
  DWORD value;
  bool fromCache;
  CachedState cached;
};

constexpr InitialStep Render(D3DRENDERSTATETYPE state, DWORD value) {
  return {StateTarget::RenderState, static_cast<DWORD>(state), value, false, CachedState::Count};
}
constexpr InitialStep StageZero(D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  return {StateTarget::StageZero, static_cast<DWORD>(state), value, false, CachedState::Count};
}
constexpr InitialStep FromCache(CachedState cached) { return {StateTarget::RenderState, 0, 0, true, cached}; }

constexpr InitialStep kStepsAfterTable[] = {
    FromCache(CachedState::FillMode),
    FromCache(CachedState::CullMode),
    FromCache(CachedState::ShadeMode),
    // Stage 0 modulates the texture with the diffuse colour, in colour and alpha.
    StageZero(D3DTSS_COLOROP, D3DTOP_MODULATE),
    StageZero(D3DTSS_COLORARG1, D3DTA_TEXTURE),
    StageZero(D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    StageZero(D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    StageZero(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    StageZero(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA),
    Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA),
    Render(D3DRENDERSTATE_ZVISIBLE, 0),
    FromCache(CachedState::Specular),
    StageZero(D3DTSS_ADDRESS, D3DTADDRESS_WRAP),
    FromCache(CachedState::ColorKey),
    FromCache(CachedState::Dither),
    Render(D3DRENDERSTATE_COLORVERTEX, 0),
    Render(D3DRENDERSTATE_NORMALIZENORMALS, 0),
};
static_assert(std::size(kStepsAfterTable) == 18);

bool SentFromCacheByTheSteps(CachedState id) {
  for (const InitialStep& step : kStepsAfterTable)
    if (step.fromCache && step.cached == id) return true;
  return false;
}

// The z-buffer flag is written by the material step below, from whether
// the sequence went through; the table's D3DZB_TRUE is what it stands for.
bool WrittenByTheInitialState(CachedState id) { return id == CachedState::ZBuffer; }

// The value the table and the steps after it leave in a state that the
// steps do not send from the caches; false when they do not set it.
bool ValueLeftByInitialState(const CachedStateRow& row, DWORD& value) {
  bool found = false;
  if (row.target == StateTarget::RenderState) {
    for (const RenderStateValue& entry : kDefaultRenderStates)
      if (static_cast<DWORD>(entry.state) == row.state) {
        value = entry.value;
        found = true;
      }
  }
  for (const InitialStep& step : kStepsAfterTable)
    if (!step.fromCache && step.target == row.target && step.state == row.state) {
      value = step.value;
      found = true;
    }
  return found;
}

bool IsIdentity(const D3DMATRIX& matrix) { return std::memcmp(&matrix, &kIdentity44, sizeof matrix) == 0; }

}  // namespace

// Each call is made only while every earlier one succeeded.
bool CGFXD3DDevice::ApplyInitialState(InitialStateVariant variant, bool ready) {
  IDirect3DDevice7* device = display.m_d3dDevice;
  // A new device holds the identity world; the next draw sends the engine's.
  transforms.m_worldSent = false;

  StepSequence steps;
  steps.Record(ready);
  for (const RenderStateValue& row : kDefaultRenderStates)
    steps.Run([&] { return device->SetRenderState(row.state, row.value); });
  for (const InitialStep& step : kStepsAfterTable) {
    if (step.fromCache)
      steps.Run([&] { return SendAsTheGetterAnswers(step.cached); });
    else if (step.target == StateTarget::StageZero)
      steps.Run([&] {
        return device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(step.state), step.value);
      });
    else
      steps.Run([&] { return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(step.state), step.value); });
  }

  renderStates.m_stencilParameters = StencilParameters{CompareFunction::Always, 0, 0, StencilOperation::Keep,
                                                       StencilOperation::Keep, StencilOperation::Keep};

  if (variant != InitialStateVariant::Restore) {
    DWORD lighting = 0;
    steps.Run([&] { return device->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting); });
    renderStates.m_lightingEnabled = steps.ok() && lighting != 0;
  }

  ResendCachedStates(steps);

  D3DMATERIAL7 material = DefaultMaterial();
  steps.Run([&] { return device->SetMaterial(&material); });
  renderStates.m_zBufferEnabled = steps.ok();
  materials.m_defaultMaterialInForce = true;
  if (variant == InitialStateVariant::StartUp) return steps.ok();
  if (variant == InitialStateVariant::Restore) ReselectMaterial(steps);
  RebindTexture(steps);

  // Every light goes again: one the device refuses (a description it does
  // not take) makes the answer false but does not keep the others out.
  if (!steps.ok()) return false;
  bool everyLight = true;
  for (LightRecord* light = lights.m_lightList; light != nullptr; light = light->next) {
    StepSequence lightSteps;
    lightSteps.Run([&] { return device->SetLight(light->index, &light->light); });
    lightSteps.Run([&] { return device->LightEnable(light->index, light->enabled != 0 ? TRUE : FALSE); });
    everyLight = everyLight && lightSteps.ok();
  }
  return everyLight;
}

// A switch goes as its getter answers it, 0 or 1; Direct3D reads it as a
// BOOL, so it is the switch the engine set.
HRESULT CGFXD3DDevice::SendAsTheGetterAnswers(CachedState id) {
  const CachedStateRow& row = CachedStateRowOf(id);
  const int32_t cached = row.setter.field.read(renderStates);
  const int32_t answered = row.compare == StateCompare::Boolean ? cached != 0 : cached;
  return SendCachedState(row, row.setter.map(answered));
}

// The caches outlive the 3D device: a rebuild keeps the engine's values, and
// a mode switch keeps some of them, so whatever the new device was not given
// by the steps above goes to it here, in the order of the rows.
void CGFXD3DDevice::ResendCachedStates(StepSequence& steps) {
  for (const CachedStateRow& row : CachedStateRows()) {
    if (SentFromCacheByTheSteps(row.id) || WrittenByTheInitialState(row.id)) continue;
    const DWORD value = CachedStateValue(*this, row);
    DWORD left = 0;
    if (ValueLeftByInitialState(row, left) && SameStateValue(row, left, value)) continue;
    steps.Run([&] { return SendCachedState(row, value); });
  }
  if (!IsIdentity(transforms.m_viewTransform))
    steps.Run([&] { return display.m_d3dDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &transforms.m_viewTransform); });
  if (!IsIdentity(transforms.m_projectionTransform))
    steps.Run([&] {
      return display.m_d3dDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &transforms.m_projectionTransform);
    });
}

// A rebuild keeps the selected material; the new device got the default.
void CGFXD3DDevice::ReselectMaterial(StepSequence& steps) {
  MaterialRecord* selected = materials.m_selectedMaterial;
  if (selected == nullptr || !steps.ok()) return;
  steps.Run([&] { return SendMaterial(selected->material); });
  materials.m_defaultMaterialInForce = !steps.ok();
}

// The new device has no texture and its own filter states: the bound
// texture goes to it again, with the engine's filter, so that what
// GetBoundTexture answers is what is drawn with.
void CGFXD3DDevice::RebindTexture(StepSequence& steps) {
  textures.m_magFilterState = textures.m_minFilterState = textures.m_mipFilterState = -1;
  textures.m_textureFilterStale = true;
  TextureRecord* bound = textures.m_boundTexture;
  if (bound == nullptr || !steps.ok()) return;
  steps.Record(SendFilterStates());
  steps.Run([&] { return display.m_d3dDevice->SetTexture(0, bound->textureSurface); });
}

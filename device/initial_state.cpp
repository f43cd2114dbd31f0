// The fixed state a new 3D device is put in before the engine draws: the
// default render-state table, the cached states re-sent, texture stage 0,
// the default material and, after a rebuild, the engine's lights.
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

// Kept apart from RenderStateValue because the two state enumerations are different types: a stage
// state put in the render-state table, or the reverse, does not compile.
struct StageStateValue {
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

// Stage 0 modulates the texture with the diffuse colour, in colour and alpha.
constexpr StageStateValue kStageZeroSetup[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
};
// Three settings each for colour and alpha: the operation and its two arguments.
static_assert(std::size(kStageZeroSetup) == 6);

}  // namespace

// Each call is made only while every earlier one succeeded.
bool CGFXD3DDevice::ApplyInitialState(InitialStateVariant variant, bool ready) {
  // May be null when ready is false: the calls through it are made inside steps, which then runs
  // none of them.
  IDirect3DDevice7* device = display.m_d3dDevice;
  // Builds a call without making it, so that the sequence can decide whether it runs. The inner
  // lambda copies state and value because they are parameters of the outer one and gone once it
  // returns. The arguments themselves are worked out at once, so getters passed in below are
  // called even after a failure.
  const auto renderState = [&](D3DRENDERSTATETYPE state, DWORD value) {
    return [=] { return device->SetRenderState(state, value); };
  };
  // The same delayed call for texture stages, fixed to stage 0; the other stages are not touched
  // here.
  const auto stageState = [&](D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    return [=] { return device->SetTextureStageState(0, state, value); };
  };

  StepSequence steps;
  // The caller's earlier result counts as the first step. If it is false, no device call follows
  // and the function returns false.
  steps.Record(ready);
  // The table has to go first: the sends below replace some of its values, and running it
  // afterwards would undo them.
  for (const RenderStateValue& row : kDefaultRenderStates) steps.Run(renderState(row.state, row.value));
  // The engine's own fill, cull and shade modes replace the table's fixed ones, so its choices
  // carry over to a new device. They are engine values and need mapping to Direct3D's.
  steps.Run(renderState(D3DRENDERSTATE_FILLMODE, MapFillMode(GetFillMode())));
  steps.Run(renderState(D3DRENDERSTATE_CULLMODE, MapCullMode(GetCullMode())));
  steps.Run(renderState(D3DRENDERSTATE_SHADEMODE, MapShadeMode(GetShadeMode())));
  for (const StageStateValue& row : kStageZeroSetup) steps.Run(stageState(row.state, row.value));
  // With blending on, this pair gives source times alpha plus destination times one minus alpha:
  // at alpha 0.25, a quarter of the new pixel and three quarters of the old. The table leaves
  // blending itself off.
  steps.Run(renderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA));
  steps.Run(renderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA));
  // Not in the table, so this is the only place here that sets it.
  steps.Run(renderState(D3DRENDERSTATE_ZVISIBLE, 0));
  // A bool converts to 0 or 1, which is what these on/off states take, so unlike the modes above
  // they need no mapping.
  steps.Run(renderState(D3DRENDERSTATE_SPECULARENABLE, IsSpecularEnabled()));
  // Covers both texture directions. A coordinate of 1.25 samples at 0.25.
  steps.Run(stageState(D3DTSS_ADDRESS, D3DTADDRESS_WRAP));
  steps.Run(renderState(D3DRENDERSTATE_COLORKEYENABLE, IsColorKeyEnabled()));
  steps.Run(renderState(D3DRENDERSTATE_DITHERENABLE, IsDitherEnabled()));
  // With vertex colours off, lighting takes its colours from the material, and the four
  // material-source rows of the table have no effect until this is turned on.
  steps.Run(renderState(D3DRENDERSTATE_COLORVERTEX, 0));
  steps.Run(renderState(D3DRENDERSTATE_NORMALIZENORMALS, 0));

  // Brings the remembered parameters in line with the stencil rows of the table: compare always,
  // zeros, and keep for all three outcomes. It is a plain assignment outside the sequence, so it
  // happens even when an earlier step failed.
  renderStates.m_stencilParameters = StencilParameters{CompareFunction::Always, 0, 0, StencilOperation::Keep,
                                                       StencilOperation::Keep, StencilOperation::Keep};

  // Reads lighting back from the device instead of assuming the table's 1. A Restore skips this
  // and keeps the remembered flag as it was.
  if (variant != InitialStateVariant::Restore) {
    DWORD lighting = 0;
    steps.Run([&] { return device->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting); });
    // The ok test matters: after a skipped or failed read the flag becomes false.
    renderStates.m_lightingEnabled = steps.ok() && lighting != 0;
  }

  D3DMATERIAL7 material = DefaultMaterial();
  steps.Run([&] { return device->SetMaterial(&material); });
  // Rests on the whole sequence, not on the depth state alone: the table turned depth testing on,
  // but the flag becomes true only if each step up to and including the material succeeded.
  renderStates.m_zBufferEnabled = steps.ok();
  // At start-up the work ends here; the other variants go on to send the engine's lights.
  if (variant == InitialStateVariant::StartUp) return steps.ok();

  // The lights' settings live in the engine's records, and a new device knows none of them, so
  // each is sent again under the index it already has, which keeps the records valid. An empty
  // list sends nothing, and the first failure ends the walk.
  for (LightRecord* light = lights.m_lightList; light != nullptr && steps.ok(); light = light->next) {
    steps.Run([&] { return device->SetLight(light->index, &light->light); });
    // Sent for disabled lights too: a record with enabled 0 is defined on the device and
    // explicitly switched off, ready to be enabled later.
    steps.Run([&] { return device->LightEnable(light->index, light->enabled != 0 ? TRUE : FALSE); });
  }
  // False if ready was false or a step failed. States already sent are not rolled back.
  return steps.ok();
}

#include "platform/soft/d3d/state_tables.h"

#include <array>
#include <bit>
#include <cstdint>

#include "platform/soft/names/name_table.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

// Float states are kept in a DWORD by bit pattern, not by converting the number: 1.0f becomes
// 0x3F800000, where a conversion would give 1. It is constexpr so that the tables can use it in
// their constant initializers.
constexpr DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }

// The enumerations Direct3D 7 checks a state's value against. States
// without one take any value and leave its meaning to the driver.
constexpr AcceptedValues kAntialiasModes{D3DANTIALIAS_NONE, D3DANTIALIAS_SORTINDEPENDENT};
// A range works only because the enumeration's values are consecutive. Fill modes run from 1 to 3,
// so 0 and 4 are both refused.
constexpr AcceptedValues kFillModes{D3DFILL_POINT, D3DFILL_SOLID};
// Includes D3DSHADE_GOURAUD, the default, which lies between the two ends.
constexpr AcceptedValues kShadeModes{D3DSHADE_FLAT, D3DSHADE_PHONG};
// Culling switched off is D3DCULL_NONE, which is 1; a plain 0 lies outside the range and is
// refused.
constexpr AcceptedValues kCullModes{D3DCULL_NONE, D3DCULL_CCW};
// Shared by the depth, alpha and stencil tests, so a change here alters what three states accept.
constexpr AcceptedValues kComparisons{D3DCMP_NEVER, D3DCMP_ALWAYS};
// Source and destination blend share this range, so the BOTH factors at its upper end are accepted
// for either.
constexpr AcceptedValues kBlendFactors{D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA};
// D3DFOG_NONE is 0, so unlike most ranges here this one can refuse a value only at its upper end.
// Table fog and vertex fog both use it.
constexpr AcceptedValues kFogModes{D3DFOG_NONE, D3DFOG_LINEAR};
// One range serves the fail, depth-fail and pass operations alike.
constexpr AcceptedValues kStencilOperations{D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR};
// Used for both the colour and the alpha operation. It starts at D3DTOP_DISABLE, which is 1, so 0
// does not count as switching a stage off.
constexpr AcceptedValues kTextureOperations{D3DTOP_DISABLE, D3DTOP_DOTPRODUCT3};
// The combined address state and the separate U and V states share this range, so a value accepted
// for the combined one also suits the two it sets.
constexpr AcceptedValues kAddressModes{D3DTADDRESS_WRAP, D3DTADDRESS_BORDER};
// The three filter states have separate enumerations with different numbers. Anisotropic is 5 for
// magnification but 3 for minification, so the ranges must not be merged.
constexpr AcceptedValues kMagFilters{D3DTFG_POINT, D3DTFG_ANISOTROPIC};
constexpr AcceptedValues kMinFilters{D3DTFN_POINT, D3DTFN_ANISOTROPIC};
// No mipmapping is D3DTFP_NONE, which is 1 here, so 0 is refused.
constexpr AcceptedValues kMipFilters{D3DTFP_NONE, D3DTFP_LINEAR};

// Which stage reads what: the vertex stage transforms, lights and computes
// vertex fog and clip codes; setup interpolates, culls, fills and wraps;
// raster covers pixels; texture samples and keys; combine runs the stage
// operations and the specular add; fog, alpha test, blend and depth and
// stencil test and mix; target writes (and dithers) the pixel.
constexpr RenderStateRow kRenderStates[] = {
    {SOFT_NAMED(D3DRENDERSTATE_ANTIALIAS), D3DANTIALIAS_NONE, stages::kRaster, kAntialiasModes},
    {SOFT_NAMED(D3DRENDERSTATE_TEXTUREPERSPECTIVE), TRUE, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_ZENABLE), D3DZB_TRUE, stages::kDepthStencil},
    {SOFT_NAMED(D3DRENDERSTATE_FILLMODE), D3DFILL_SOLID, stages::kSetup, kFillModes},
    {SOFT_NAMED(D3DRENDERSTATE_SHADEMODE), D3DSHADE_GOURAUD, stages::kSetup, kShadeModes},
    {SOFT_NAMED(D3DRENDERSTATE_LINEPATTERN), 0, stages::kRaster},
    {SOFT_NAMED(D3DRENDERSTATE_ZWRITEENABLE), TRUE, stages::kDepthStencil},
    {SOFT_NAMED(D3DRENDERSTATE_ALPHATESTENABLE), FALSE, stages::kAlphaTest},
    {SOFT_NAMED(D3DRENDERSTATE_LASTPIXEL), TRUE, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_SRCBLEND), D3DBLEND_ONE, stages::kBlend, kBlendFactors},
    {SOFT_NAMED(D3DRENDERSTATE_DESTBLEND), D3DBLEND_ZERO, stages::kBlend, kBlendFactors},
    {SOFT_NAMED(D3DRENDERSTATE_CULLMODE), D3DCULL_CCW, stages::kSetup, kCullModes},
    {SOFT_NAMED(D3DRENDERSTATE_ZFUNC), D3DCMP_LESSEQUAL, stages::kDepthStencil, kComparisons},
    {SOFT_NAMED(D3DRENDERSTATE_ALPHAREF), 0, stages::kAlphaTest},
    {SOFT_NAMED(D3DRENDERSTATE_ALPHAFUNC), D3DCMP_ALWAYS, stages::kAlphaTest, kComparisons},
    {SOFT_NAMED(D3DRENDERSTATE_DITHERENABLE), FALSE, stages::kTarget},
    {SOFT_NAMED(D3DRENDERSTATE_ALPHABLENDENABLE), FALSE, stages::kBlend},
    {SOFT_NAMED(D3DRENDERSTATE_FOGENABLE), FALSE, stages::kVertex | stages::kFog},
    {SOFT_NAMED(D3DRENDERSTATE_SPECULARENABLE), FALSE, stages::kVertex | stages::kCombine},
    {SOFT_NAMED(D3DRENDERSTATE_ZVISIBLE), FALSE, stages::kDepthStencil},
    {SOFT_NAMED(D3DRENDERSTATE_STIPPLEDALPHA), FALSE, stages::kBlend},
    {SOFT_NAMED(D3DRENDERSTATE_FOGCOLOR), 0, stages::kFog},
    {SOFT_NAMED(D3DRENDERSTATE_FOGTABLEMODE), D3DFOG_NONE, stages::kVertex | stages::kFog, kFogModes},
    {SOFT_NAMED(D3DRENDERSTATE_FOGSTART), FloatBits(0.0f), stages::kVertex | stages::kFog},
    {SOFT_NAMED(D3DRENDERSTATE_FOGEND), FloatBits(1.0f), stages::kVertex | stages::kFog},
    {SOFT_NAMED(D3DRENDERSTATE_FOGDENSITY), FloatBits(1.0f), stages::kVertex | stages::kFog},
    {SOFT_NAMED(D3DRENDERSTATE_EDGEANTIALIAS), FALSE, stages::kRaster},
    {SOFT_NAMED(D3DRENDERSTATE_COLORKEYENABLE), FALSE, stages::kTexture},
    {SOFT_NAMED(D3DRENDERSTATE_ZBIAS), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_RANGEFOGENABLE), FALSE, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILENABLE), FALSE, stages::kDepthStencil},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILFAIL), D3DSTENCILOP_KEEP, stages::kDepthStencil, kStencilOperations},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILZFAIL), D3DSTENCILOP_KEEP, stages::kDepthStencil, kStencilOperations},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILPASS), D3DSTENCILOP_KEEP, stages::kDepthStencil, kStencilOperations},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILFUNC), D3DCMP_ALWAYS, stages::kDepthStencil, kComparisons},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILREF), 0, stages::kDepthStencil},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILMASK), 0xFFFFFFFF, stages::kDepthStencil},
    {SOFT_NAMED(D3DRENDERSTATE_STENCILWRITEMASK), 0xFFFFFFFF, stages::kDepthStencil},
    {SOFT_NAMED(D3DRENDERSTATE_TEXTUREFACTOR), 0xFFFFFFFF, stages::kCombine},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP0), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP1), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP2), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP3), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP4), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP5), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP6), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_WRAP7), 0, stages::kSetup},
    {SOFT_NAMED(D3DRENDERSTATE_CLIPPING), TRUE, stages::kVertex | stages::kClip},
    {SOFT_NAMED(D3DRENDERSTATE_LIGHTING), TRUE, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_EXTENTS), FALSE, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_AMBIENT), 0, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_FOGVERTEXMODE), D3DFOG_NONE, stages::kVertex, kFogModes},
    {SOFT_NAMED(D3DRENDERSTATE_COLORVERTEX), TRUE, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_LOCALVIEWER), TRUE, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_NORMALIZENORMALS), FALSE, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_COLORKEYBLENDENABLE), FALSE, stages::kTexture},
    {SOFT_NAMED(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE), D3DMCS_COLOR1, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_SPECULARMATERIALSOURCE), D3DMCS_COLOR2, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_AMBIENTMATERIALSOURCE), D3DMCS_MATERIAL, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE), D3DMCS_MATERIAL, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_VERTEXBLEND), D3DVBLEND_DISABLE, stages::kVertex},
    {SOFT_NAMED(D3DRENDERSTATE_CLIPPLANEENABLE), 0, stages::kVertex | stages::kClip},
};

// The two values after the name are the defaults for stage 0 and for the later stages. They differ
// only for the two operations: stage 0 starts out working and the later ones disabled, so a fresh
// device uses a single stage. The zeros of D3DTSS_TEXCOORDINDEX are not its real default, which is
// the stage's own number. States holding a float, such as the bump matrix, can use a plain 0
// because 0.0f has all bits clear.
constexpr TextureStageStateRow kTextureStageStates[] = {
    {SOFT_NAMED(D3DTSS_COLOROP), D3DTOP_MODULATE, D3DTOP_DISABLE, stages::kCombine, kTextureOperations},
    {SOFT_NAMED(D3DTSS_COLORARG1), D3DTA_TEXTURE, D3DTA_TEXTURE, stages::kCombine},
    {SOFT_NAMED(D3DTSS_COLORARG2), D3DTA_CURRENT, D3DTA_CURRENT, stages::kCombine},
    {SOFT_NAMED(D3DTSS_ALPHAOP), D3DTOP_SELECTARG1, D3DTOP_DISABLE, stages::kCombine, kTextureOperations},
    {SOFT_NAMED(D3DTSS_ALPHAARG1), D3DTA_TEXTURE, D3DTA_TEXTURE, stages::kCombine},
    {SOFT_NAMED(D3DTSS_ALPHAARG2), D3DTA_CURRENT, D3DTA_CURRENT, stages::kCombine},
    {SOFT_NAMED(D3DTSS_BUMPENVMAT00), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_BUMPENVMAT01), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_BUMPENVMAT10), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_BUMPENVMAT11), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_TEXCOORDINDEX), 0, 0, stages::kVertex},
    {SOFT_NAMED(D3DTSS_ADDRESS), D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, stages::kTexture, kAddressModes},
    {SOFT_NAMED(D3DTSS_ADDRESSU), D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, stages::kTexture, kAddressModes},
    {SOFT_NAMED(D3DTSS_ADDRESSV), D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, stages::kTexture, kAddressModes},
    {SOFT_NAMED(D3DTSS_BORDERCOLOR), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_MAGFILTER), D3DTFG_POINT, D3DTFG_POINT, stages::kTexture, kMagFilters},
    {SOFT_NAMED(D3DTSS_MINFILTER), D3DTFN_POINT, D3DTFN_POINT, stages::kTexture, kMinFilters},
    {SOFT_NAMED(D3DTSS_MIPFILTER), D3DTFP_NONE, D3DTFP_NONE, stages::kTexture, kMipFilters},
    {SOFT_NAMED(D3DTSS_MIPMAPLODBIAS), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_MAXMIPLEVEL), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_MAXANISOTROPY), 1, 1, stages::kTexture},
    {SOFT_NAMED(D3DTSS_BUMPENVLSCALE), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_BUMPENVLOFFSET), 0, 0, stages::kTexture},
    {SOFT_NAMED(D3DTSS_TEXTURETRANSFORMFLAGS), D3DTTFF_DISABLE, D3DTTFF_DISABLE, stages::kVertex | stages::kTexture},
};

// A row without a reader would let its state change while nothing is marked dirty, and the
// renderer would go on with what it derived from the old value. A bit outside kAll names no stage.
// Taking the array by reference keeps its length known at compile time.
template <class Row, std::size_t Count>
constexpr bool EveryRowHasReaders(const Row (&rows)[Count]) {
  for (const Row& row : rows)
    if (row.readers == 0 || (row.readers & ~stages::kAll) != 0) return false;
  return true;
}

// A new device's values are ones the device itself takes.
constexpr bool EveryDefaultIsAccepted() {
  // Rows that give no range keep the default one, 0 to 0xFFFFFFFF, and so pass with any initial
  // value.
  for (const RenderStateRow& row : kRenderStates)
    if (!row.accepted.Contains(row.initial)) return false;
  // Both defaults are tested, since a slip in the later-stage column would not show on stage 0.
  for (const TextureStageStateRow& row : kTextureStageStates)
    if (!row.accepted.Contains(row.firstStageInitial) || !row.accepted.Contains(row.laterStageInitial))
      return false;
  return true;
}

// FindRow stops at the first match, so a second row for the same state would never be reached; the
// distinctness check rules that out.
static_assert(ValuesAreDistinct(kRenderStates) && EveryRowHasReaders(kRenderStates));
static_assert(ValuesAreDistinct(kTextureStageStates) && EveryRowHasReaders(kTextureStageStates));
// Without this, a program that read a default and set it back could be refused.
static_assert(EveryDefaultIsAccepted());

// Every state's row by the state's number: the device looks states up on
// every call.
constexpr std::size_t kStateNumbers = 256;

template <class Row, std::size_t Count>
constexpr bool EveryValueIsIndexed(const Row (&rows)[Count]) {
  for (const Row& row : rows)
    if (row.value >= kStateNumbers) return false;
  return true;
}

template <class Row, std::size_t Count>
constexpr std::array<std::int16_t, kStateNumbers> RowIndex(const Row (&rows)[Count]) {
  std::array<std::int16_t, kStateNumbers> index{};
  index.fill(-1);
  for (std::size_t i = 0; i < Count; ++i) index[rows[i].value] = static_cast<std::int16_t>(i);
  return index;
}

static_assert(EveryValueIsIndexed(kRenderStates) && EveryValueIsIndexed(kTextureStageStates));
constexpr auto kRenderStateIndex = RowIndex(kRenderStates);
constexpr auto kTextureStageStateIndex = RowIndex(kTextureStageStates);

template <class Row, std::size_t Count>
const Row* FindRow(const Row (&rows)[Count], const std::array<std::int16_t, kStateNumbers>& index, DWORD state) {
  if (state >= kStateNumbers || index[state] < 0) return nullptr;
  return &rows[index[state]];
}

}  // namespace

// The span covers a constant array with static lifetime, so callers may keep it, or pointers to
// its rows, for the whole run.
std::span<const RenderStateRow> RenderStates() { return kRenderStates; }
std::span<const TextureStageStateRow> TextureStageStates() { return kTextureStageStates; }

const RenderStateRow* FindRenderState(DWORD state) { return FindRow(kRenderStates, kRenderStateIndex, state); }
const TextureStageStateRow* FindTextureStageState(DWORD state) {
  return FindRow(kTextureStageStates, kTextureStageStateIndex, state);
}

// The state is passed twice, once to look up the name and once as the number to print when there
// is none, so a call with an unknown state stays readable in the trace.
std::string RenderStateText(DWORD state) { return NameOrDecimal(FindName(RenderStates(), state), state); }
std::string TextureStageStateText(DWORD state) {
  return NameOrDecimal(FindName(TextureStageStates(), state), state);
}

}  // namespace soft

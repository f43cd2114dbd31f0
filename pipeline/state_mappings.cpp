#include "pipeline/state_mappings.h"

#include <cmath>
#include <iterator>

#include "support/engine_table.h"

namespace {

constexpr EngineRow<ShadeMode, DWORD> kShadeModes[] = {
    {ShadeMode::Flat, D3DSHADE_FLAT},
    {ShadeMode::Gouraud, D3DSHADE_GOURAUD},
    {ShadeMode{2}, D3DSHADE_GOURAUD},
    {ShadeMode{3}, D3DSHADE_GOURAUD},
};
// The count is checked too because a table missing its last row would still be in order.
static_assert(std::size(kShadeModes) == 4 && InEngineOrder(kShadeModes));

constexpr EngineRow<FillMode, DWORD> kFillModes[] = {
    {FillMode::Point, D3DFILL_POINT},
    {FillMode::Wireframe, D3DFILL_WIREFRAME},
    {FillMode::Solid, D3DFILL_SOLID},
};
static_assert(std::size(kFillModes) == 3 && InEngineOrder(kFillModes));

constexpr EngineRow<CullMode, DWORD> kCullModes[] = {
    {CullMode::Clockwise, D3DCULL_CW},
    {CullMode::CounterClockwise, D3DCULL_CCW},
    {CullMode::None, D3DCULL_NONE},
};
static_assert(std::size(kCullModes) == 3 && InEngineOrder(kCullModes));

constexpr EngineRow<TextureAddressMode, DWORD> kTextureAddressModes[] = {
    {TextureAddressMode::Wrap, D3DTADDRESS_WRAP},
    {TextureAddressMode::Mirror, D3DTADDRESS_MIRROR},
    {TextureAddressMode::Clamp, D3DTADDRESS_CLAMP},
};
static_assert(std::size(kTextureAddressModes) == 3 && InEngineOrder(kTextureAddressModes));

constexpr EngineRow<CompareFunction, DWORD> kCompareFunctions[] = {
    {CompareFunction::Never, D3DCMP_NEVER},
    {CompareFunction::Less, D3DCMP_LESS},
    {CompareFunction::Equal, D3DCMP_EQUAL},
    {CompareFunction::LessEqual, D3DCMP_LESSEQUAL},
    {CompareFunction::Greater, D3DCMP_GREATER},
    {CompareFunction::NotEqual, D3DCMP_NOTEQUAL},
    {CompareFunction::GreaterEqual, D3DCMP_GREATEREQUAL},
    {CompareFunction::Always, D3DCMP_ALWAYS},
};
static_assert(std::size(kCompareFunctions) == 8 && InEngineOrder(kCompareFunctions));

constexpr EngineRow<StencilOperation, DWORD> kStencilOperations[] = {
    {StencilOperation::Keep, D3DSTENCILOP_KEEP},
    {StencilOperation::Zero, D3DSTENCILOP_ZERO},
    {StencilOperation::Replace, D3DSTENCILOP_REPLACE},
    {StencilOperation::IncrementSaturate, D3DSTENCILOP_INCRSAT},
    {StencilOperation::DecrementSaturate, D3DSTENCILOP_DECRSAT},
    {StencilOperation::Invert, D3DSTENCILOP_INVERT},
    {StencilOperation::Increment, D3DSTENCILOP_INCR},
    {StencilOperation::Decrement, D3DSTENCILOP_DECR},
};
static_assert(std::size(kStencilOperations) == 8 && InEngineOrder(kStencilOperations));

constexpr EngineRow<ZCompare, DWORD> kZCompares[] = {
    {ZCompare::Never, D3DCMP_NEVER},
    {ZCompare::Always, D3DCMP_ALWAYS},
    {ZCompare::Less, D3DCMP_LESS},
    {ZCompare::LessEqual, D3DCMP_LESSEQUAL},
    {ZCompare::Equal, D3DCMP_EQUAL},
    {ZCompare::Greater, D3DCMP_GREATER},
    {ZCompare::GreaterEqual, D3DCMP_GREATEREQUAL},
    {ZCompare::NotEqual, D3DCMP_NOTEQUAL},
};
static_assert(std::size(kZCompares) == 8 && InEngineOrder(kZCompares));

constexpr EngineRow<BlendMode, BlendPair> kBlendModes[] = {
    {BlendMode::Alpha, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}},
    {BlendMode::Multiply, {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}},
    {BlendMode::Add, {D3DBLEND_ONE, D3DBLEND_ONE}},
};
static_assert(std::size(kBlendModes) == 3 && InEngineOrder(kBlendModes));

constexpr EngineRow<int32_t, DWORD> kVertexBlends[] = {
    {0, D3DVBLEND_DISABLE},
    {1, D3DVBLEND_1WEIGHT},
    {2, D3DVBLEND_2WEIGHTS},
};
static_assert(std::size(kVertexBlends) == 3 && InEngineOrder(kVertexBlends));

}  // namespace

// 3 maps to Gouraud too, but is not offered.
constexpr int32_t kLastOfferedShadeMode = 2;
bool IsOfferedShadeMode(int32_t mode) { return mode >= 0 && mode <= kLastOfferedShadeMode; }
bool HasFillMode(int32_t mode) { return InTable(kFillModes, mode); }
bool HasCullMode(int32_t mode) { return InTable(kCullModes, mode); }
bool HasTextureAddress(int32_t mode) { return InTable(kTextureAddressModes, mode); }
bool HasBlendMode(int32_t mode) { return InTable(kBlendModes, mode); }

DWORD MapShadeMode(int32_t mode) { return ValueOf(kShadeModes, mode, DWORD{D3DSHADE_FLAT}); }
DWORD MapFillMode(int32_t mode) { return ValueOf(kFillModes, mode, DWORD{D3DFILL_POINT}); }
DWORD MapCullMode(int32_t mode) { return ValueOf(kCullModes, mode, DWORD{D3DCULL_CW}); }
DWORD MapTextureAddress(int32_t mode) { return ValueOf(kTextureAddressModes, mode, DWORD{D3DTADDRESS_WRAP}); }
DWORD MapCompareFunction(int32_t function) { return ValueOf(kCompareFunctions, function, DWORD{D3DCMP_LESSEQUAL}); }
DWORD MapStencilOperation(int32_t operation) {
  return ValueOf(kStencilOperations, operation, DWORD{D3DSTENCILOP_KEEP});
}
// Out-of-range values are the caller's fault; they get "less or equal"
// rather than a read outside the table.
DWORD MapZCompare(int32_t function) { return ValueOf(kZCompares, function, DWORD{D3DCMP_LESSEQUAL}); }
BlendPair MapBlendMode(int32_t mode) { return ValueOf(kBlendModes, mode, kBlendModes[0].value); }
DWORD MapVertexBlend(int32_t blendMatrixCount) {
  return ValueOf(kVertexBlends, blendMatrixCount, DWORD{D3DVBLEND_DISABLE});
}

// A NaN fails both comparisons and reaches the last return, so callers have to deal with it
// themselves.
float ClampUnit(float value) {
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

// An input of 0.5 scales to 127.5, a tie that goes to the even 128.
uint32_t UnitToByte(float value) {
  // nearbyint rounds ties to even in the default rounding mode.
  const double scaled = std::nearbyint(static_cast<double>(ClampUnit(value)) * 255.0);
  // This test has to come before the cast, because converting a NaN to an integer is undefined.
  if (std::isnan(scaled)) return 0;
  return static_cast<uint32_t>(scaled) & 0xFFu;
}

// Alpha is fixed at 255. UnitToByte keeps each channel within 8 bits, so none spills into its
// neighbour: (1, 0.5, 0) packs to 0xFFFF8000.
D3DCOLOR PackColor(float red, float green, float blue) {
  return 0xFF000000u | UnitToByte(red) << 16 | UnitToByte(green) << 8 | UnitToByte(blue);
}

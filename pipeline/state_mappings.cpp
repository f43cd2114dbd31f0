#include "pipeline/state_mappings.h"

#include <cmath>
#include <iterator>

namespace {

// One row per engine value, in engine order.
template <typename Value, std::size_t Size>
Value Lookup(const Value (&table)[Size], int32_t engineValue, Value fallback) {
  if (engineValue < 0 || static_cast<std::size_t>(engineValue) >= Size) return fallback;
  return table[engineValue];
}

constexpr DWORD kShadeModes[] = {
    /* 0 flat    */ D3DSHADE_FLAT,
    /* 1 gouraud */ D3DSHADE_GOURAUD,
    /* 2         */ D3DSHADE_GOURAUD,
    /* 3         */ D3DSHADE_GOURAUD,
};
static_assert(std::size(kShadeModes) == 4);

constexpr DWORD kFillModes[] = {
    /* 0 point     */ D3DFILL_POINT,
    /* 1 wireframe */ D3DFILL_WIREFRAME,
    /* 2 solid     */ D3DFILL_SOLID,
};
static_assert(std::size(kFillModes) == 3);

constexpr DWORD kCullModes[] = {
    /* 0 clockwise         */ D3DCULL_CW,
    /* 1 counter-clockwise */ D3DCULL_CCW,
    /* 2 none              */ D3DCULL_NONE,
};
static_assert(std::size(kCullModes) == 3);

constexpr DWORD kTextureAddressModes[] = {
    /* 0 wrap   */ D3DTADDRESS_WRAP,
    /* 1 mirror */ D3DTADDRESS_MIRROR,
    /* 2 clamp  */ D3DTADDRESS_CLAMP,
};
static_assert(std::size(kTextureAddressModes) == 3);

constexpr DWORD kCompareFunctions[] = {
    /* 0 never         */ D3DCMP_NEVER,
    /* 1 less          */ D3DCMP_LESS,
    /* 2 equal         */ D3DCMP_EQUAL,
    /* 3 less or equal */ D3DCMP_LESSEQUAL,
    /* 4 greater       */ D3DCMP_GREATER,
    /* 5 not equal     */ D3DCMP_NOTEQUAL,
    /* 6 greater/equal */ D3DCMP_GREATEREQUAL,
    /* 7 always        */ D3DCMP_ALWAYS,
};
static_assert(std::size(kCompareFunctions) == 8);

constexpr DWORD kStencilOperations[] = {
    /* 0 keep           */ D3DSTENCILOP_KEEP,
    /* 1 zero           */ D3DSTENCILOP_ZERO,
    /* 2 replace        */ D3DSTENCILOP_REPLACE,
    /* 3 increment sat. */ D3DSTENCILOP_INCRSAT,
    /* 4 decrement sat. */ D3DSTENCILOP_DECRSAT,
    /* 5 invert         */ D3DSTENCILOP_INVERT,
    /* 6 increment      */ D3DSTENCILOP_INCR,
    /* 7 decrement      */ D3DSTENCILOP_DECR,
};
static_assert(std::size(kStencilOperations) == 8);

constexpr DWORD kZCompares[] = {
    /* 0 never         */ D3DCMP_NEVER,
    /* 1 always        */ D3DCMP_ALWAYS,
    /* 2 less          */ D3DCMP_LESS,
    /* 3 less or equal */ D3DCMP_LESSEQUAL,
    /* 4 equal         */ D3DCMP_EQUAL,
    /* 5 greater       */ D3DCMP_GREATER,
    /* 6 greater/equal */ D3DCMP_GREATEREQUAL,
    /* 7 not equal     */ D3DCMP_NOTEQUAL,
};
static_assert(std::size(kZCompares) == 8);

constexpr BlendPair kBlendModes[] = {
    /* 0 alpha    */ {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    /* 1 multiply */ {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
    /* 2 add      */ {D3DBLEND_ONE, D3DBLEND_ONE},
};
static_assert(std::size(kBlendModes) == 3);

}  // namespace

DWORD MapShadeMode(int32_t mode) { return Lookup(kShadeModes, mode, DWORD{D3DSHADE_FLAT}); }
DWORD MapFillMode(int32_t mode) { return Lookup(kFillModes, mode, DWORD{D3DFILL_POINT}); }
DWORD MapCullMode(int32_t mode) { return Lookup(kCullModes, mode, DWORD{D3DCULL_CW}); }
DWORD MapTextureAddress(int32_t mode) { return Lookup(kTextureAddressModes, mode, DWORD{D3DTADDRESS_WRAP}); }
DWORD MapCompareFunction(int32_t function) { return Lookup(kCompareFunctions, function, DWORD{D3DCMP_LESSEQUAL}); }
DWORD MapStencilOperation(int32_t operation) {
  return Lookup(kStencilOperations, operation, DWORD{D3DSTENCILOP_KEEP});
}
// Out-of-range values are the caller's fault; they get "less or equal"
// rather than a read outside the table.
DWORD MapZCompare(int32_t function) { return Lookup(kZCompares, function, DWORD{D3DCMP_LESSEQUAL}); }
BlendPair MapBlendMode(int32_t mode) { return Lookup(kBlendModes, mode, kBlendModes[0]); }

float ClampUnit(float value) {
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

uint32_t UnitToByte(float value) {
  // nearbyint rounds ties to even in the default rounding mode.
  const double scaled = std::nearbyint(static_cast<double>(ClampUnit(value)) * 255.0);
  if (std::isnan(scaled)) return 0;
  return static_cast<uint32_t>(scaled) & 0xFFu;
}

D3DCOLOR PackColor(float red, float green, float blue) {
  return 0xFF000000u | UnitToByte(red) << 16 | UnitToByte(green) << 8 | UnitToByte(blue);
}

// The rows of the cached states (pipeline/cached_states.h), for the files
// that apply them with each row known at compile time.
#pragma once

#include <bit>
#include <cstddef>
#include <iterator>
#include <type_traits>

#include "device/d3d_device.h"
#include "pipeline/cached_states.h"
#include "pipeline/state_mappings.h"

namespace cached_state_rows {

using Cache = RenderStateCache;

// The field of the cache a setter keeps its engine value in.
#define CACHE_FIELD(member) \
  CacheField { static_cast<uint16_t>(offsetof(Cache, member)), static_cast<uint8_t>(sizeof(Cache::member)) }
static_assert(std::is_standard_layout_v<Cache>, "the cache's fields are found by their place");

// The engine's value as the 3D device takes it.
inline DWORD AsByte(int32_t value) { return static_cast<DWORD>(value); }
inline DWORD NonZero(int32_t value) { return value != 0; }
inline DWORD AntialiasOf(int32_t value) { return value != 0 ? D3DANTIALIAS_SORTINDEPENDENT : D3DANTIALIAS_NONE; }
inline DWORD ShadeOf(int32_t value) { return MapShadeMode(value); }
inline DWORD FillOf(int32_t value) { return MapFillMode(value); }
inline DWORD CullOf(int32_t value) { return MapCullMode(value); }
inline DWORD AddressOf(int32_t value) { return MapTextureAddress(value); }

inline DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }

constexpr auto kNone = static_cast<bool (CGFXD3DDevice::*)()>(nullptr);

struct SetterRow {
  CachedState id;
  const char* name;
  DWORD state;
  StateCompare compare;
  CachedSetter setter;
  StateTarget target = StateTarget::RenderState;
};

struct DerivedRow {
  CachedState id;
  const char* name;
  DWORD state;
  StateCompare compare;
  DWORD (*valueOf)(const CGFXD3DDevice&);
};

constexpr CachedStateRow Row(const SetterRow& row) {
  return {row.id, row.name, row.target, row.state, row.compare, true, row.setter, nullptr};
}

constexpr CachedStateRow Row(const DerivedRow& row) {
  return {row.id, row.name, StateTarget::RenderState, row.state, row.compare, false, CachedSetter{}, row.valueOf};
}

#define STATE(name) #name, name
using enum EqualValueAnswer;
using enum CompareWith;
using enum CacheWrite;
using enum ResetAt;
using enum StateCompare;
using D = CGFXD3DDevice;

// clang-format off
inline constexpr CachedStateRow kCachedStateTable[] = {
    // state, compare;  field, mapping, equal value, compared with, capability (answer without it, asked first),
    //                  cache written, reset
    // Perspective correction and dither are always supported today; their
    // rows still ask, as the engine's setters do, so a device that answers
    // otherwise one day is heard.
    Row(SetterRow{CachedState::PerspectiveCorrection, STATE(D3DRENDERSTATE_TEXTUREPERSPECTIVE), Boolean,
        {CACHE_FIELD(m_perspectiveCorrection), AsByte, True, Field,
         &D::IsPerspectiveCorrectionSupported, true, false, OnSuccess, Never}}),
    Row(SetterRow{CachedState::ColorKey, STATE(D3DRENDERSTATE_COLORKEYENABLE), Boolean,
        {CACHE_FIELD(m_colorKeyEnabled), NonZero, True, Field,
         &D::IsColorKeySupported, true, false, OnSuccess, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::AlphaBlend, STATE(D3DRENDERSTATE_ALPHABLENDENABLE), Boolean,
        {CACHE_FIELD(m_alphaBlendEnabled), AsByte, False, Field,
         &D::IsAlphaBlendSupported, false, false, OnSuccess, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::ShadeMode, STATE(D3DRENDERSTATE_SHADEMODE), Exact,
        {CACHE_FIELD(m_shadeMode), ShadeOf, False, Field, kNone, false, false, OnSuccess, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::Dither, STATE(D3DRENDERSTATE_DITHERENABLE), Boolean,
        {CACHE_FIELD(m_ditherEnabled), AsByte, True, Field,
         &D::IsDitherSupported, true, false, OnSuccess, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::FillMode, STATE(D3DRENDERSTATE_FILLMODE), Exact,
        {CACHE_FIELD(m_fillMode), FillOf, True, Field, kNone, false, false, OnSuccess, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::CullMode, STATE(D3DRENDERSTATE_CULLMODE), Exact,
        {CACHE_FIELD(m_cullMode), CullOf, True, Field, kNone, false, false, OnSuccess, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::ZWrite, STATE(D3DRENDERSTATE_ZWRITEENABLE), Boolean,
        {CACHE_FIELD(m_zWriteEnabled), AsByte, True, FlagGetter, kNone, false, false, Always, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::TextureAddress, STATE(D3DTSS_ADDRESS), Exact,
        {CACHE_FIELD(m_textureAddressMode), AddressOf, True, Field, kNone, false, false, OnSuccess,
         StartUpAndModeSwitch}, StateTarget::StageZero}),
    Row(SetterRow{CachedState::Specular, STATE(D3DRENDERSTATE_SPECULARENABLE), Boolean,
        {CACHE_FIELD(m_specularEnabled), AsByte, True, FlagGetter, kNone, false, false, OnSuccess,
         StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::AlphaTest, STATE(D3DRENDERSTATE_ALPHATESTENABLE), Boolean,
        {CACHE_FIELD(m_alphaTestEnabled), NonZero, NotCompared, Field, kNone, false, false, OnSuccess,
         StartUpOnly}}),
    Row(SetterRow{CachedState::Antialias, STATE(D3DRENDERSTATE_ANTIALIAS), Exact,
        {CACHE_FIELD(m_antialiasEnabled), AntialiasOf, True, Field,
         &D::IsAntialiasSupported, false, true, BeforeSending, StartUpAndModeSwitch}}),
    Row(SetterRow{CachedState::ZBias, STATE(D3DRENDERSTATE_ZBIAS), Exact,
        {CACHE_FIELD(m_zBias), AsByte, NotCompared, Field, kNone, false, false, OnSuccess, StartUpAndModeSwitch}}),

    Row(DerivedRow{CachedState::ZBuffer, STATE(D3DRENDERSTATE_ZENABLE), Exact,
        [](const D& d) -> DWORD { return d.renderStates.m_zBufferEnabled != 0 ? D3DZB_TRUE : D3DZB_FALSE; }}),
    Row(DerivedRow{CachedState::SourceBlend, STATE(D3DRENDERSTATE_SRCBLEND), Exact,
        [](const D& d) { return MapBlendMode(static_cast<int32_t>(d.renderStates.m_blendMode)).source; }}),
    Row(DerivedRow{CachedState::DestinationBlend, STATE(D3DRENDERSTATE_DESTBLEND), Exact,
        [](const D& d) { return MapBlendMode(static_cast<int32_t>(d.renderStates.m_blendMode)).destination; }}),
    Row(DerivedRow{CachedState::AlphaReference, STATE(D3DRENDERSTATE_ALPHAREF), Exact,
        [](const D& d) -> DWORD { return UnitToByte(d.renderStates.m_alphaReference); }}),
    Row(DerivedRow{CachedState::AlphaFunction, STATE(D3DRENDERSTATE_ALPHAFUNC), Exact,
        [](const D& d) { return MapCompareFunction(static_cast<int32_t>(d.renderStates.m_alphaFunction)); }}),
    Row(DerivedRow{CachedState::Stencil, STATE(D3DRENDERSTATE_STENCILENABLE), Boolean,
        [](const D& d) -> DWORD { return d.renderStates.m_stencilEnabled != 0; }}),
    Row(DerivedRow{CachedState::StencilFunction, STATE(D3DRENDERSTATE_STENCILFUNC), Exact,
        [](const D& d) { return MapCompareFunction(static_cast<int32_t>(d.renderStates.m_stencilParameters.function)); }}),
    Row(DerivedRow{CachedState::StencilReference, STATE(D3DRENDERSTATE_STENCILREF), Exact,
        [](const D& d) -> DWORD { return d.renderStates.m_stencilParameters.reference; }}),
    Row(DerivedRow{CachedState::StencilMask, STATE(D3DRENDERSTATE_STENCILMASK), Exact,
        [](const D& d) -> DWORD { return d.renderStates.m_stencilParameters.mask; }}),
    Row(DerivedRow{CachedState::StencilFail, STATE(D3DRENDERSTATE_STENCILFAIL), Exact,
        [](const D& d) {
          return MapStencilOperation(static_cast<int32_t>(d.renderStates.m_stencilParameters.failOperation));
        }}),
    Row(DerivedRow{CachedState::StencilZFail, STATE(D3DRENDERSTATE_STENCILZFAIL), Exact,
        [](const D& d) {
          return MapStencilOperation(static_cast<int32_t>(d.renderStates.m_stencilParameters.zFailOperation));
        }}),
    Row(DerivedRow{CachedState::StencilPass, STATE(D3DRENDERSTATE_STENCILPASS), Exact,
        [](const D& d) {
          return MapStencilOperation(static_cast<int32_t>(d.renderStates.m_stencilParameters.passOperation));
        }}),
    Row(DerivedRow{CachedState::Lighting, STATE(D3DRENDERSTATE_LIGHTING), Boolean,
        [](const D& d) -> DWORD { return d.renderStates.m_lightingEnabled; }}),
    Row(DerivedRow{CachedState::Ambient, STATE(D3DRENDERSTATE_AMBIENT), Exact,
        [](const D& d) -> DWORD { return d.lights.m_ambientEnabled != 0 ? d.lights.m_ambientColor : 0; }}),
    Row(DerivedRow{CachedState::Fog, STATE(D3DRENDERSTATE_FOGENABLE), Boolean,
        [](const D& d) -> DWORD { return d.fog.m_fogEnabled; }}),
    Row(DerivedRow{CachedState::FogTableMode, STATE(D3DRENDERSTATE_FOGTABLEMODE), Exact,
        [](const D& d) -> DWORD { return d.fog.m_linearTableMode ? D3DFOG_LINEAR : D3DFOG_NONE; }}),
    Row(DerivedRow{CachedState::FogStart, STATE(D3DRENDERSTATE_FOGSTART), Exact,
        [](const D& d) { return FloatBits(d.fog.m_fogParameters.start); }}),
    Row(DerivedRow{CachedState::FogEnd, STATE(D3DRENDERSTATE_FOGEND), Exact,
        [](const D& d) { return FloatBits(d.fog.m_fogParameters.end); }}),
    Row(DerivedRow{CachedState::FogColor, STATE(D3DRENDERSTATE_FOGCOLOR), Rgb,
        [](const D& d) -> DWORD {
          const FogParameters& p = d.fog.m_fogParameters;
          return PackColor(p.red, p.green, p.blue);
        }}),
    Row(DerivedRow{CachedState::VertexBlend, STATE(D3DRENDERSTATE_VERTEXBLEND), Exact,
        [](const D& d) { return MapVertexBlend(d.transforms.m_blendMatrixCount); }}),
};
// clang-format on
#undef STATE
#undef CACHE_FIELD

constexpr bool InIdOrder() {
  for (std::size_t index = 0; index < std::size(kCachedStateTable); ++index)
    if (static_cast<std::size_t>(kCachedStateTable[index].id) != index) return false;
  return true;
}
static_assert(std::size(kCachedStateTable) == static_cast<std::size_t>(CachedState::Count) && InIdOrder(),
              "one row per cached state, in the order of CachedState");

}  // namespace cached_state_rows

using cached_state_rows::kCachedStateTable;

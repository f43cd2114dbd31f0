#include "tests/common/engine_settings.h"

namespace test {
namespace {

template <typename Argument>
EngineSetting Setter(bool (CGFXD3DDevice::*slot)(Argument), int32_t value) {
  EngineSetting setting;
  setting.setTo = [slot](CGFXD3DDevice& d, int32_t chosen) { return (d.*slot)(static_cast<Argument>(chosen)); };
  setting.set = [setTo = setting.setTo, value](CGFXD3DDevice& d) { return setTo(d, value); };
  setting.value = value;
  return setting;
}

EngineSetting ZBias(int32_t value) {
  EngineSetting setting;
  setting.setTo = [](CGFXD3DDevice& d, int32_t chosen) { return d.SetZBias(&chosen); };
  setting.set = [value](CGFXD3DDevice& d) { return d.SetZBias(&value); };
  setting.value = value;
  return setting;
}

EngineSetting Operation(std::function<bool(CGFXD3DDevice&)> set) { return EngineSetting{std::move(set), {}, 0}; }

bool SetStencil(CGFXD3DDevice& d) {
  const StencilParameters parameters{CompareFunction::Less, 0xFF, 3, StencilOperation::Zero,
                                     StencilOperation::Invert, StencilOperation::Replace};
  d.SetStencilParameters(&parameters);   // false in every case, as the engine expects
  StencilParameters stored{};
  d.GetStencilParameters(&stored);
  return stored.reference == 3;
}

bool SetFog(CGFXD3DDevice& d) {
  const FogParameters parameters{10.0f, 300.0f, 1.0f, 0.5f, 0.0f};
  return d.SetFogEnabled(1) && d.SetFogParameters(&parameters);
}

}  // namespace

const std::map<CachedState, EngineSetting>& EngineSettings() {
  using D = CGFXD3DDevice;
  static const std::map<CachedState, EngineSetting> settings = {
      {CachedState::PerspectiveCorrection, Setter(&D::SetPerspectiveCorrectionEnabled, 0)},
      {CachedState::ColorKey, Setter(&D::SetColorKeyEnabled, 1)},
      {CachedState::AlphaBlend, Setter(&D::SetAlphaBlendEnabled, 1)},
      {CachedState::ShadeMode, Setter(&D::SetShadeMode, 0)},
      {CachedState::Dither, Setter(&D::SetDitherEnabled, 0)},
      {CachedState::FillMode, Setter(&D::SetFillMode, 1)},
      {CachedState::CullMode, Setter(&D::SetCullMode, 2)},
      {CachedState::ZWrite, Setter(&D::SetZWriteEnabled, 0)},
      {CachedState::TextureAddress, Setter(&D::SetTextureAddressMode, 2)},
      {CachedState::Specular, Setter(&D::SetSpecularEnabled, 2)},
      {CachedState::AlphaTest, Setter(&D::SetAlphaTestEnabled, 1)},
      {CachedState::Antialias, Setter(&D::SetAntialiasEnabled, 1)},
      {CachedState::ZBias, ZBias(3)},
      {CachedState::ZBuffer, Operation([](D& d) { return d.DisableZBuffer(); })},
      {CachedState::SourceBlend, Operation([](D& d) { return d.SetBlendMode(2); })},
      {CachedState::DestinationBlend, Operation([](D& d) { return d.SetBlendMode(1); })},
      {CachedState::AlphaReference, Operation([](D& d) { return d.SetAlphaFunction(4, 0.5f); })},
      {CachedState::AlphaFunction, Operation([](D& d) { return d.SetAlphaFunction(1, 0.25f); })},
      {CachedState::Stencil, Operation([](D& d) { return d.SetStencilEnabled(1); })},
      {CachedState::StencilFunction, Operation(SetStencil)},
      {CachedState::StencilReference, Operation(SetStencil)},
      {CachedState::StencilMask, Operation(SetStencil)},
      {CachedState::StencilFail, Operation(SetStencil)},
      {CachedState::StencilZFail, Operation(SetStencil)},
      {CachedState::StencilPass, Operation(SetStencil)},
      // A projection of no points still turns lighting off.
      {CachedState::Lighting, Operation([](D& d) { return !d.ProjectPoints(nullptr, 12, nullptr, 16, 0); })},
      {CachedState::Ambient, Operation([](D& d) { return d.SetAmbientColor(1.0f, 0.5f, 0.0f); })},
      {CachedState::Fog, Operation([](D& d) { return d.SetFogEnabled(1); })},
      {CachedState::FogTableMode, Operation(SetFog)},
      {CachedState::FogStart, Operation(SetFog)},
      {CachedState::FogEnd, Operation(SetFog)},
      {CachedState::FogColor, Operation(SetFog)},
      {CachedState::VertexBlend, Operation([](D& d) { return d.SetBlendMatrixCount(2); })},
  };
  return settings;
}

}  // namespace test

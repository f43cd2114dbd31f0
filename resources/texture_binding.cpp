// Binding a texture to stage 0, preloading it, and the engine's filter
// levels, applied lazily: the stage-0 filter states go when a texture is
// bound after the filter changed, each only when its cached value differs.
#include <iterator>

#include "device/d3d_device.h"
#include "support/engine_table.h"

namespace {

struct FilterRow {
  TextureFilter engine;
  DWORD requiredCaps;   // of dwTextureFilterCaps; 0: always supported
  DWORD magFilter;
  DWORD minFilter;
  DWORD mipFilter;
};

constexpr FilterRow kFilters[] = {
    {TextureFilter::Default, 0, D3DTFG_LINEAR, D3DTFN_LINEAR, D3DTFP_NONE},
    {TextureFilter::Linear, D3DPTFILTERCAPS_LINEAR, D3DTFG_LINEAR, D3DTFN_LINEAR, D3DTFP_NONE},
    {TextureFilter::MipNearest, D3DPTFILTERCAPS_MIPNEAREST, D3DTFG_LINEAR, D3DTFN_LINEAR, D3DTFP_POINT},
    // The engine's table asks for point mip filtering here too, as for
    // MipNearest: the name is the engine's, the values are what it sends.
    {TextureFilter::LinearMipLinear, D3DPTFILTERCAPS_LINEARMIPLINEAR, D3DTFG_LINEAR, D3DTFN_LINEAR, D3DTFP_POINT},
};
static_assert(std::size(kFilters) == 4 && InEngineOrder(kFilters));

const FilterRow* FilterRowOf(int32_t filter) { return RowOf(kFilters, filter); }

}  // namespace

bool CGFXD3DDevice::BindTexture(TextureRecord* record) {
  if (record == textures.m_boundTexture) return true;
  if (display.m_d3dDevice == nullptr) return false;
  if (record == nullptr) {
    const HRESULT result = display.m_d3dDevice->SetTexture(0, nullptr);
    textures.m_boundTexture = nullptr;
    return SUCCEEDED(result);
  }
  ++record->bindCount;
  if (textures.m_textureFilterStale && !SendFilterStates()) {
    textures.m_boundTexture = record;
    return false;
  }
  const HRESULT result = display.m_d3dDevice->SetTexture(0, record->textureSurface);
  textures.m_boundTexture = record;
  return SUCCEEDED(result);
}

// The mip filter first, then magnification and minification, each only when
// its cache differs and, after the first, only while every call succeeded.
// A failed state still counts as sent: its cache holds the value.
bool CGFXD3DDevice::SendFilterStates() {
  const FilterRow& row = *FilterRowOf(static_cast<int32_t>(textures.m_textureFilter));
  StepSequence steps;
  const auto send = [&](D3DTEXTURESTAGESTATETYPE state, int32_t& cache, DWORD value) {
    if (cache != static_cast<int32_t>(value))
      steps.Run([&] { return display.m_d3dDevice->SetTextureStageState(0, state, value); });
    cache = static_cast<int32_t>(value);
  };
  send(D3DTSS_MIPFILTER, textures.m_mipFilterState, row.mipFilter);
  send(D3DTSS_MAGFILTER, textures.m_magFilterState, row.magFilter);
  send(D3DTSS_MINFILTER, textures.m_minFilterState, row.minFilter);
  textures.m_textureFilterStale = false;
  return steps.ok();
}

bool CGFXD3DDevice::PreloadTexture(TextureRecord* record) {
  if (record == nullptr || display.m_d3dDevice == nullptr) return false;
  return SUCCEEDED(display.m_d3dDevice->PreLoad(record->textureSurface));
}

TextureRecord* CGFXD3DDevice::GetBoundTexture() { return textures.m_boundTexture; }

bool CGFXD3DDevice::IsTextureFilterSupported(int32_t filter) {
  const FilterRow* row = FilterRowOf(filter);
  if (row == nullptr) return false;
  if (row->requiredCaps == 0) return true;
  const DeviceRecord* chosen = ChosenDevice();
  return chosen != nullptr && (chosen->caps.dpcTriCaps.dwTextureFilterCaps & row->requiredCaps) != 0;
}

// An unsupported level steps down to the best supported one below it.
bool CGFXD3DDevice::SetTextureFilter(int32_t filter) {
  if (filter != 0 && FilterRowOf(filter) != nullptr && !IsTextureFilterSupported(filter)) {
    SetTextureFilter(filter - 1);
    return false;
  }
  const bool known = FilterRowOf(filter) != nullptr;
  textures.m_textureFilter = known ? static_cast<TextureFilter>(filter) : TextureFilter::Default;
  textures.m_textureFilterStale = true;
  return known;
}

int32_t CGFXD3DDevice::GetTextureFilter() { return static_cast<int32_t>(textures.m_textureFilter); }

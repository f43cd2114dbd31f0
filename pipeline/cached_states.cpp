#include "pipeline/cached_states.h"

#include <iterator>

#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"
#include "pipeline/cached_state_table.h"

std::span<const CachedStateRow> CachedStateRows() { return kCachedStateTable; }

const CachedStateRow& CachedStateRowOf(CachedState id) { return kCachedStateTable[static_cast<std::size_t>(id)]; }


DWORD CachedStateValue(const CGFXD3DDevice& device, const CachedStateRow& row) {
  if (row.hasSetter) return row.setter.map(row.setter.field.read(device.renderStates));
  return row.valueOf(device);
}

bool SameStateValue(const CachedStateRow& row, DWORD a, DWORD b) {
  switch (row.compare) {
    case StateCompare::Boolean: return (a != 0) == (b != 0);
    case StateCompare::Rgb: return (a & 0x00FFFFFFu) == (b & 0x00FFFFFFu);
    case StateCompare::Exact: break;
  }
  return a == b;
}

void ResetCachedSetterFields(RenderStateCache& cache, ResetOccasion occasion) {
  const RenderStateCache initial{};
  for (const CachedStateRow& row : kCachedStateTable) {
    if (!row.hasSetter) continue;
    const ResetAt reset = row.setter.reset;
    const bool resets = reset == ResetAt::StartUpAndModeSwitch ||
                        (reset == ResetAt::StartUpOnly && occasion == ResetOccasion::StartUp);
    if (resets) row.setter.field.write(cache, row.setter.field.read(initial));
  }
}

HRESULT CGFXD3DDevice::SendCachedState(const CachedStateRow& row, DWORD value) {
  if (display.m_d3dDevice == nullptr) return DDERR_INVALIDOBJECT;
  const bool stage = row.target == StateTarget::StageZero;
  const HRESULT result =
      stage ? display.m_d3dDevice->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(row.state), value)
            : display.m_d3dDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(row.state), value);
  if (FAILED(result) && LogEnabled(LogLevel::Error))
    LogStateFailure(result, stage ? "IDirect3DDevice7::SetTextureStageState" : "IDirect3DDevice7::SetRenderState",
                    row.name, row.state, value);
  return result;
}

HRESULT CGFXD3DDevice::SendCachedState(CachedState id) {
  const CachedStateRow& row = CachedStateRowOf(id);
  return SendCachedState(row, CachedStateValue(*this, row));
}

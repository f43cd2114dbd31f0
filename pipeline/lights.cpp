// Lights as device objects, their Direct3D indices and the device list
// (newest first, so a rebuild can send them again), and the ambient light.
#include <bit>
#include <cstring>
#include <iterator>

#include "device/d3d_device.h"
#include "pipeline/colour_value.h"
#include "pipeline/state_mappings.h"
#include "support/engine_table.h"
#include "support/memory.h"

namespace {

struct LightTypeRow {
  LightType engine;
  D3DLIGHTTYPE d3d;
};

constexpr LightTypeRow kLightTypes[] = {
    {LightType::Directional, D3DLIGHT_DIRECTIONAL},
    {LightType::Point, D3DLIGHT_POINT},
    {LightType::ParallelPoint, D3DLIGHT_PARALLELPOINT},
    {LightType::Spot, D3DLIGHT_SPOT},
};
static_assert(std::size(kLightTypes) == 4 && InEngineOrder(kLightTypes));

// The square root of the largest float, as Direct3D defines its largest range.
constexpr float kLightRangeMax = std::bit_cast<float>(0x5F7FFFFFu);
constexpr float kByteToUnit = 0.003921568859368563f;   // the float nearest 1/255

const LightTypeRow* LightTypeRowOf(LightType type) { return RowOf(kLightTypes, static_cast<int32_t>(type)); }

D3DVECTOR Vector(const float (&xyz)[3]) {
  D3DVECTOR vector{};
  vector.x = xyz[0];
  vector.y = xyz[1];
  vector.z = xyz[2];
  return vector;
}

// Colours are copied without clamping; note the attenuation order of the
// engine's record: linear before constant.
D3DLIGHT7 ToD3DLight(const LightDesc& desc, D3DLIGHTTYPE type) {
  D3DLIGHT7 light{};
  light.dltType = type;
  light.dcvDiffuse = Opaque(desc.diffuse);
  light.dcvSpecular = Opaque(desc.specular);
  light.dcvAmbient = Opaque(desc.ambient);
  light.dvPosition = Vector(desc.position);
  light.dvDirection = Vector(desc.direction);
  light.dvRange = kLightRangeMax;
  light.dvFalloff = 0.0f;
  light.dvAttenuation0 = desc.constantAttenuation;
  light.dvAttenuation1 = desc.linearAttenuation;
  light.dvAttenuation2 = desc.quadraticAttenuation;
  light.dvTheta = light.dvPhi = desc.coneAngle;
  return light;
}

void FreeLightRecord(LightRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->tag = kDestroyedRecordTag;
  MemFree(record);
}

}  // namespace

// A type outside the table has no Direct3D light: such a description makes
// no record and uses no index.
LightRecord* CGFXD3DDevice::CreateLight(const LightDesc* desc, uint8_t enabled) {
  if (desc == nullptr || display.m_d3dDevice == nullptr) return nullptr;
  const LightTypeRow* type = LightTypeRowOf(desc->type);
  if (type == nullptr) return nullptr;
  auto* record = static_cast<LightRecord*>(AllocRecord(sizeof(LightRecord)));
  record->tag = kLightRecordTag;
  record->desc = *desc;
  record->enabled = enabled;
  record->light = ToD3DLight(*desc, type->d3d);
  record->index = lights.m_nextLightIndex++;
  StepSequence steps;
  steps.Run([&] { return display.m_d3dDevice->SetLight(record->index, &record->light); });
  steps.Run([&] { return display.m_d3dDevice->LightEnable(record->index, enabled != 0 ? TRUE : FALSE); });
  if (!steps.ok()) {
    FreeLightRecord(record);
    return nullptr;
  }
  record->next = lights.m_lightList;
  if (lights.m_lightList != nullptr) lights.m_lightList->prev = record;
  lights.m_lightList = record;
  return record;
}

// The record is freed even when the device refuses to switch the light off.
// A light start-up dropped from the list is still the engine's handle:
// unlinking it only joins its old neighbours.
bool CGFXD3DDevice::DestroyLight(LightRecord* record) {
  if (record == nullptr) return false;
  const bool disabled =
      display.m_d3dDevice != nullptr && SUCCEEDED(display.m_d3dDevice->LightEnable(record->index, FALSE));
  if (record == lights.m_lightList) lights.m_lightList = record->next;
  if (record->prev != nullptr) record->prev->next = record->next;
  if (record->next != nullptr) record->next->prev = record->prev;
  FreeLightRecord(record);
  return disabled;
}

// The record takes the description whatever the device's state, so that a
// rebuild sends the light the engine asked for; without a 3D device the
// answer is false. The enabled state is not sent again.
bool CGFXD3DDevice::UpdateLight(LightRecord* record, const LightDesc* desc) {
  if (record == nullptr || desc == nullptr) return false;
  const LightTypeRow* type = LightTypeRowOf(desc->type);
  if (type == nullptr) return false;
  record->desc = *desc;
  record->light = ToD3DLight(*desc, type->d3d);
  if (display.m_d3dDevice == nullptr) return false;
  return SUCCEEDED(display.m_d3dDevice->SetLight(record->index, &record->light));
}

bool CGFXD3DDevice::GetLightDesc(const LightRecord* record, LightDesc* out) {
  if (record != nullptr && out != nullptr) *out = record->desc;
  return true;
}

bool CGFXD3DDevice::SetLightEnabled(LightRecord* record, uint8_t enabled) {
  if (record == nullptr) return false;
  if (enabled == record->enabled) return true;
  const uint8_t previous = record->enabled;
  record->enabled = enabled;
  if (display.m_d3dDevice == nullptr) return false;
  StepSequence steps;
  steps.Run([&] { return display.m_d3dDevice->SetLight(record->index, &record->light); });
  steps.Run([&] { return display.m_d3dDevice->LightEnable(record->index, enabled != 0 ? TRUE : FALSE); });
  // A light the device refused to switch keeps its old state there, and so
  // in the record, which the next rebuild sends again.
  if (!steps.ok()) record->enabled = previous;
  return steps.ok();
}

bool CGFXD3DDevice::IsLightEnabled(const LightRecord* record) { return record != nullptr && record->enabled != 0; }

bool CGFXD3DDevice::IsLightTypeSupported(int32_t type) { return LightTypeRowOf(static_cast<LightType>(type)) != nullptr; }

// The colour reaches the device only while ambient light is on.
bool CGFXD3DDevice::SetAmbientEnabled(uint8_t enabled) {
  lights.m_ambientEnabled = enabled;
  if (display.m_d3dDevice == nullptr) return false;
  return SUCCEEDED(display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_AMBIENT, enabled != 0 ? lights.m_ambientColor : 0));
}

bool CGFXD3DDevice::IsAmbientEnabled() { return lights.m_ambientEnabled != 0; }

bool CGFXD3DDevice::SetAmbientColor(float red, float green, float blue) {
  lights.m_ambientColor = PackColor(red, green, blue);
  return SetAmbientEnabled(IsAmbientEnabled());
}

float* CGFXD3DDevice::GetAmbientColor(float* out) {
  if (out == nullptr) return out;
  const D3DCOLOR colour = IsAmbientEnabled() ? lights.m_ambientColor : 0;
  out[0] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
  out[2] = static_cast<float>(colour & 0xFF) * kByteToUnit;
  return out;
}

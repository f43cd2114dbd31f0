// Materials as device objects and the one selected for drawing; the default
// material stands in when none is selected.
#include <cstring>

#include "device/d3d_device.h"
#include "pipeline/colour_value.h"
#include "pipeline/default_material.h"
#include "support/memory.h"

namespace {

// Colours are copied without clamping; alpha is always 1.
D3DMATERIAL7 ToD3DMaterial(const MaterialDesc& desc) {
  D3DMATERIAL7 material{};
  material.diffuse = Opaque(desc.diffuse);
  material.ambient = Opaque(desc.ambient);
  material.specular = Opaque(desc.specular);
  material.emissive = Opaque(desc.emissive);
  material.power = desc.power;
  return material;
}

}  // namespace

HRESULT CGFXD3DDevice::SendMaterial(const D3DMATERIAL7& material) {
  if (display.m_d3dDevice == nullptr) return DDERR_INVALIDOBJECT;
  D3DMATERIAL7 sent = material;
  return display.m_d3dDevice->SetMaterial(&sent);
}

// Nothing reaches the device until the material is selected.
MaterialRecord* CGFXD3DDevice::CreateMaterial(const MaterialDesc* desc) {
  if (desc == nullptr) return nullptr;
  auto* record = static_cast<MaterialRecord*>(AllocRecord(sizeof(MaterialRecord)));
  record->tag = kMaterialRecordTag;
  record->desc = *desc;
  record->material = ToD3DMaterial(*desc);
  return record;
}

// The selected material's destruction puts the default material in, and the
// selection is cleared so that no freed record is named.
bool CGFXD3DDevice::DestroyMaterial(MaterialRecord* record) {
  if (record == materials.m_selectedMaterial) {
    if (SUCCEEDED(SendMaterial(DefaultMaterial()))) materials.m_defaultMaterialInForce = true;
    materials.m_selectedMaterial = nullptr;
  }
  if (record == nullptr) return true;
  std::memset(record, 0, sizeof *record);
  record->tag = kDestroyedRecordTag;
  MemFree(record);
  return true;
}

bool CGFXD3DDevice::UpdateMaterial(MaterialRecord* record, const MaterialDesc* desc) {
  if (record == nullptr || desc == nullptr) return false;
  record->desc = *desc;
  record->material = ToD3DMaterial(*desc);
  if (record != materials.m_selectedMaterial) return true;
  if (FAILED(SendMaterial(record->material))) return false;
  materials.m_defaultMaterialInForce = false;
  return true;
}

bool CGFXD3DDevice::GetMaterialDesc(const MaterialRecord* record, MaterialDesc* out) {
  if (record != nullptr && out != nullptr) *out = record->desc;
  return true;
}

// Selecting the selected material sends it again.
bool CGFXD3DDevice::SelectMaterial(MaterialRecord* record) {
  if (record == nullptr) return false;
  if (FAILED(SendMaterial(record->material))) return false;
  materials.m_selectedMaterial = record;
  materials.m_defaultMaterialInForce = false;
  return true;
}

MaterialRecord* CGFXD3DDevice::GetSelectedMaterial() { return materials.m_selectedMaterial; }

// The selection stays; the default is what the device draws with.
bool CGFXD3DDevice::SelectDefaultMaterial() {
  if (FAILED(SendMaterial(DefaultMaterial()))) return false;
  materials.m_defaultMaterialInForce = true;
  return true;
}

// Engine material description and the device's record of a material.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint32_t kMaterialRecordTag = 0x85149247;

struct MaterialDesc {
  float emissive[3];
  float diffuse[3];
  float specular[3];
  float ambient[3];
  float power;
};

// The record's address is the address of its material, which is what
// SetMaterial receives.
struct MaterialRecord {
  D3DMATERIAL7 material;
  MaterialDesc desc;
  uint32_t tag;
};

// A light and a material for tests that need one of each and do not look
// at what they draw: the sweeps that fail their creation and their use.
#pragma once

#include "pipeline/light_types.h"
#include "pipeline/material_types.h"

namespace test {

// A white point light 5 above the origin, without attenuation.
inline LightDesc PointLight() {
  LightDesc desc{};
  desc.type = LightType::Point;
  desc.position[2] = 5.0f;
  desc.diffuse[0] = desc.diffuse[1] = desc.diffuse[2] = 1.0f;
  desc.constantAttenuation = 1.0f;
  return desc;
}

inline const MaterialDesc kMaterial{{0, 0, 0}, {1, 0.5f, 0.25f}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 4.0f};

}  // namespace test

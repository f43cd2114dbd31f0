// Engine light description and the device's record of a light.
#pragma once

#include <cstdint>

#include "platform/platform.h"

enum class LightType : int32_t {
  Directional = 0,
  Point = 1,
  ParallelPoint = 2,
  Spot = 3,
};

inline constexpr uint32_t kLightRecordTag = 0x13579246;

struct LightDesc {
  LightType type;
  float direction[3];
  float position[3];
  float diffuse[3];
  float specular[3];
  float ambient[3];
  float coneAngle;
  float linearAttenuation;  // linear comes before constant
  float constantAttenuation;
  float quadraticAttenuation;
  uint32_t userValue;       // stored and returned, never read
};

struct LightRecord {
  LightDesc desc;
  D3DLIGHT7 light;
  uint32_t index;
  uint32_t tag;
  uint8_t enabled;
  LightRecord* prev;
  LightRecord* next;
};

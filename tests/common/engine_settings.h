// How the engine puts each row of the cached-state table away from its
// initial value, through the device's interface. Tests that walk the rows
// take their settings from here, and a row without one fails them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "device/d3d_device.h"
#include "pipeline/cached_states.h"

namespace test {

struct EngineSetting {
  // Sets the engine's chosen value; true when the device took it.
  std::function<bool(CGFXD3DDevice&)> set;
  // For the rows of the one cached setter: its slot with any value, and the
  // value set chooses.
  std::function<bool(CGFXD3DDevice&, int32_t)> setTo;
  int32_t value = 0;
};

const std::map<CachedState, EngineSetting>& EngineSettings();

}  // namespace test

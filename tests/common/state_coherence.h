// What the device believes is in force against what its 3D device on the
// software platform holds: every cached state of the table, the bound
// texture and its filter states, the material, the lights and the
// transforms. Read without a platform call, so a check changes nothing.
#pragma once

#include <string>
#include <vector>

#include "device/d3d_device.h"

namespace test {

struct Disagreement {
  std::string what;     // the state, e.g. "D3DRENDERSTATE_FOGENABLE" or "light 3"
  std::string detail;   // what the device believes and what its 3D device holds
};

// Empty while the device agrees with its 3D device, or has none.
std::vector<Disagreement> StateDisagreements(const CGFXD3DDevice& device);

std::string Describe(const std::vector<Disagreement>& disagreements);

}  // namespace test

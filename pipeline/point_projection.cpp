// Projecting points to the screen through the 3D device's own transform.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 46: placeholder.
bool CGFXD3DDevice::ProjectPoints(const float* /*source*/, int32_t /*sourceStride*/, float* /*destination*/, int32_t /*destinationStride*/, int32_t /*count*/) {
  return false;
}

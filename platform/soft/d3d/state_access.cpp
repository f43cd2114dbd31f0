// Tests' view of a 3D device's state (control.h), beside the device itself.
#include "platform/soft/control.h"
#include "platform/soft/d3d/device3d.h"
#include "platform/soft/ddraw/surface.h"

namespace soft {

const DeviceState* DeviceStateOf(IDirect3DDevice7* device) {
  const Device3D* object = Device3D::From(device);
  return object != nullptr ? &object->state() : nullptr;
}

bool StageTextureIs(IDirect3DDevice7* device, DWORD stage, IDirectDrawSurface7* texture) {
  const DeviceState* state = DeviceStateOf(device);
  if (state == nullptr || stage >= kTextureStageCount) return false;
  return state->texture(stage) == (texture != nullptr ? Surface::From(texture) : nullptr);
}

}  // namespace soft

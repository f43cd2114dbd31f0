// The engine's matrices and their Direct3D transforms, the camera and what
// is derived from it, the viewport, and the vertex-blend matrices.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 37: placeholder.
bool CGFXD3DDevice::SetLocalMatrixEnabled(bool /*enable*/) {
  return false;
}

// Slot 38: placeholder.
bool CGFXD3DDevice::IsLocalMatrixEnabled() {
  return false;
}

// Slot 39: placeholder.
bool CGFXD3DDevice::ApplyWorldTransforms() {
  return false;
}

// Slot 40: placeholder.
bool CGFXD3DDevice::SetMatrix(const Matrix43* /*matrix*/, MatrixTarget /*target*/) {
  return false;
}

// Slot 41: placeholder.
bool CGFXD3DDevice::GetMatrix(Matrix43* /*out*/, MatrixTarget /*target*/) {
  return false;
}

// Slot 42: placeholder.
const float* CGFXD3DDevice::GetFrustumPlanes(int32_t /*unused*/) {
  return nullptr;
}

// Slot 43: placeholder.
bool CGFXD3DDevice::SetFrustumPlanesEnabled(int32_t /*enable*/) {
  return false;
}

// Slot 44: placeholder.
const Matrix43* CGFXD3DDevice::GetObjectToCameraMatrix() {
  return nullptr;
}

// Slot 45: placeholder.
bool CGFXD3DDevice::SetCamera(const float* /*position*/, float /*yaw*/, float /*pitch*/, float /*roll*/, float /*zoom*/) {
  return false;
}

// Slot 99: placeholder.
bool CGFXD3DDevice::SetViewport(const ViewportDesc* /*viewport*/) {
  return false;
}

// Slot 100: placeholder.
bool CGFXD3DDevice::GetViewport(ViewportDesc* /*out*/) {
  return false;
}

// Slot 151: placeholder.
bool CGFXD3DDevice::IsVertexBlendSupported() {
  return false;
}

// Slot 152: placeholder.
int32_t CGFXD3DDevice::GetMaxBlendMatrices() {
  return 0;
}

// Slot 153: placeholder.
bool CGFXD3DDevice::SetBlendMatrix(int32_t /*index*/, const Matrix43* /*matrix*/) {
  return false;
}

// Slot 154: placeholder.
bool CGFXD3DDevice::GetBlendMatrix(int32_t /*index*/, Matrix43* /*out*/) {
  return false;
}

// Slot 155: placeholder.
bool CGFXD3DDevice::SetBlendMatrixCount(int32_t /*count*/) {
  return false;
}

// Slot 156: placeholder.
int32_t CGFXD3DDevice::GetBlendMatrixCount() {
  return 0;
}

// Slot 165: placeholder.
const D3DMATRIX* CGFXD3DDevice::GetViewTransform() {
  return nullptr;
}

// Slot 166: placeholder.
const D3DMATRIX* CGFXD3DDevice::GetProjectionTransform() {
  return nullptr;
}

// Slot 167: placeholder.
const D3DMATRIX* CGFXD3DDevice::GetScreenTransform() {
  return nullptr;
}

// The engine's matrices and their Direct3D transforms, the camera and what
// is derived from it, the viewport, and the vertex-blend matrices. World
// transforms are sent lazily: once, when something needs them.
#include <cmath>
#include <cstring>
#include <iterator>

#include "device/d3d_device.h"
#include "device/window_rect.h"
#include "pipeline/cached_states.h"
#include "pipeline/matrix_math.h"

namespace {

constexpr float kPixelsPerZoomUnit = 0.00390625f;   // 1/256
constexpr int32_t kMaxBlendMatrices = 2;

bool SameBytes(const Matrix43& a, const Matrix43& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool CGFXD3DDevice::SetLocalMatrixEnabled(bool enable) {
  if (enable == transforms.m_localMatrixEnabled) return true;
  transforms.m_localMatrixEnabled = enable;
  transforms.m_worldSent = false;
  transforms.m_objectToCameraStale = true;
  return true;
}

bool CGFXD3DDevice::IsLocalMatrixEnabled() { return transforms.m_localMatrixEnabled; }

// With the local matrix on, the world matrix is the common parent: the main
// world is local . world and each blend matrix is blend . world. The blend
// matrices go on every call, WORLD2 before WORLD1.
bool CGFXD3DDevice::ApplyWorldTransforms() {
  if (display.m_d3dDevice == nullptr) return false;
  if (!transforms.m_worldSent) {
    transforms.m_sentWorldMatrix = transforms.m_localMatrixEnabled
                                       ? Multiply(transforms.m_localMatrix, transforms.m_worldMatrix)
                                       : transforms.m_worldMatrix;
    D3DMATRIX world = ToWorldTransform(transforms.m_sentWorldMatrix);
    transforms.m_worldSent = SUCCEEDED(display.m_d3dDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
  }
  const int32_t count = GetBlendMatrixCount();
  const auto sendBlend = [&](int index, D3DTRANSFORMSTATETYPE state) {
    const Matrix43& blend = transforms.m_blendMatrices[index];
    D3DMATRIX matrix = ToWorldTransform(transforms.m_localMatrixEnabled ? Multiply(blend, transforms.m_worldMatrix)
                                                                        : blend);
    display.m_d3dDevice->SetTransform(state, &matrix);
  };
  if (count == 2) sendBlend(1, D3DTRANSFORMSTATE_WORLD2);
  if (count == 1 || count == 2) sendBlend(0, D3DTRANSFORMSTATE_WORLD1);
  return transforms.m_worldSent;
}

// A view matrix goes to the device at once; a local or world matrix (null:
// the identity) is only stored, and only when its bytes differ.
bool CGFXD3DDevice::SetMatrix(const Matrix43* matrix, MatrixTarget target) {
  if (target == MatrixTarget::View) {
    if (matrix == nullptr) return true;
    transforms.m_viewTransform = ToViewTransform(*matrix);
    transforms.m_screenTransformStale = true;
    if (display.m_d3dDevice != nullptr)
      display.m_d3dDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &transforms.m_viewTransform);
    return true;
  }
  Matrix43& selected = target == MatrixTarget::Local ? transforms.m_localMatrix : transforms.m_worldMatrix;
  const Matrix43& wanted = matrix != nullptr ? *matrix : kIdentity43;
  if (SameBytes(selected, wanted)) return true;
  selected = wanted;
  transforms.m_worldSent = false;
  transforms.m_objectToCameraStale = true;
  return true;
}

// The view target answers the camera matrix, not the one SetMatrix sent.
bool CGFXD3DDevice::GetMatrix(Matrix43* out, MatrixTarget target) {
  if (out == nullptr) return true;
  switch (target) {
    case MatrixTarget::Local: *out = transforms.m_localMatrix; break;
    case MatrixTarget::View: *out = transforms.m_cameraMatrix; break;
    default: *out = transforms.m_worldMatrix; break;
  }
  return true;
}

const float* CGFXD3DDevice::GetFrustumPlanes(int32_t /*unused*/) { return &transforms.m_frustumPlanes[0][0]; }

bool CGFXD3DDevice::SetFrustumPlanesEnabled(int32_t enable) {
  transforms.m_frustumPlanesEnabled = enable != 0;
  return transforms.m_frustumPlanesEnabled;
}

const Matrix43* CGFXD3DDevice::GetObjectToCameraMatrix() {
  if (transforms.m_objectToCameraStale) {
    ApplyWorldTransforms();
    transforms.m_objectToCameraMatrix = Multiply(transforms.m_sentWorldMatrix, transforms.m_cameraScaledMatrix);
    transforms.m_objectToCameraStale = false;
  }
  return &transforms.m_objectToCameraMatrix;
}

// The camera looks along the engine's x axis from position; the projection
// goes to the device before the view.
bool CGFXD3DDevice::SetCamera(const float* position, float yaw, float pitch, float roll, float zoom) {
  if (position == nullptr) return true;
  // The flag stays set until the normals are made: a first camera of the
  // initial zoom, or a zoom change while the planes are off, still needs them.
  if (!(zoom == transforms.m_zoom)) transforms.m_frustumAnglesStale = true;
  transforms.m_nearPlane = 1.0f;
  transforms.m_viewport.nearPlane = 1.0f;
  const float farPlane = transforms.m_viewport.farPlane;
  transforms.m_zoom = zoom;
  const float scale = static_cast<float>(WidthOf(display.m_renderRect)) * kPixelsPerZoomUnit * zoom;

  transforms.m_cameraMatrix = Multiply(Multiply(Multiply(Translation(-position[0], -position[1], -position[2]),
                                                         RotationZ(WrapAngle(-yaw))),
                                                RotationY(WrapAngle(-pitch))),
                                       RotationX(WrapAngle(-roll)));
  if (transforms.m_frustumPlanesEnabled) ComputeFrustumPlanes(position);

  const float nearPlane = transforms.m_nearPlane;
  D3DMATRIX projection{};
  projection._11 = 2.0f * zoom;
  projection._22 = transforms.m_viewport.height != 0
                       ? 2.0f * zoom * (static_cast<float>(transforms.m_viewport.width) /
                                        static_cast<float>(transforms.m_viewport.height))
                       : 0.0f;
  projection._33 = farPlane / (farPlane - nearPlane);
  projection._34 = 1.0f;
  projection._43 = (-farPlane * nearPlane) / (farPlane - nearPlane);
  transforms.m_projectionTransform = projection;
  transforms.m_viewTransform = ToViewTransform(transforms.m_cameraMatrix);
  transforms.m_screenTransformStale = true;
  if (display.m_d3dDevice != nullptr) {
    display.m_d3dDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &transforms.m_projectionTransform);
    display.m_d3dDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &transforms.m_viewTransform);
  }
  transforms.m_cameraScaledMatrix = Multiply(transforms.m_cameraMatrix, ScreenScale(scale));
  transforms.m_objectToCameraStale = true;
  return true;
}

// Four side planes through the camera position; their camera-space normals
// are recomputed only when the zoom changed.
void CGFXD3DDevice::ComputeFrustumPlanes(const float* position) {
  if (transforms.m_frustumAnglesStale) {
    transforms.m_frustumAnglesStale = false;
    const int64_t width = int64_t{display.m_renderRect.right} - display.m_renderRect.left;
    const int64_t height = int64_t{display.m_renderRect.bottom} - display.m_renderRect.top;
    const float distance = 2.0f * (static_cast<float>(width / 2) * transforms.m_zoom);
    const float a = static_cast<float>(std::atan2(0.5 * static_cast<double>(width), distance));
    const float b = static_cast<float>(std::atan2(0.5 * static_cast<double>(height), distance));
    const float normals[4][4] = {
        {std::sin(a), -std::cos(a), 0, 0},
        {std::sin(a), std::cos(a), 0, 0},
        {std::sin(b), 0, std::cos(b), 0},
        {std::sin(b), 0, -std::cos(b), 0},
    };
    std::memcpy(transforms.m_frustumNormals, normals, sizeof normals);
  }
  const float* m = transforms.m_cameraMatrix.m;
  for (int plane = 0; plane < 4; ++plane) {
    const float* n = transforms.m_frustumNormals[plane];
    const float nx = m[0] * n[0] + m[1] * n[1] + m[2] * n[2];
    const float ny = m[3] * n[0] + m[4] * n[1] + m[5] * n[2];
    const float nz = m[6] * n[0] + m[7] * n[1] + m[8] * n[2];
    float* out = transforms.m_frustumPlanes[plane];
    out[0] = nx;
    out[1] = ny;
    out[2] = nz;
    out[3] = nx * position[0] + ny * position[1] + nz * position[2];
  }
}

// The viewport is clamped to the render rectangle, with unsigned
// comparisons as the engine's values are unsigned.
bool CGFXD3DDevice::SetViewport(const ViewportDesc* viewport) {
  if (viewport == nullptr || display.m_d3dDevice == nullptr) return false;
  ViewportDesc clamped = *viewport;
  const uint32_t width = WidthOf(display.m_renderRect);
  const uint32_t height = HeightOf(display.m_renderRect);
  if (clamped.y > height - 2) clamped.y = height - 2;
  if (clamped.x > width - 2) clamped.x = width - 2;
  if (clamped.y + clamped.height > height) clamped.height = height - clamped.y;
  if (clamped.x + clamped.width > width) clamped.width = width - clamped.x;
  D3DVIEWPORT7 platformViewport{clamped.x, clamped.y, clamped.width, clamped.height, clamped.minZ, clamped.maxZ};
  const bool accepted = SUCCEEDED(display.m_d3dDevice->SetViewport(&platformViewport));
  if (accepted) transforms.m_viewport = clamped;
  transforms.m_screenTransformStale = true;
  return accepted;
}

bool CGFXD3DDevice::GetViewport(ViewportDesc* out) {
  if (out != nullptr) *out = transforms.m_viewport;
  return true;
}

bool CGFXD3DDevice::IsVertexBlendSupported() { return true; }

int32_t CGFXD3DDevice::GetMaxBlendMatrices() { return kMaxBlendMatrices; }

// Indices other than 0 and 1 would write outside the two matrices: they
// answer false and change nothing.
bool CGFXD3DDevice::SetBlendMatrix(int32_t index, const Matrix43* matrix) {
  const bool supported = IsVertexBlendSupported();
  if (!supported || matrix == nullptr || index < 0 || index >= kMaxBlendMatrices) return false;
  transforms.m_blendMatrices[index] = *matrix;
  return supported;
}

bool CGFXD3DDevice::GetBlendMatrix(int32_t index, Matrix43* out) {
  const bool supported = IsVertexBlendSupported();
  if (!supported || out == nullptr || index < 0 || index >= kMaxBlendMatrices) return false;
  *out = transforms.m_blendMatrices[index];
  return supported;
}

// The count is kept even when the device refuses the state.
bool CGFXD3DDevice::SetBlendMatrixCount(int32_t count) {
  if (!IsVertexBlendSupported() || count < 0 || count > GetMaxBlendMatrices()) return false;
  transforms.m_blendMatrixCount = count;
  return SUCCEEDED(SendCachedState(CachedState::VertexBlend));
}

int32_t CGFXD3DDevice::GetBlendMatrixCount() { return transforms.m_blendMatrixCount; }

const D3DMATRIX* CGFXD3DDevice::GetViewTransform() { return &transforms.m_viewTransform; }

const D3DMATRIX* CGFXD3DDevice::GetProjectionTransform() { return &transforms.m_projectionTransform; }

// View . projection . viewport: a point times it gives homogeneous screen
// coordinates in pixels.
const D3DMATRIX* CGFXD3DDevice::GetScreenTransform() {
  if (transforms.m_screenTransformStale) {
    const D3DMATRIX viewProjection = Multiply(*GetViewTransform(), *GetProjectionTransform());
    const ViewportDesc& v = transforms.m_viewport;
    const float halfWidth = static_cast<float>(v.width) / 2.0f;
    const float halfHeight = static_cast<float>(v.height) / 2.0f;
    D3DMATRIX viewportMatrix{};
    viewportMatrix._11 = halfWidth;
    viewportMatrix._22 = -halfHeight;
    viewportMatrix._33 = v.maxZ - v.minZ;
    viewportMatrix._41 = static_cast<float>(v.x) + halfWidth;
    viewportMatrix._42 = static_cast<float>(v.y) + halfHeight;
    viewportMatrix._43 = v.minZ;
    viewportMatrix._44 = 1.0f;
    transforms.m_screenTransform = Multiply(viewProjection, viewportMatrix);
    transforms.m_screenTransformStale = false;
  }
  return &transforms.m_screenTransform;
}

// Projecting points to the screen through the 3D device's own vertex
// processing, so the result follows exactly the transforms drawing uses.
// Two system-memory vertex buffers carry the points in and out; they only
// grow.
#include <cstring>

#include "device/com_release.h"
#include "device/d3d_device.h"

namespace {

constexpr DWORD kProjectionBufferCaps = D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_DONOTCLIP;
constexpr size_t kPointBytes = 3 * sizeof(float);
constexpr size_t kRecordBytes = 4 * sizeof(float);

D3DVERTEXBUFFERDESC ProjectionBufferDesc(DWORD vertexFormat, uint32_t count) {
  D3DVERTEXBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwCaps = kProjectionBufferCaps;
  desc.dwFVF = vertexFormat;
  desc.dwNumVertices = count;
  return desc;
}

}  // namespace

// A count of 0 or less projects nothing. The capacity is recorded only once
// both buffers exist, so a failed creation is tried again by the next call
// instead of leaving a capacity without buffers.
bool CGFXD3DDevice::ProjectPoints(const float* source, int32_t sourceStride, float* destination,
                                  int32_t destinationStride, int32_t count) {
  if (display.m_d3dDevice == nullptr || display.m_direct3D == nullptr) return false;
  StepSequence steps;
  if (renderStates.m_lightingEnabled) {
    steps.Run([&] { return display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE); });
    renderStates.m_lightingEnabled = false;
  }
  if (count <= 0 || source == nullptr || destination == nullptr) {
    ApplyWorldTransforms();
    return false;
  }
  const uint32_t points = static_cast<uint32_t>(count);
  if (projection.m_projectCapacity < points) {
    ReleaseField(projection.m_projectSourceBuffer);
    ReleaseField(projection.m_projectResultBuffer);
    projection.m_projectCapacity = 0;
    D3DVERTEXBUFFERDESC sourceDesc = ProjectionBufferDesc(D3DFVF_XYZ, points);
    D3DVERTEXBUFFERDESC resultDesc = ProjectionBufferDesc(D3DFVF_XYZRHW, points);
    steps.Run([&] { return display.m_direct3D->CreateVertexBuffer(&sourceDesc, &projection.m_projectSourceBuffer, 0); });
    steps.Run([&] { return display.m_direct3D->CreateVertexBuffer(&resultDesc, &projection.m_projectResultBuffer, 0); });
    if (steps.ok()) projection.m_projectCapacity = points;
  }

  void* input = nullptr;
  steps.Run([&] {
    return projection.m_projectSourceBuffer->Lock(DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &input, nullptr);
  });
  if (steps.ok()) {
    const auto* from = reinterpret_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(input);
    for (uint32_t i = 0; i < points; ++i) std::memcpy(to + i * kPointBytes, from + size_t{i} * sourceStride, kPointBytes);
    steps.Run([&] { return projection.m_projectSourceBuffer->Unlock(); });
  }

  ApplyWorldTransforms();

  steps.Run([&] {
    return projection.m_projectResultBuffer->ProcessVertices(D3DVOP_TRANSFORM, 0, points,
                                                             projection.m_projectSourceBuffer, 0,
                                                             display.m_d3dDevice, D3DPV_DONOTCOPYDATA);
  });
  void* output = nullptr;
  steps.Run([&] { return projection.m_projectResultBuffer->Lock(DDLOCK_READONLY | DDLOCK_NOOVERWRITE, &output, nullptr); });
  if (steps.ok()) {
    const auto* from = static_cast<const uint8_t*>(output);
    auto* to = reinterpret_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < points; ++i)
      std::memcpy(to + size_t{i} * destinationStride, from + i * kRecordBytes, kRecordBytes);
    projection.m_projectResultBuffer->Unlock();
  }
  return false;
}

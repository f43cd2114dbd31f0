// Drawing indexed primitives from memory and from vertex buffers, with the
// lighting switch they share, and the test quad. Vertices and indices go to
// Direct3D by address; nothing is copied.
#include <algorithm>
#include <iterator>

#include "device/d3d_device.h"
#include "pipeline/draw_types.h"
#include "resources/vertex_formats.h"
#include "support/engine_table.h"

namespace {

struct PrimitiveRow {
  PrimitiveType engine;
  D3DPRIMITIVETYPE d3d;
};

constexpr PrimitiveRow kPrimitiveTypes[] = {
    {PrimitiveType::TriangleList, D3DPT_TRIANGLELIST}, {PrimitiveType::TriangleStrip, D3DPT_TRIANGLESTRIP},
    {PrimitiveType::TriangleFan, D3DPT_TRIANGLEFAN},   {PrimitiveType::PointList, D3DPT_POINTLIST},
    {PrimitiveType::LineList, D3DPT_LINELIST},         {PrimitiveType::LineStrip, D3DPT_LINESTRIP},
};
static_assert(std::size(kPrimitiveTypes) == 6 && InEngineOrder(kPrimitiveTypes));

// Null for a type outside the table.
const PrimitiveRow* PrimitiveRowOf(int32_t type) { return RowOf(kPrimitiveTypes, type); }

// The largest index: this runs on every draw, so the loop is left in a form
// the compiler's loop vectoriser takes, and asked to take it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-loop-vectorize", "vect-cost-model=dynamic")))
#endif
uint16_t LargestIndex(const uint16_t* indices, uint32_t indexCount) {
  uint16_t largest = 0;
  for (uint32_t i = 0; i < indexCount; ++i) largest = std::max(largest, indices[i]);
  return largest;
}

// Every index must name one of the vertices given, or Direct3D would read
// past them.
bool IndicesWithin(const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount) {
  return indexCount == 0 || LargestIndex(indices, indexCount) < vertexCount;
}

struct TestQuadVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};
static_assert(sizeof(TestQuadVertex) == 32);

constexpr DWORD kTestQuadFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr TestQuadVertex kTestQuad[] = {
    {0.0f, 0.0f, 0.1f, 0.1f, 0x00FFFFFF, 0, 0.0f, 0.0f},
    {20.0f, 0.0f, 0.1f, 0.1f, 0x00FF0000, 0, 0.0f, 0.0f},
    {0.0f, 20.0f, 0.1f, 0.1f, 0x0000FF00, 0, 0.0f, 0.0f},
    {20.0f, 20.0f, 0.1f, 0.1f, 0x000000FF, 0, 0.0f, 0.0f},
};
constexpr WORD kTestQuadIndices[] = {0, 1, 2, 2, 1, 3};

}  // namespace

HRESULT CGFXD3DDevice::SwitchLighting(bool normals) {
  if (normals == renderStates.m_lightingEnabled) return D3D_OK;
  const HRESULT result = display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, normals ? TRUE : FALSE);
  renderStates.m_lightingEnabled = normals;
  return result;
}

// A negative start counts as 0 and a negative count as the whole buffer.
// A range past the buffer, or an index past the range, is refused before
// anything reaches the device.
bool CGFXD3DDevice::DrawIndexedVertexBuffer(int32_t primitiveType, VertexBufferRecord* buffer,
                                            const uint16_t* indices, uint32_t indexCount, int32_t startVertex,
                                            int32_t vertexCount, uint32_t /*unused*/) {
  const PrimitiveRow* type = PrimitiveRowOf(primitiveType);
  if (type == nullptr || buffer == nullptr || buffer->buffer == nullptr || indices == nullptr ||
      display.m_d3dDevice == nullptr)
    return false;
  const uint32_t start = startVertex < 0 ? 0 : static_cast<uint32_t>(startVertex);
  const uint32_t count = vertexCount < 0 ? buffer->desc.vertexCount : static_cast<uint32_t>(vertexCount);
  if (uint64_t{start} + count > buffer->desc.vertexCount || !IndicesWithin(indices, indexCount, count)) return false;

  const bool normals = HasNormals(buffer->desc.vertexFormat);
  SwitchLighting(normals);
  if (normals) display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
  if (!transforms.m_worldSent) ApplyWorldTransforms();
  return SUCCEEDED(display.m_d3dDevice->DrawIndexedPrimitiveVB(type->d3d, buffer->buffer, start, count,
                                                               const_cast<uint16_t*>(indices), indexCount, 0));
}

// Here a lighting switch the device refuses skips the draw.
bool CGFXD3DDevice::DrawIndexedVertices(int32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                                        uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                        uint32_t /*unused*/) {
  const PrimitiveRow* type = PrimitiveRowOf(primitiveType);
  if (type == nullptr || vertices == nullptr || indices == nullptr || display.m_d3dDevice == nullptr) return false;
  if (!IndicesWithin(indices, indexCount, vertexCount)) return false;
  const DWORD code = MapVertexFormat(vertexFormat);
  const bool normals = HasNormals(vertexFormat);
  const bool lightingSet = SUCCEEDED(SwitchLighting(normals));
  if (normals) display.m_d3dDevice->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
  if (!transforms.m_worldSent) ApplyWorldTransforms();
  if (!lightingSet) return false;
  return SUCCEEDED(display.m_d3dDevice->DrawIndexedPrimitive(type->d3d, code, const_cast<void*>(vertices), vertexCount,
                                                             const_cast<uint16_t*>(indices), indexCount, 0));
}

// A 20 x 20 quad in the top-left corner, in a scene of its own; nothing of
// it is reported.
void CGFXD3DDevice::DrawTestQuad() {
  if (display.m_d3dDevice == nullptr) return;
  display.m_d3dDevice->BeginScene();
  display.m_d3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kTestQuadFormat,
                                            const_cast<TestQuadVertex*>(kTestQuad), std::size(kTestQuad),
                                            const_cast<WORD*>(kTestQuadIndices), std::size(kTestQuadIndices), 0);
  display.m_d3dDevice->EndScene();
}

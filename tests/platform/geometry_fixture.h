// A 3D device fixture for vertex buffers, transforms and draws: buffers
// made here are released by TearDown with everything else, so the
// platform fixture's check that nothing is left alive covers them; draw
// records start empty.
#pragma once

#include <cstring>
#include <vector>

#include "platform/soft/d3d/vertex_buffer.h"
#include "tests/platform/device3d_fixture.h"

class GeometryFixture : public Device3DFixture {
 protected:
  void SetUp() override {
    Device3DFixture::SetUp();
    soft::ClearDrawRecords();
  }

  void TearDown() override {
    soft::ClearDrawRecords();
    Device3DFixture::TearDown();
  }

  static D3DVERTEXBUFFERDESC Describe(DWORD fvf, DWORD vertices, DWORD caps = D3DVBCAPS_SYSTEMMEMORY) {
    D3DVERTEXBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwCaps = caps;
    desc.dwFVF = fvf;
    desc.dwNumVertices = vertices;
    return desc;
  }

  // A buffer released by TearDown; null when CreateVertexBuffer refused it.
  IDirect3DVertexBuffer7* MakeBuffer(DWORD fvf, DWORD vertices, DWORD caps = D3DVBCAPS_SYSTEMMEMORY) {
    D3DVERTEXBUFFERDESC desc = Describe(fvf, vertices, caps);
    IDirect3DVertexBuffer7* buffer = nullptr;
    EXPECT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
    if (buffer != nullptr) made_.push_back(buffer);
    return buffer;
  }

  // Writes `size` bytes at the start of a buffer through a lock.
  static ::testing::AssertionResult Fill(IDirect3DVertexBuffer7* buffer, const void* bytes, std::size_t size) {
    void* data = nullptr;
    DWORD lockedSize = 0;
    if (HRESULT result = buffer->Lock(DDLOCK_WAIT, &data, &lockedSize); result != D3D_OK)
      return ::testing::AssertionFailure() << "Lock answered " << std::hex << result;
    if (size > lockedSize) return ::testing::AssertionFailure() << size << " bytes for a buffer of " << lockedSize;
    std::memcpy(data, bytes, size);
    if (HRESULT result = buffer->Unlock(); result != D3D_OK)
      return ::testing::AssertionFailure() << "Unlock answered " << std::hex << result;
    return ::testing::AssertionSuccess();
  }

  // Every byte of a buffer's vertices as they are now, read past its locks.
  static std::vector<BYTE> Contents(IDirect3DVertexBuffer7* buffer) {
    const soft::VertexBuffer* behind = soft::VertexBuffer::From(buffer);
    return {behind->vertices(), behind->vertices() + std::size_t{behind->vertexCount()} * behind->vertexSize()};
  }
};

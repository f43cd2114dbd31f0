#include <cstring>

#include "tests/platform/device3d_fixture.h"

namespace {

using VertexBufferTest = Device3DFixture;

D3DVERTEXBUFFERDESC Describe(DWORD fvf, DWORD vertices, DWORD caps = D3DVBCAPS_SYSTEMMEMORY) {
  D3DVERTEXBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwCaps = caps;
  desc.dwFVF = fvf;
  desc.dwNumVertices = vertices;
  return desc;
}

// The size of a vertex shows in the bytes a lock hands out.
TEST_F(VertexBufferTest, LockHandsOutVertexCountTimesVertexSize) {
  struct Case {
    DWORD fvf;
    DWORD vertexSize;
  };
  const Case cases[] = {
      {D3DFVF_XYZ, 12},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, 28},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX4, 56},
      {D3DFVF_XYZB2 | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1), 20 + 4 + 16},
      {D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fvf);
    D3DVERTEXBUFFERDESC desc = Describe(c.fvf, 100);
    IDirect3DVertexBuffer7* buffer = nullptr;
    ASSERT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 100 * c.vertexSize);
    std::memset(data, 0xAB, size);  // the whole range is the program's to write
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Release(), 0u);
  }
}

TEST_F(VertexBufferTest, CreationChecksItsDescription) {
  IDirect3DVertexBuffer7* buffer = nullptr;
  D3DVERTEXBUFFERDESC noPosition = Describe(D3DFVF_NORMAL | D3DFVF_TEX1, 10);
  EXPECT_EQ(direct3d_->CreateVertexBuffer(&noPosition, &buffer, 0), D3DERR_INVALIDVERTEXFORMAT);
  D3DVERTEXBUFFERDESC unsized = Describe(D3DFVF_XYZ, 10);
  unsized.dwSize = 0;
  EXPECT_EQ(direct3d_->CreateVertexBuffer(&unsized, &buffer, 0), DDERR_INVALIDPARAMS);
  D3DVERTEXBUFFERDESC tooMany = Describe(D3DFVF_XYZ, D3DMAXNUMVERTICES + 1);
  EXPECT_EQ(direct3d_->CreateVertexBuffer(&tooMany, &buffer, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(direct3d_->CreateVertexBuffer(nullptr, &buffer, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(soft::LiveObjectCount("IDirect3DVertexBuffer7"), 0);
}

// Locks pair with unlocks; an optimized buffer can no longer be locked; the
// buffer keeps DirectDraw alive until it is released.
TEST_F(VertexBufferTest, VertexMemoryThatCannotBeMadeAnswersOutOfMemory) {
  D3DVERTEXBUFFERDESC desc = Describe(D3DFVF_XYZ | D3DFVF_DIFFUSE, 300);
  soft::FailResourceMemory(1);
  auto* buffer = reinterpret_cast<IDirect3DVertexBuffer7*>(&desc);
  EXPECT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), DDERR_OUTOFMEMORY);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(soft::LiveObjectCount("IDirect3DVertexBuffer7"), 0);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3D7#1.CreateVertexBuffer(caps=D3DVBCAPS_SYSTEMMEMORY, fvf=D3DFVF_XYZ|D3DFVF_DIFFUSE, "
            "vertices=300, flags=0x0) -> DDERR_OUTOFMEMORY");
  ASSERT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
  EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(VertexBufferTest, LockUnlockOptimizeAndLifetime) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  D3DVERTEXBUFFERDESC desc = Describe(D3DFVF_XYZ | D3DFVF_DIFFUSE, 4, D3DVBCAPS_WRITEONLY);
  IDirect3DVertexBuffer7* buffer = nullptr;
  soft::ClearTrace();
  ASSERT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3D7#1.CreateVertexBuffer(caps=D3DVBCAPS_WRITEONLY, fvf=D3DFVF_XYZ|D3DFVF_DIFFUSE, vertices=4, "
            "flags=0x0, buffer=IDirect3DVertexBuffer7#1) -> D3D_OK");

  void* data = nullptr;
  EXPECT_EQ(buffer->Unlock(), D3DERR_VERTEXBUFFERUNLOCKFAILED);
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &data, nullptr), D3D_OK);
  void* again = nullptr;
  EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &again, nullptr), D3DERR_VERTEXBUFFERLOCKED);
  static_cast<float*>(data)[0] = 5.0f;
  EXPECT_EQ(buffer->Optimize(device, 0), D3DERR_VERTEXBUFFERLOCKED);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT | DDLOCK_READONLY, &again, nullptr), D3D_OK);
  EXPECT_EQ(again, data);
  EXPECT_EQ(static_cast<float*>(again)[0], 5.0f);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);

  D3DVERTEXBUFFERDESC read{};
  read.dwSize = sizeof read;
  ASSERT_EQ(buffer->GetVertexBufferDesc(&read), D3D_OK);
  EXPECT_EQ(std::memcmp(&read, &desc, sizeof read), 0);

  EXPECT_EQ(buffer->Optimize(nullptr, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(buffer->Optimize(device, 0), D3D_OK);
  EXPECT_EQ(buffer->Optimize(device, 0), D3DERR_VERTEXBUFFEROPTIMIZED);
  EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3DERR_VERTEXBUFFEROPTIMIZED);
  ASSERT_EQ(buffer->GetVertexBufferDesc(&read), D3D_OK);
  EXPECT_EQ(read.dwCaps, DWORD{D3DVBCAPS_WRITEONLY | D3DVBCAPS_OPTIMIZED});

  // Everything else goes; the buffer alone keeps DirectDraw.
  for (IUnknown* object : made_) object->Release();
  made_.clear();
  direct3d_->Release();
  directDraw_->Release();
  direct3d_ = nullptr;
  directDraw_ = nullptr;
  EXPECT_EQ(soft::LiveObjectCount("IDirectDraw7"), 1);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
}

}  // namespace

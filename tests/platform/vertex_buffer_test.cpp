// Vertex buffers: creation, locks and what their flags do, optimization,
// and the buffer's hold on DirectDraw.
#include <algorithm>
#include <cstring>

#include "tests/platform/geometry_fixture.h"

namespace {

using VertexBufferTest = GeometryFixture;

// Three descriptions are refused: one with no size, one with a single vertex too many, and a null
// one. None of them may set the output pointer or leave a live buffer behind.
TEST_F(VertexBufferTest, CreationChecksItsDescription) {
  IDirect3DVertexBuffer7* buffer = nullptr;
  D3DVERTEXBUFFERDESC unsized = Describe(D3DFVF_XYZ, 10);
  unsized.dwSize = 0;
  EXPECT_EQ(direct3d_->CreateVertexBuffer(&unsized, &buffer, 0), DDERR_INVALIDPARAMS);
  D3DVERTEXBUFFERDESC tooMany = Describe(D3DFVF_XYZ, D3DMAXNUMVERTICES + 1);
  EXPECT_EQ(direct3d_->CreateVertexBuffer(&tooMany, &buffer, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(direct3d_->CreateVertexBuffer(nullptr, &buffer, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(soft::LiveObjectCount(soft::VertexBuffer::kKind), 0);
}

TEST_F(VertexBufferTest, VertexMemoryThatCannotBeMadeAnswersOutOfMemory) {
  D3DVERTEXBUFFERDESC desc = Describe(D3DFVF_XYZ | D3DFVF_DIFFUSE, 300);
  // Arranges for one allocation of resource memory to fail. The same description succeeds further
  // down, which shows that the fault is used up and that the failed attempt did no lasting harm.
  soft::FailResourceMemory(1);
  // A deliberately wrong, non-null pointer that is never followed. It lets the test see that a
  // failed creation sets the output to null instead of leaving it alone.
  auto* buffer = reinterpret_cast<IDirect3DVertexBuffer7*>(&desc);
  EXPECT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), DDERR_OUTOFMEMORY);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(soft::LiveObjectCount(soft::VertexBuffer::kKind), 0);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3D7#1.CreateVertexBuffer(caps=D3DVBCAPS_SYSTEMMEMORY, fvf=D3DFVF_XYZ|D3DFVF_DIFFUSE, "
            "vertices=300, flags=0x0) -> DDERR_OUTOFMEMORY");
  ASSERT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
  EXPECT_EQ(buffer->Release(), 0u);
}

// What a lock hands out and what stays after it, by the buffer's caps and
// the lock's flags. Each buffer starts with every byte kOld; the lock's
// holder then writes kNew over all of it.
TEST_F(VertexBufferTest, LockFlagsByCaps) {
  constexpr BYTE kOld = 0x11;
  constexpr BYTE kNew = 0x22;
  constexpr DWORD kSystem = D3DVBCAPS_SYSTEMMEMORY;
  constexpr DWORD kDriver = D3DVBCAPS_WRITEONLY;  // the driver places it
  struct Case {
    const char* name;
    DWORD caps;
    DWORD flags;
    HRESULT result;
    BYTE handedOut;  // every byte the lock hands out
    BYTE afterward;  // every byte after the writes and the unlock
  };
  const Case cases[] = {
      {"plain lock", kSystem, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, D3D_OK, kOld, kNew},
      {"write-only, no overwrite", kDriver, DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOSYSLOCK | DDLOCK_NOOVERWRITE,
       D3D_OK, kOld, kNew},
      {"write-only buffer in system memory", kSystem | D3DVBCAPS_WRITEONLY, DDLOCK_WRITEONLY, D3D_OK, kOld, kNew},
      {"without waiting", kSystem, DDLOCK_DONOTWAIT, D3D_OK, kOld, kNew},
      {"discard in driver memory keeps the vertices", kDriver, DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, D3D_OK,
       kOld, kNew},
      {"upload into driver memory", kDriver, DDLOCK_NOOVERWRITE | DDLOCK_DISCARDCONTENTS, D3D_OK, kOld, kNew},
      {"discard in system memory keeps the vertices", kSystem, DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, D3D_OK,
       kOld, kNew},
      {"read-only drops what is written", kSystem, DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_NOSYSLOCK, D3D_OK, kOld,
       kOld},
      {"read-only in driver memory", kDriver, DDLOCK_READONLY | DDLOCK_NOOVERWRITE, D3D_OK, kOld, kOld},
      {"read-only and write-only", kSystem, DDLOCK_READONLY | DDLOCK_WRITEONLY, DDERR_INVALIDPARAMS, 0, kOld},
      {"read-only and discard", kDriver, DDLOCK_READONLY | DDLOCK_DISCARDCONTENTS, DDERR_INVALIDPARAMS, 0, kOld},
      {"an event", kSystem, DDLOCK_EVENT, DDERR_INVALIDPARAMS, 0, kOld},
      {"a bit of no lock flag", kSystem, 0x100, DDERR_INVALIDPARAMS, 0, kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DVertexBuffer7* buffer = MakeBuffer(D3DFVF_XYZ, 4, c.caps);
    ASSERT_NE(buffer, nullptr);
    const std::vector<BYTE> old(48, kOld);
    ASSERT_TRUE(Fill(buffer, old.data(), old.size()));

    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(c.flags, &data, &size), c.result);
    if (c.result == D3D_OK) {
      EXPECT_EQ(soft::VertexBuffer::From(buffer)->lockFlags(), c.flags);
      auto* bytes = static_cast<BYTE*>(data);
      EXPECT_TRUE(std::all_of(bytes, bytes + size, [&](BYTE b) { return b == c.handedOut; }));
      std::memset(bytes, kNew, size);
      ASSERT_EQ(buffer->Unlock(), D3D_OK);
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_FALSE(soft::VertexBuffer::From(buffer)->locked());
    }
    EXPECT_EQ(Contents(buffer), std::vector<BYTE>(48, c.afterward));
  }
}

// Takes one buffer through unlocking without a lock, a lock with nowhere to put the pointer, a
// second lock while the first is held, and two proper pairs. The trace at the end must show every
// one of these calls, failed or not.
TEST_F(VertexBufferTest, LocksPairWithUnlocks) {
  IDirect3DVertexBuffer7* buffer = MakeBuffer(D3DFVF_XYZ | D3DFVF_DIFFUSE, 4);
  ASSERT_NE(buffer, nullptr);
  soft::ClearTrace();
  void* data = nullptr;
  EXPECT_EQ(buffer->Unlock(), D3DERR_VERTEXBUFFERUNLOCKFAILED);
  EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, nullptr, nullptr), DDERR_INVALIDPARAMS);
  // The size pointer may be null; the trace still reports the size, four vertices of 12 + 4 bytes,
  // which is 64.
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &data, nullptr), D3D_OK);
  void* again = nullptr;
  // The refused lock must neither write its output pointer nor end the first lock, which the write
  // and the unlock below go on to use.
  EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &again, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(again, nullptr);
  static_cast<float*>(data)[0] = 5.0f;  // the first lock still holds
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT | DDLOCK_READONLY, &again, nullptr), D3D_OK);
  // The second lock gives the same address and finds the value written under the first, so the
  // contents outlive the unlock.
  EXPECT_EQ(again, data);
  EXPECT_EQ(static_cast<float*>(again)[0], 5.0f);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  // Flags are named in the trace's own order, not the order of the source: DDLOCK_WAIT |
  // DDLOCK_WRITEONLY comes out with DDLOCK_WRITEONLY first. Lines of refused locks carry no size.
  const std::vector<std::string> expected = {
      "IDirect3DVertexBuffer7#1.Unlock() -> D3DERR_VERTEXBUFFERUNLOCKFAILED",
      "IDirect3DVertexBuffer7#1.Lock(flags=DDLOCK_WAIT) -> DDERR_INVALIDPARAMS",
      "IDirect3DVertexBuffer7#1.Lock(flags=DDLOCK_WRITEONLY|DDLOCK_WAIT, size=64) -> D3D_OK",
      "IDirect3DVertexBuffer7#1.Lock(flags=DDLOCK_WAIT) -> DDERR_SURFACEBUSY",
      "IDirect3DVertexBuffer7#1.Unlock() -> D3D_OK",
      "IDirect3DVertexBuffer7#1.Lock(flags=DDLOCK_READONLY|DDLOCK_WAIT, size=64) -> D3D_OK",
      "IDirect3DVertexBuffer7#1.Unlock() -> D3D_OK",
  };
  EXPECT_EQ(soft::TraceLines(), expected);
}

// An optimized buffer can no longer be locked; the buffer keeps DirectDraw
// alive until it is released.
TEST_F(VertexBufferTest, OptimizeDescriptionAndLifetime) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  D3DVERTEXBUFFERDESC desc = Describe(D3DFVF_XYZ | D3DFVF_DIFFUSE, 4, D3DVBCAPS_WRITEONLY);
  IDirect3DVertexBuffer7* buffer = nullptr;
  soft::ClearTrace();
  // The test holds this reference itself and gives it up last, which the lifetime check at the end
  // depends on.
  ASSERT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3D7#1.CreateVertexBuffer(caps=D3DVBCAPS_WRITEONLY, fvf=D3DFVF_XYZ|D3DFVF_DIFFUSE, vertices=4, "
            "flags=0x0, buffer=IDirect3DVertexBuffer7#1) -> D3D_OK");

  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
  // Optimizing is refused while a lock is held, and the refusal leaves the lock in place, so the
  // unlock below still succeeds.
  EXPECT_EQ(buffer->Optimize(device, 0), D3DERR_VERTEXBUFFERLOCKED);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);

  D3DVERTEXBUFFERDESC read{};
  // The caller must fill in dwSize before asking; the description left at zero below is refused.
  read.dwSize = sizeof read;
  ASSERT_EQ(buffer->GetVertexBufferDesc(&read), D3D_OK);
  // Must be compared before the buffer is optimized, since that adds a bit to the caps.
  EXPECT_EQ(std::memcmp(&read, &desc, sizeof read), 0);
  D3DVERTEXBUFFERDESC unsized{};
  EXPECT_EQ(buffer->GetVertexBufferDesc(&unsized), DDERR_INVALIDPARAMS);

  // The missing device is tried while the buffer is not yet optimized, so the refusal cannot be
  // blamed on its state.
  EXPECT_EQ(buffer->Optimize(nullptr, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(buffer->Optimize(device, 0), D3D_OK);
  EXPECT_EQ(buffer->Optimize(device, 0), D3DERR_VERTEXBUFFEROPTIMIZED);
  EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3DERR_VERTEXBUFFEROPTIMIZED);
  // An optimized buffer refuses locks but still describes itself, now with D3DVBCAPS_OPTIMIZED
  // added to the caps it was made with.
  ASSERT_EQ(buffer->GetVertexBufferDesc(&read), D3D_OK);
  EXPECT_EQ(read.dwCaps, DWORD{D3DVBCAPS_WRITEONLY | D3DVBCAPS_OPTIMIZED});

  // Everything else goes; the buffer alone keeps DirectDraw.
  for (IUnknown* object : made_) object->Release();
  // The objects are already released, so the list is emptied and the two interface pointers below
  // are set to null to keep them from being used again.
  made_.clear();
  direct3d_->Release();
  directDraw_->Release();
  direct3d_ = nullptr;
  directDraw_ = nullptr;
  // The test's own DirectDraw reference is gone, so the one still alive is held by the buffer.
  // Releasing the buffer must take it along and leave no live object of any kind.
  EXPECT_EQ(soft::LiveObjectCount("IDirectDraw7"), 1);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
}

}  // namespace

/*
 * Exercises COM reference counting and interface lookup on DirectDraw objects: creating them,
 * querying them for other interfaces, and releasing them. The counts that AddRef and Release
 * return are held against soft::ReferenceCount and soft::LiveObjectCount, so both a leaked object
 * and one destroyed too early show up. Failed calls must clear the output pointer and leave no
 * object behind.
 */
#include "tests/platform/platform_fixture.h"

namespace {

using ReferenceCountTest = PlatformTest;

// The reference that QueryInterface adds passes to the caller, who must release it. Nothing ties
// Interface to iid, so the two must name the same interface for the cast to hold.
template <class Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  void* found = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, &found), S_OK);
  return static_cast<Interface*>(found);
}

// The construction path of the library: DirectDrawCreate, then the version 7
// interface and Direct3D from it. Every interface pointer holds one
// reference on the one object until it is released.
TEST_F(ReferenceCountTest, EveryInterfaceObtainedAddsAReferenceUntilTheLastRelease) {
  IDirectDraw* original = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &original, nullptr), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(original), 1u);

  auto* version7 = Query<IDirectDraw7>(original, IID_IDirectDraw7);
  auto* direct3d = Query<IDirect3D7>(version7, IID_IDirect3D7);
  auto* version4 = Query<IDirectDraw4>(direct3d, IID_IDirectDraw4);
  ASSERT_NE(version7, nullptr);
  ASSERT_NE(direct3d, nullptr);
  ASSERT_NE(version4, nullptr);
  EXPECT_EQ(soft::ReferenceCount(original), 4u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDraw7"), 1);

  // The first pointer goes while version7 and direct3d stay in use, so the object's life hangs on
  // the shared count and not on the pointer that created it.
  EXPECT_EQ(version4->Release(), 3u);
  EXPECT_EQ(original->Release(), 2u);
  EXPECT_EQ(direct3d->AddRef(), 3u);
  EXPECT_EQ(direct3d->Release(), 2u);
  EXPECT_EQ(direct3d->Release(), 1u);
  EXPECT_EQ(soft::LiveObjectCount(), 1);
  EXPECT_EQ(version7->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount(), 0);
  EXPECT_EQ(soft::TraceLinesContaining(".Release()").back(), "IDirectDraw7#1.Release() -> 0");
}

TEST_F(ReferenceCountTest, UnknownInterfaceAddsNothing) {
  IDirectDraw7* directDraw = CreateDirectDraw7();
  // Pointing the variable at itself makes it non-null, so the null check below proves that the
  // failed call cleared it.
  void* surface = &surface;
  EXPECT_EQ(directDraw->QueryInterface(IID_IDirectDrawSurface7, &surface), E_NOINTERFACE);
  EXPECT_EQ(surface, nullptr);
  EXPECT_EQ(soft::ReferenceCount(directDraw), 1u);
  EXPECT_EQ(directDraw->Release(), 0u);
}

TEST_F(ReferenceCountTest, CreateExTakesOnlyVersion7AndAKnownAdapter) {
  soft::SetMachine(TwoAdapterMachine());
  void* object = &object;
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(object, nullptr);
  GUID unknown = {0xDEAD, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(DirectDrawCreateEx(&unknown, &object, IID_IDirectDraw7, nullptr),
            DDERR_INVALIDDIRECTDRAWGUID);
  // Neither refused call may leave a half-made object alive.
  EXPECT_EQ(soft::LiveObjectCount(), 0);

  // The second adapter's object answers with that adapter's memory.
  GUID second = kSecondAdapterGuid;
  IDirectDraw7* directDraw = CreateDirectDraw7(&second);
  ASSERT_NE(directDraw, nullptr);
  DDSCAPS2 caps{DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM, 0, 0, 0};
  DWORD total = 0;
  EXPECT_EQ(directDraw->GetAvailableVidMem(&caps, &total, nullptr), DD_OK);
  EXPECT_EQ(total, 16u << 20);
  directDraw->Release();
}

}  // namespace

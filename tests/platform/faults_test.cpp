/*
 * Checks the rules that make a named platform call fail on purpose. FailCall takes an interface
 * and method name, which call to fail and the result to answer; the tests make real calls around a
 * rule and look at the results, the out pointers, the call count and the trace.
 */
#include "tests/platform/platform_fixture.h"

namespace {

using FaultsTest = PlatformTest;

HRESULT GetDriverCaps(IDirectDraw7* directDraw) {
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  return directDraw->GetCaps(&caps, nullptr);
}

TEST_F(FaultsTest, NthCallFailsOnceCountedFromTheRule) {
  IDirectDraw7* directDraw = CreateDirectDraw7();
  EXPECT_EQ(GetDriverCaps(directDraw), DD_OK) << "made before the rule: not counted";
  // Counting starts at the rule, so the second call from here fails, which is the third overall;
  // the one after it succeeds again.
  soft::FailCall("IDirectDraw7::GetCaps", 2, DDERR_GENERIC);
  EXPECT_EQ(GetDriverCaps(directDraw), DD_OK);
  EXPECT_EQ(GetDriverCaps(directDraw), DDERR_GENERIC);
  EXPECT_EQ(GetDriverCaps(directDraw), DD_OK);
  // CallCount, unlike the rule, includes the call made before it and the one that failed.
  EXPECT_EQ(soft::CallCount("IDirectDraw7::GetCaps"), 4);
  // Index 2 is the third GetCaps line, the failed one.
  EXPECT_EQ(soft::TraceLinesContaining("GetCaps")[2],
            "IDirectDraw7#1.GetCaps(driverCaps={dwSize=380}, emulationCaps=null) -> DDERR_GENERIC (injected)");
  directDraw->Release();
}

TEST_F(FaultsTest, EveryCallFailsAndAFailedCreationHandsOutNothing) {
  // Zero means every call fails until ClearFaults, where a positive number picks a single call.
  soft::FailCall("DirectDrawCreateEx", 0, DDERR_NODIRECTDRAWHW);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Starts as a non-null pointer, so finding null afterwards proves that the failed call cleared
    // it.
    void* object = &object;
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DDERR_NODIRECTDRAWHW);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(soft::LiveObjectCount(), 0);
  soft::ClearFaults();
  IDirectDraw7* directDraw = CreateDirectDraw7();
  EXPECT_NE(directDraw, nullptr);
  directDraw->Release();
}

TEST_F(FaultsTest, RulesNameTheInterfaceCalled) {
  IDirectDraw7* version7 = CreateDirectDraw7();
  IDirectDraw4* version4 = nullptr;
  version7->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&version4));
  // version4 was obtained from version7, yet the rule follows the interface called: the same
  // method through version 7 still succeeds.
  soft::FailCall("IDirectDraw4::GetDisplayMode", 0, DDERR_GENERIC);
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof mode;
  EXPECT_EQ(version7->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(version4->GetDisplayMode(&mode), DDERR_GENERIC);
  version4->Release();
  version7->Release();
}

TEST_F(FaultsTest, QueryInterfaceCanBeMadeToFail) {
  IDirectDraw7* directDraw = CreateDirectDraw7();
  soft::FailCall("IDirectDraw7::QueryInterface", 1, E_NOINTERFACE);
  void* direct3d = &direct3d;
  EXPECT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &direct3d), E_NOINTERFACE);
  EXPECT_EQ(direct3d, nullptr);
  // A failed query must add no reference; one too many would keep the object alive after the
  // Release below.
  EXPECT_EQ(soft::ReferenceCount(directDraw), 1u);
  directDraw->Release();
}

}  // namespace

#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/platform_fixture.h"

namespace {

using TraceTest = PlatformTest;

// Answering DDENUMRET_OK lets the enumeration run on, so the reported count is not cut short by
// the callback.
BOOL WINAPI IgnoreAdapter(GUID*, LPSTR, LPSTR, LPVOID, HMONITOR) { return DDENUMRET_OK; }

TEST_F(TraceTest, FlagsReadByNameWithUnknownBitsInHex) {
  // The first two bits have names; 0x100 has none here, so the expected line keeps it as a hex
  // remainder after them.
  DirectDrawEnumerateExA(IgnoreAdapter, nullptr,
                         DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES | 0x100);
  DirectDrawEnumerateExA(IgnoreAdapter, nullptr, 0);
  EXPECT_EQ(soft::TraceLines(),
            (std::vector<std::string>{
                "DirectDrawEnumerateExA(flags=DDENUM_ATTACHEDSECONDARYDEVICES|DDENUM_NONDISPLAYDEVICES|0x100, "
                "reported=1) -> DD_OK",
                "DirectDrawEnumerateExA(flags=0, reported=1) -> DD_OK",
            }));
}

struct ProbeContext {
  IDirectDraw7* directDraw;
};

// Cancelling at once keeps the expected line at reported=1, however many modes the display offers.
HRESULT WINAPI StopAtFirstMode(LPDDSURFACEDESC2, LPVOID) { return DDENUMRET_CANCEL; }

// Runs once per device while EnumDevices is still under way. With two devices reported, the trace
// gets two EnumDisplayModes lines, both after the EnumDevices line.
HRESULT WINAPI ListModesOfDevice(LPSTR, LPSTR, LPD3DDEVICEDESC7, LPVOID context) {
  static_cast<ProbeContext*>(context)->directDraw->EnumDisplayModes(0, nullptr, nullptr, StopAtFirstMode);
  return D3DENUMRET_OK;
}

// A probe as the library makes it at load time: calls made from inside a
// callback follow the call that made the callback.
TEST_F(TraceTest, LinesFollowTheOrderCallsWereMade) {
  void* object = nullptr;
  DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
  auto* directDraw = static_cast<IDirectDraw7*>(object);
  IDirect3D7* direct3d = nullptr;
  directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3d));
  DDSCAPS2 caps{DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM, 0, 0, 0};
  DWORD total = 0;
  // No pointer is given for the free amount, yet the expected line still shows it.
  directDraw->GetAvailableVidMem(&caps, &total, nullptr);
  ProbeContext context{directDraw};
  direct3d->EnumDevices(ListModesOfDevice, &context);
  // Direct3D is released first and answers 1, because the reference on DirectDraw is still held;
  // the release after it answers 0.
  direct3d->Release();
  directDraw->Release();

  EXPECT_EQ(soft::TraceLines(),
            (std::vector<std::string>{
                "DirectDrawCreateEx(guid=null, iid=IID_IDirectDraw7, object=IDirectDraw7#1) -> DD_OK",
                "IDirectDraw7#1.QueryInterface(iid=IID_IDirect3D7, object=IDirect3D7#1) -> S_OK",
                "IDirectDraw7#1.GetAvailableVidMem(caps=DDSCAPS_3DDEVICE|DDSCAPS_LOCALVIDMEM, total=67108864, "
                "free=63963136) -> DD_OK",
                "IDirect3D7#1.EnumDevices(reported=2) -> D3D_OK",
                "IDirectDraw7#1.EnumDisplayModes(flags=0, template=null, reported=1) -> DD_OK",
                "IDirectDraw7#1.EnumDisplayModes(flags=0, template=null, reported=1) -> DD_OK",
                "IDirect3D7#1.Release() -> 1",
                "IDirectDraw7#1.Release() -> 0",
            }));
}

// With recording off nothing is kept and nothing formatted, yet every call is
// counted and fault rules fire; switched on again, lines and counts resume.
TEST_F(TraceTest, RecordingOffKeepsNoLinesButFaultsStillFire) {
  const std::uint64_t callsBefore = soft::PlatformCallsMade();
  soft::SetTraceRecording(false);
  soft::FailCall("DirectDrawEnumerateExA", 2, DDERR_GENERIC);
  EXPECT_EQ(DirectDrawEnumerateExA(IgnoreAdapter, nullptr, 0), DD_OK);
  EXPECT_EQ(DirectDrawEnumerateExA(IgnoreAdapter, nullptr, 0), DDERR_GENERIC);
  EXPECT_TRUE(soft::TraceLines().empty());
  EXPECT_EQ(soft::CallCount("DirectDrawEnumerateExA"), 0);
  EXPECT_EQ(soft::PlatformCallsMade() - callsBefore, 2u);

  soft::SetTraceRecording(true);
  EXPECT_EQ(DirectDrawEnumerateExA(IgnoreAdapter, nullptr, 0), DD_OK);
  EXPECT_EQ(soft::TraceLines(),
            (std::vector<std::string>{"DirectDrawEnumerateExA(flags=0, reported=1) -> DD_OK"}));
  EXPECT_EQ(soft::CallCount("DirectDrawEnumerateExA"), 1);
}

}  // namespace

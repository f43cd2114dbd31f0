// What the platform does to the device at points the input chooses: the
// window resized or minimised, every surface lost, one platform call or one
// heap allocation or one block of resource memory failed.
#include <iterator>
#include <string>

#include "platform/soft/control.h"
#include "tests/fuzz/device_session.h"

namespace fuzz {
namespace {

// The platform calls the device makes, by the names the fault rules take.
constexpr const char* kFailableCalls[] = {
    "DirectDrawCreate",
    "DirectDrawCreateEx",
    "GetClientRect",
    "ClientToScreen",
    "IDirectDraw::QueryInterface",
    "IDirectDraw4::GetDisplayMode",
    "IDirectDraw7::QueryInterface",
    "IDirectDraw7::CreateClipper",
    "IDirectDraw7::CreatePalette",
    "IDirectDraw7::CreateSurface",
    "IDirectDraw7::GetAvailableVidMem",
    "IDirectDraw7::GetCaps",
    "IDirectDraw7::GetDisplayMode",
    "IDirectDraw7::RestoreDisplayMode",
    "IDirectDraw7::SetCooperativeLevel",
    "IDirectDraw7::SetDisplayMode",
    "IDirectDrawSurface7::QueryInterface",
    "IDirectDrawSurface7::AddAttachedSurface",
    "IDirectDrawSurface7::Blt",
    "IDirectDrawSurface7::BltFast",
    "IDirectDrawSurface7::DeleteAttachedSurface",
    "IDirectDrawSurface7::Flip",
    "IDirectDrawSurface7::GetAttachedSurface",
    "IDirectDrawSurface7::GetDC",
    "IDirectDrawSurface7::GetSurfaceDesc",
    "IDirectDrawSurface7::IsLost",
    "IDirectDrawSurface7::Lock",
    "IDirectDrawSurface7::ReleaseDC",
    "IDirectDrawSurface7::Restore",
    "IDirectDrawSurface7::SetClipper",
    "IDirectDrawSurface7::SetColorKey",
    "IDirectDrawSurface7::SetPalette",
    "IDirectDrawSurface7::Unlock",
    "IDirectDrawClipper::SetHWnd",
    "IDirectDrawPalette::SetEntries",
    "IDirectDrawGammaControl::GetGammaRamp",
    "IDirectDrawGammaControl::SetGammaRamp",
    "IDirect3D7::CreateDevice",
    "IDirect3D7::CreateVertexBuffer",
    "IDirect3D7::EnumZBufferFormats",
    "IDirect3D7::EvictManagedTextures",
    "IDirect3DDevice7::BeginScene",
    "IDirect3DDevice7::EndScene",
    "IDirect3DDevice7::Clear",
    "IDirect3DDevice7::DrawIndexedPrimitive",
    "IDirect3DDevice7::DrawIndexedPrimitiveVB",
    "IDirect3DDevice7::EnumTextureFormats",
    "IDirect3DDevice7::GetRenderState",
    "IDirect3DDevice7::LightEnable",
    "IDirect3DDevice7::PreLoad",
    "IDirect3DDevice7::SetLight",
    "IDirect3DDevice7::SetMaterial",
    "IDirect3DDevice7::SetRenderState",
    "IDirect3DDevice7::SetTexture",
    "IDirect3DDevice7::SetTextureStageState",
    "IDirect3DDevice7::SetTransform",
    "IDirect3DDevice7::SetViewport",
    "IDirect3DVertexBuffer7::Lock",
    "IDirect3DVertexBuffer7::Unlock",
    "IDirect3DVertexBuffer7::Optimize",
    "IDirect3DVertexBuffer7::ProcessVertices",
};

// The code is picked independently of the call, so a call may fail with one it would hardly give
// by itself, such as DDERR_SURFACELOST from DirectDrawCreate.
const HRESULT kFailureCodes[] = {
    DDERR_GENERIC,       DDERR_SURFACELOST,    DDERR_OUTOFMEMORY, DDERR_OUTOFVIDEOMEMORY,
    DDERR_INVALIDPARAMS, DDERR_SURFACEBUSY,    DDERR_WASSTILLDRAWING, DDERR_UNSUPPORTED,
};

// Signed, because the table below holds a negative width.
struct ClientSize {
  int width;
  int height;
};
// Small client areas mostly; one pixel, none, a negative one and a larger
// one now and then.
constexpr ClientSize kClientSizes[] = {
    {64, 48}, {96, 72}, {128, 96}, {160, 120}, {65, 49}, {1, 1}, {0, 0}, {-1, 10}, {320, 240}, {64, 1},
};

HWND PickTestWindow(Session& s, FuzzInput& in) { return in.Bool() ? s.windowA() : s.windowB(); }

void ResizeWindow(Session& s, FuzzInput& in) {
  const HWND window = PickTestWindow(s, in);
  const ClientSize size = in.Pick(kClientSizes);
  soft::ResizeTestWindow(window, size.width, size.height);
  // Width and height are packed into one number: 64 by 48 gives 64048 and -1 by 10 gives -990. All
  // heights in the table are below 1000 and its entries give different numbers, so each size
  // counts as its own outcome.
  Census().Note(PlatformEvent::ResizeWindow, size.width * 1000 + size.height);
}

void MinimizeWindow(Session& s, FuzzInput& in) {
  soft::MinimizeTestWindow(PickTestWindow(s, in));
  // A single outcome for both windows: the census does not tell which one was minimised.
  Census().Note(PlatformEvent::MinimizeWindow, 0);
}

void LoseAllSurfaces(Session&, FuzzInput&) {
  soft::LoseAllSurfaces();
  Census().Note(PlatformEvent::LoseAllSurfaces, 0);
}

// The n-th call from now, or now and then every call.
void FailCall(Session&, FuzzInput& in) {
  // The index is what the census records below, so a name inserted in the middle of the table
  // shifts the numbers of all those after it.
  const std::size_t method = in.Below(std::size(kFailableCalls));
  // 0 stands for every call; otherwise the rule hits one of the next six, numbered from 1.
  const int nth = in.OneIn(6) ? 0 : 1 + static_cast<int>(in.Below(6));
  soft::FailCall(kFailableCalls[method], nth, in.Pick(kFailureCodes));
  // Only the call is noted, not nth or the failure code, so one call failed in different ways
  // remains one outcome.
  Census().Note(PlatformEvent::FailCall, static_cast<int64_t>(method));
}

void FailAllocation(Session& s, FuzzInput& in) {
  // The same scheme as in FailCall, reaching up to the eighth allocation from now.
  const int nth = in.OneIn(6) ? 0 : 1 + static_cast<int>(in.Below(8));
  soft::FailAllocation(nth);
  // The session is told of this fault, unlike the ones set by FailCall and FailResourceMemory.
  // ClearFaults gives the matching notice, so the two have to be kept in step.
  s.NoteAllocationFaultSet();
  Census().Note(PlatformEvent::FailAllocation, nth);
}

void FailResourceMemory(Session&, FuzzInput& in) {
  // 0 fails every block of resource memory, and 1 to 6 the one with that number from now.
  const int nth = in.OneIn(6) ? 0 : 1 + static_cast<int>(in.Below(6));
  soft::FailResourceMemory(nth);
  // Here nth itself is the outcome, so this operation can add seven different ones, 0 to 6.
  Census().Note(PlatformEvent::FailResourceMemory, nth);
}

void ClearFaults(Session& s, FuzzInput&) {
  // Lifts the faults set by the three operations above together; there is no way here to lift just
  // one of them.
  soft::ClearFaults();
  // Must go with the call before it: otherwise the session would still count on an allocation
  // fault that is no longer set.
  s.NoteFaultsCleared();
  Census().Note(PlatformEvent::ClearFaults, 0);
}

}  // namespace

void AddPlatformOperations(std::vector<Operation>& operations) {
  const Operation added[] = {
      {"ResizeWindow", false, ResizeWindow},
      {"MinimizeWindow", false, MinimizeWindow},
      {"LoseAllSurfaces", false, LoseAllSurfaces},
      {"FailCall", false, FailCall},
      {"FailAllocation", false, FailAllocation},
      {"FailResourceMemory", false, FailResourceMemory},
      {"ClearFaults", false, ClearFaults},
  };
  // The table is local, so its entries are copied into the list; they go after whatever was added
  // earlier.
  operations.insert(operations.end(), std::begin(added), std::end(added));
}

}  // namespace fuzz

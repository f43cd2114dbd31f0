/*
 * Exercises a software Direct3D 7 device through its COM interface and checks result codes, values
 * read back and reference counts. The tests take direct3d_ and directDraw_ from the fixture, build
 * surfaces and devices with its Make helpers, then call the device as a program would. Many of
 * them also compare the call trace, a shared log that they clear just before the calls they want
 * to see. The later tests reach behind the interface to the DeviceState and its dirty stages,
 * which tell a renderer what to read again. Those marks pile up until ClearDirty, so a test must
 * clear them before each change it measures.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/soft/d3d/device3d.h"
#include "tests/platform/device3d_fixture.h"

namespace {

using Device3DTest = Device3DFixture;

TEST_F(Device3DTest, CreateDeviceNeedsAnAdapterDeviceAnd3DTarget) {
  IDirectDrawSurface7* target = MakeTarget();
  IDirectDrawSurface7* plain = MakeSurface(DDSCAPS_OFFSCREENPLAIN, Rgb565());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(plain, nullptr);
  const GUID unknown = {0xDEAD, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  struct Case {
    const char* what;
    const GUID* guid;
    IDirectDrawSurface7* target;
    HRESULT result;
  };
  // The first two rows give the same code for different causes: the first GUID names no device,
  // while the second names a Direct3D device type that this adapter does not offer. The last row
  // pairs a good device GUID with a real surface, so only the surface's missing 3D capability can
  // explain DDERR_INVALIDCAPS.
  const Case cases[] = {
      {"a GUID of no device", &unknown, target, DDERR_INVALIDPARAMS},
      {"a device the adapter lacks", &IID_IDirect3DRGBDevice, target, DDERR_INVALIDPARAMS},
      {"no target", &IID_IDirect3DHALDevice, nullptr, DDERR_INVALIDPARAMS},
      {"a target without DDSCAPS_3DDEVICE", &IID_IDirect3DHALDevice, plain, DDERR_INVALIDCAPS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pointer starts as its own address, a value that is not null. The null check below
    // therefore proves that the failing call cleared it; starting from nullptr would pass even if
    // the call never wrote to it.
    IDirect3DDevice7* device = reinterpret_cast<IDirect3DDevice7*>(&device);
    EXPECT_EQ(direct3d_->CreateDevice(*c.guid, c.target, &device), c.result);
    EXPECT_EQ(device, nullptr);
  }
  EXPECT_EQ(direct3d_->CreateDevice(IID_IDirect3DHALDevice, target, nullptr), DDERR_INVALIDPARAMS);
  // A refused creation must not leave a half-built device behind in the live object count.
  EXPECT_EQ(soft::LiveObjectCount(soft::Device3D::kKind), 0);
}

// The device keeps its target and the DirectDraw object alive after the
// program let go of them, and the last release of the device frees all.
TEST_F(Device3DTest, DeviceHoldsItsTargetAndDirectDrawUntilItDies) {
  IDirectDrawSurface7* target = MakeTarget();
  ASSERT_NE(target, nullptr);
  // Both counts are taken before the device exists, so the checks below compare differences and do
  // not depend on how many references the fixture itself holds.
  const ULONG targetReferences = soft::ReferenceCount(target);
  const ULONG directDrawReferences = soft::ReferenceCount(directDraw_);
  soft::ClearTrace();
  IDirect3DDevice7* device = nullptr;
  ASSERT_EQ(direct3d_->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3D7#1.CreateDevice(guid=IID_IDirect3DTnLHalDevice, target=IDirectDrawSurface7#1, "
            "device=IDirect3DDevice7#1) -> D3D_OK");
  EXPECT_EQ(soft::ReferenceCount(device), 1u);
  EXPECT_EQ(soft::ReferenceCount(target), targetReferences + 1);
  EXPECT_EQ(soft::ReferenceCount(directDraw_), directDrawReferences + 1);

  // From here the test gives up its own references by hand. made_ is emptied and both interface
  // pointers are nulled because none of these objects may be used or released through them again.
  made_.clear();
  target->Release();
  direct3d_->Release();
  directDraw_->Release();
  direct3d_ = nullptr;
  directDraw_ = nullptr;
  // One DirectDraw object and one surface are left, and the device's references are what keeps
  // them alive.
  EXPECT_EQ(soft::LiveObjectCount("IDirectDraw7"), 1);
  EXPECT_EQ(soft::LiveObjectCount(soft::Surface::kKind), 1);
  // Clearing the target shows that the surface can still be drawn to and is not merely counted as
  // alive.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000, 1.0f, 0), D3D_OK);

  void* same = nullptr;
  ASSERT_EQ(device->QueryInterface(IID_IDirect3DDevice7, &same), S_OK);
  EXPECT_EQ(same, device);
  // QueryInterface returned the same pointer with one more reference, so the count goes from 2 to
  // 1 and then to 0. The second release destroys the device, and with it the last references to
  // the target and the DirectDraw object.
  EXPECT_EQ(device->Release(), 1u);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
}

TEST_F(Device3DTest, RenderStatesStartWithDirect3DDefaults) {
  IDirectDrawSurface7* target = MakeTarget();
  // The initial ZENABLE depends on whether the target has a depth buffer. This target gets one, so
  // the table expects D3DZB_TRUE; the device made at the end has none.
  AttachDepth(target, 16, 0);
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  // Float states travel as the raw bits of the float in a DWORD, so FOGEND and FOGDENSITY are
  // compared as bit patterns and not as converted numbers.
  const Case cases[] = {
      {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
      {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
      {D3DRENDERSTATE_LASTPIXEL, TRUE},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
      {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
      {D3DRENDERSTATE_FOGEND, 0x3F800000},  // 1.0f
      {D3DRENDERSTATE_FOGDENSITY, 0x3F800000},
      {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF},
      {D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF},
      {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRENDERSTATE_CLIPPING, TRUE},
      {D3DRENDERSTATE_LIGHTING, TRUE},
      {D3DRENDERSTATE_COLORVERTEX, TRUE},
      {D3DRENDERSTATE_LOCALVIEWER, TRUE},
      {D3DRENDERSTATE_NORMALIZENORMALS, FALSE},
      {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
      {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_DISABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // 0xBAD equals no value in the table, so a call that reports D3D_OK without writing the result
    // fails the comparison.
    DWORD value = 0xBAD;
    EXPECT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
    EXPECT_EQ(value, c.value);
  }

  // Without a depth buffer, depth starts off.
  IDirect3DDevice7* flat = MakeDevice(MakeTarget());
  ASSERT_NE(flat, nullptr);
  DWORD zEnable = 0xBAD;
  EXPECT_EQ(flat->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable), D3D_OK);
  EXPECT_EQ(zEnable, DWORD{D3DZB_FALSE});
}

TEST_F(Device3DTest, RenderStatesRoundTripAndUnknownOnesAreRefused) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  // The whole log is compared below, so the lines from creating the surface and the device must go
  // first.
  soft::ClearTrace();
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), D3D_OK);
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
  DWORD value = 0xBAD;
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_LIGHTING, &value), D3D_OK);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE), D3D_OK);
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_LIGHTING, &value), D3D_OK);
  EXPECT_EQ(value, 1u);
  // The Get lines show the value handed back: the variable held 0xBAD before the first of them,
  // yet the trace says 0x0. A line is therefore written after the call has filled its output.
  const std::vector<std::string> expected = {
      "IDirect3DDevice7#1.SetRenderState(state=D3DRENDERSTATE_ZENABLE, value=0x1) -> D3D_OK",
      "IDirect3DDevice7#1.SetRenderState(state=D3DRENDERSTATE_LIGHTING, value=0x0) -> D3D_OK",
      "IDirect3DDevice7#1.GetRenderState(state=D3DRENDERSTATE_LIGHTING, value=0x0) -> D3D_OK",
      "IDirect3DDevice7#1.SetRenderState(state=D3DRENDERSTATE_LIGHTING, value=0x1) -> D3D_OK",
      "IDirect3DDevice7#1.GetRenderState(state=D3DRENDERSTATE_LIGHTING, value=0x1) -> D3D_OK",
  };
  EXPECT_EQ(soft::TraceLines(), expected);

  // Zero, gaps between accepted numbers, and numbers past the last one; 153 directly follows
  // D3DRENDERSTATE_CLIPPLANEENABLE. The huge value would expose a state number used as an index
  // without a range check.
  for (DWORD unknown : {0u, 1u, 3u, 49u, 61u, 127u, 153u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(unknown);
    const auto state = static_cast<D3DRENDERSTATETYPE>(unknown);
    EXPECT_EQ(device->SetRenderState(state, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->GetRenderState(state, &value), DDERR_INVALIDPARAMS);
  }
  // The state is a valid one, so the null pointer alone causes this refusal.
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_LIGHTING, nullptr), DDERR_INVALIDPARAMS);
}

// Every state the device accepts is one the trace can name.
TEST_F(Device3DTest, EveryAcceptedStateIsTracedByName) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  int renderStates = 0;
  for (DWORD state = 0; state < 512; ++state) {
    DWORD value = 0;
    // GetRenderState serves as the probe: a number it refuses is no state and is skipped. The
    // value it returns is in force already, which makes it a value the Set call below must accept.
    if (device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value) != D3D_OK) continue;
    ++renderStates;
    soft::ClearTrace();
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value), D3D_OK);
    EXPECT_NE(soft::TraceLines().back().find("(state=D3DRENDERSTATE_"), std::string::npos)
        << soft::TraceLines().back();
  }
  // Without this count the test would pass even if the probe refused each number, because the
  // expectations inside the loop would not run. Adding or removing an accepted state means
  // changing it.
  EXPECT_EQ(renderStates, 62);
  int stageStates = 0;
  for (DWORD state = 0; state < 64; ++state) {
    DWORD value = 0;
    const auto type = static_cast<D3DTEXTURESTAGESTATETYPE>(state);
    // The same probe for texture stage states, asked of stage 0 only.
    if (device->GetTextureStageState(0, type, &value) != D3D_OK) continue;
    ++stageStates;
    soft::ClearTrace();
    EXPECT_EQ(device->SetTextureStageState(0, type, value), D3D_OK);
    EXPECT_NE(soft::TraceLines().back().find("state=D3DTSS_"), std::string::npos) << soft::TraceLines().back();
  }
  EXPECT_EQ(stageStates, 24);
}

TEST_F(Device3DTest, TextureStagesStartWithDirect3DDefaults) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  // Reads one stage state. A failed call is reported and yields 0xBAD, which matches none of the
  // expected defaults. It uses EXPECT because the ASSERT macros need a function that returns void.
  auto get = [device](DWORD stage, D3DTEXTURESTAGESTATETYPE state) {
    DWORD value = 0xBAD;
    EXPECT_EQ(device->GetTextureStageState(stage, state, &value), D3D_OK);
    return value;
  };
  // Stage 0 is the one stage that starts switched on, so its two operations are checked apart from
  // the loop. The braces convert the enum constant to DWORD, giving both sides of the comparison
  // the same type.
  EXPECT_EQ(get(0, D3DTSS_COLOROP), DWORD{D3DTOP_MODULATE});
  EXPECT_EQ(get(0, D3DTSS_ALPHAOP), DWORD{D3DTOP_SELECTARG1});
  for (DWORD stage = 0; stage < 8; ++stage) {
    SCOPED_TRACE(stage);
    if (stage > 0) {
      EXPECT_EQ(get(stage, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
      EXPECT_EQ(get(stage, D3DTSS_ALPHAOP), DWORD{D3DTOP_DISABLE});
    }
    EXPECT_EQ(get(stage, D3DTSS_COLORARG1), DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(get(stage, D3DTSS_COLORARG2), DWORD{D3DTA_CURRENT});
    EXPECT_EQ(get(stage, D3DTSS_ALPHAARG1), DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(get(stage, D3DTSS_ALPHAARG2), DWORD{D3DTA_CURRENT});
    // The default texture coordinate set is the stage's own number, for example 3 for stage 3, so
    // a single constant for all stages would fail here.
    EXPECT_EQ(get(stage, D3DTSS_TEXCOORDINDEX), stage);
    EXPECT_EQ(get(stage, D3DTSS_ADDRESSU), DWORD{D3DTADDRESS_WRAP});
    EXPECT_EQ(get(stage, D3DTSS_MAGFILTER), DWORD{D3DTFG_POINT});
    EXPECT_EQ(get(stage, D3DTSS_MINFILTER), DWORD{D3DTFN_POINT});
    EXPECT_EQ(get(stage, D3DTSS_MIPFILTER), DWORD{D3DTFP_NONE});
    EXPECT_EQ(get(stage, D3DTSS_MAXANISOTROPY), 1u);
  }

  soft::ClearTrace();
  // The trace names the state but prints the value as plain hex, so D3DTOP_MODULATE appears as
  // 0x4.
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DDevice7#1.SetTextureStageState(stage=0, state=D3DTSS_COLOROP, value=0x4) -> D3D_OK");
  // D3DTSS_ADDRESS sets both directions.
  EXPECT_EQ(device->SetTextureStageState(3, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP), D3D_OK);
  EXPECT_EQ(get(3, D3DTSS_ADDRESSU), DWORD{D3DTADDRESS_CLAMP});
  EXPECT_EQ(get(3, D3DTSS_ADDRESSV), DWORD{D3DTADDRESS_CLAMP});
  // Stage 2 still wraps, which shows that the write to stage 3 did not spill into its neighbour.
  EXPECT_EQ(get(2, D3DTSS_ADDRESSV), DWORD{D3DTADDRESS_WRAP});

  DWORD value = 0;
  // Stages run from 0 to 7, so 8 is the first one out of range.
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->GetTextureStageState(8, D3DTSS_COLOROP, &value), DDERR_INVALIDPARAMS);
  // Stage state numbers end at 24, D3DTSS_TEXTURETRANSFORMFLAGS, so 0 and 25 lie just outside
  // either end.
  EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(0), 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(25), 0), DDERR_INVALIDPARAMS);
}

TEST_F(Device3DTest, ScenesDoNotNest) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  soft::ClearTrace();
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  // The refused second BeginScene must not be counted. A single EndScene then closes the scene,
  // and the one after it is refused; a nesting counter would have accepted both.
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  // Refused calls are logged as well, with their error code in place of D3D_OK.
  const std::vector<std::string> expected = {
      "IDirect3DDevice7#1.EndScene() -> D3DERR_SCENE_NOT_IN_SCENE",
      "IDirect3DDevice7#1.BeginScene() -> D3D_OK",
      "IDirect3DDevice7#1.BeginScene() -> D3DERR_SCENE_IN_SCENE",
      "IDirect3DDevice7#1.EndScene() -> D3D_OK",
      "IDirect3DDevice7#1.EndScene() -> D3DERR_SCENE_NOT_IN_SCENE",
  };
  EXPECT_EQ(soft::TraceLines(), expected);
}

TEST_F(Device3DTest, ViewportMustLieWithinTheTarget) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  D3DVIEWPORT7 viewport{};
  // A new device starts with a viewport that covers its whole target and the full depth range.
  ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
  EXPECT_EQ(viewport.dwX, 0u);
  EXPECT_EQ(viewport.dwY, 0u);
  EXPECT_EQ(viewport.dwWidth, kWidth);
  EXPECT_EQ(viewport.dwHeight, kHeight);
  EXPECT_EQ(viewport.dvMinZ, 0.0f);
  EXPECT_EQ(viewport.dvMaxZ, 1.0f);

  struct Case {
    D3DVIEWPORT7 viewport;
    HRESULT result;
  };
  // The target is 16 by 8. In the first row 2 + 14 = 16 and 1 + 7 = 8, so the viewport just
  // touches the far edges and is allowed. In the third, 1 + 16 = 17 is one column too wide, and in
  // the fourth, 8 + 1 = 9 is one row too low. In the last, 0xFFFFFFF0 + 0x20 becomes 0x10 in 32
  // bits, which is 16 and would pass a check that simply adds the two.
  const Case cases[] = {
      {{2, 1, kWidth - 2, kHeight - 1, 0.0f, 1.0f}, D3D_OK},
      {{0, 0, kWidth + 1, kHeight, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {{1, 0, kWidth, kHeight, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {{0, kHeight, 1, 1, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {{0xFFFFFFF0u, 0, 0x20, 1, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},  // wraps around in 32 bits
  };
  // This viewport is valid but differs from the default and from each case, so keeping the old one
  // can be told apart from resetting it or taking the refused one.
  const D3DVIEWPORT7 kept = {3, 2, 4, 5, 0.25f, 0.75f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewport.dwX);
    D3DVIEWPORT7 before = kept;
    // Set again for each case, so that an accepted viewport from an earlier row cannot influence a
    // later one.
    ASSERT_EQ(device->SetViewport(&before), D3D_OK);
    // The interface takes a pointer to non-const, while the table is const, hence the copy.
    D3DVIEWPORT7 asked = c.viewport;
    EXPECT_EQ(device->SetViewport(&asked), c.result);
    D3DVIEWPORT7 now{};
    ASSERT_EQ(device->GetViewport(&now), D3D_OK);
    const D3DVIEWPORT7& expected = c.result == D3D_OK ? c.viewport : kept;
    // The structure is six 32-bit fields without padding, so comparing bytes compares exactly
    // those fields.
    EXPECT_EQ(std::memcmp(&now, &expected, sizeof now), 0);
  }
  EXPECT_EQ(device->SetViewport(nullptr), DDERR_INVALIDPARAMS);

  soft::ClearTrace();
  D3DVIEWPORT7 whole = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&whole), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DDevice7#1.SetViewport(x=0, y=0, width=16, height=8, minZ=0, maxZ=1) -> D3D_OK");
}

TEST_F(Device3DTest, TransformsStartAsIdentityAndMultiplyOnTheLeft) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  const D3DMATRIX identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The three main matrices, the extra world matrices used for vertex blending, and the first and
  // last of the eight texture matrices.
  const D3DTRANSFORMSTATETYPE valid[] = {
      D3DTRANSFORMSTATE_WORLD,    D3DTRANSFORMSTATE_VIEW,     D3DTRANSFORMSTATE_PROJECTION,
      D3DTRANSFORMSTATE_WORLD1,   D3DTRANSFORMSTATE_WORLD2,   D3DTRANSFORMSTATE_WORLD3,
      D3DTRANSFORMSTATE_TEXTURE0, D3DTRANSFORMSTATE_TEXTURE7,
  };
  for (D3DTRANSFORMSTATETYPE state : valid) {
    SCOPED_TRACE(state);
    D3DMATRIX matrix{};
    ASSERT_EQ(device->GetTransform(state, &matrix), D3D_OK);
    EXPECT_EQ(std::memcmp(&matrix, &identity, sizeof matrix), 0);
  }
  D3DMATRIX any = identity;
  // Valid numbers are 1 to 6 and 16 to 23. The list takes the number just below the first range,
  // both ends of the gap between them, and the number just past the second.
  for (DWORD invalid : {0u, 7u, 15u, 24u}) {
    SCOPED_TRACE(invalid);
    const auto state = static_cast<D3DTRANSFORMSTATETYPE>(invalid);
    EXPECT_EQ(device->SetTransform(state, &any), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->GetTransform(state, &any), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->MultiplyTransform(state, &any), DDERR_INVALIDPARAMS);
  }
  EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, nullptr), DDERR_INVALIDPARAMS);

  // World = translate by 10 along x; multiplying by a scale of 2 applies
  // the scale first, so the translation stays 10.
  D3DMATRIX translate = identity;
  translate._41 = 10.0f;
  D3DMATRIX scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &translate), D3D_OK);
  ASSERT_EQ(device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &scale), D3D_OK);
  D3DMATRIX world{};
  ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
  EXPECT_EQ(world._11, 2.0f);
  // The stored matrix is scale times translate. The last row of scale is (0, 0, 0, 1), so _41 is 1
  // * 10 = 10; the opposite order would give 10 * 2 = 20. _11 is 2 in both orders, so it shows
  // only that the scale was applied.
  EXPECT_EQ(world._41, 10.0f);
  D3DMATRIX view{};
  ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view), D3D_OK);
  // Changing the world matrix must leave the view matrix as it was.
  EXPECT_EQ(std::memcmp(&view, &identity, sizeof view), 0);

  soft::ClearTrace();
  ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &translate), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DDevice7#1.SetTransform(state=D3DTRANSFORMSTATE_VIEW, "
            "matrix={{1,0,0,0},{0,1,0,0},{0,0,1,0},{10,0,0,1}}) -> D3D_OK");
}

TEST_F(Device3DTest, LightsAndMaterial) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  D3DLIGHT7 light{};
  BOOL enabled = 7;
  // Asking about a light that was never set is an error, and asking does not create it.
  EXPECT_EQ(device->GetLight(0, &light), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->GetLightEnable(0, &enabled), DDERR_INVALIDPARAMS);

  // Enabling a light never set makes the default light: white, directional, along +z.
  soft::ClearTrace();
  // Light indices may be sparse: 1000 works although no lower light exists.
  EXPECT_EQ(device->LightEnable(1000, TRUE), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(), "IDirect3DDevice7#1.LightEnable(index=1000, enable=TRUE) -> D3D_OK");
  ASSERT_EQ(device->GetLight(1000, &light), D3D_OK);
  EXPECT_EQ(light.dltType, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.dcvDiffuse.r, 1.0f);
  EXPECT_EQ(light.dcvDiffuse.b, 1.0f);
  EXPECT_EQ(light.dcvSpecular.r, 0.0f);
  EXPECT_EQ(light.dvDirection.z, 1.0f);
  ASSERT_EQ(device->GetLightEnable(1000, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);

  // SetLight replaces the light and keeps whether it is on.
  D3DLIGHT7 point{};
  point.dltType = D3DLIGHT_POINT;
  point.dvPosition.y = 3.0f;
  point.dvAttenuation1 = 0.5f;
  EXPECT_EQ(device->SetLight(1000, &point), D3D_OK);
  ASSERT_EQ(device->GetLight(1000, &light), D3D_OK);
  // The light was zero-initialised and filled in by hand, so comparing the whole structure also
  // shows that nothing of the earlier default light, such as its white diffuse colour, is left.
  EXPECT_EQ(std::memcmp(&light, &point, sizeof light), 0);
  ASSERT_EQ(device->GetLightEnable(1000, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  // A light first created by SetLight starts switched off, unlike one created by LightEnable
  // above.
  EXPECT_EQ(device->SetLight(2, &point), D3D_OK);
  ASSERT_EQ(device->GetLightEnable(2, &enabled), D3D_OK);
  EXPECT_FALSE(enabled);

  D3DLIGHT7 badType = point;
  // Point, spot and directional lights are 1 to 3, so 5 is a type the device must refuse.
  badType.dltType = static_cast<D3DLIGHTTYPE>(5);
  EXPECT_EQ(device->SetLight(3, &badType), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->SetLight(3, nullptr), DDERR_INVALIDPARAMS);
  // Neither refused SetLight may leave a light behind at index 3.
  EXPECT_EQ(device->GetLight(3, &light), DDERR_INVALIDPARAMS);

  D3DMATERIAL7 material{};
  ASSERT_EQ(device->GetMaterial(&material), D3D_OK);
  EXPECT_EQ(material.diffuse.r, 0.0f);
  // Each channel sits in a union inside the colour structure, hence the inner braces. Red, green
  // and blue differ so that swapped channels would show.
  material.diffuse = {{1.0f}, {0.5f}, {0.25f}, {1.0f}};
  material.power = 8.0f;
  EXPECT_EQ(device->SetMaterial(&material), D3D_OK);
  D3DMATERIAL7 back{};
  ASSERT_EQ(device->GetMaterial(&back), D3D_OK);
  EXPECT_EQ(std::memcmp(&back, &material, sizeof back), 0);
  EXPECT_EQ(device->SetMaterial(nullptr), DDERR_INVALIDPARAMS);
}

// A texture bound to a stage stays alive until the stage is given another
// one or the device dies; the fixture's teardown checks the latter.
TEST_F(Device3DTest, TexturesAreHeldByTheirStage) {
  IDirectDrawSurface7* target = MakeTarget();
  IDirect3DDevice7* device = MakeDevice(target);
  IDirectDrawSurface7* texture = MakeSurface(DDSCAPS_TEXTURE, Rgb565(), 8, 8);
  IDirectDrawSurface7* other = MakeSurface(DDSCAPS_TEXTURE, Rgb565(), 8, 8);
  ASSERT_NE(device, nullptr);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(other, nullptr);
  // The count while no stage holds the texture; the checks below are relative to it.
  const ULONG alone = soft::ReferenceCount(texture);

  EXPECT_EQ(device->SetTexture(0, texture), D3D_OK);
  EXPECT_EQ(soft::ReferenceCount(texture), alone + 1);
  // Binding the texture that is already bound must leave the count unchanged. An extra reference
  // here would never be given back, since replacing the texture releases it once.
  EXPECT_EQ(device->SetTexture(0, texture), D3D_OK);
  EXPECT_EQ(soft::ReferenceCount(texture), alone + 1);
  IDirectDrawSurface7* bound = nullptr;
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  // GetTexture adds a reference for the caller, which is why bound is released right after.
  EXPECT_EQ(soft::ReferenceCount(texture), alone + 2);
  bound->Release();
  // bound still holds the old pointer, so the null below shows that an empty stage writes its
  // answer.
  ASSERT_EQ(device->GetTexture(1, &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);

  EXPECT_EQ(device->SetTexture(0, other), D3D_OK);
  EXPECT_EQ(soft::ReferenceCount(texture), alone);
  EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  EXPECT_EQ(soft::ReferenceCount(other), alone);

  EXPECT_EQ(device->SetTexture(8, texture), DDERR_INVALIDPARAMS);
  // Stage 1 exists, so it is the surface, a render target, that causes the refusal.
  EXPECT_EQ(device->SetTexture(1, target), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->GetTexture(8, &bound), DDERR_INVALIDPARAMS);
  // A refused SetTexture must not keep a reference to the texture it was given.
  EXPECT_EQ(soft::ReferenceCount(texture), alone);

  // Left bound on stage 7 when everything is released.
  EXPECT_EQ(device->SetTexture(7, texture), D3D_OK);
}

TEST_F(Device3DTest, CapsAndTextureFormatsAreTheAdapterDevices) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget(), IID_IDirect3DHALDevice);
  ASSERT_NE(device, nullptr);
  const soft::DeviceSpec3D& hal = soft::CurrentMachine().adapters[0].devices[0];
  // The comparisons below use this description, so the test stops here if the adapter's first
  // device is not the one that was created.
  ASSERT_EQ(hal.desc.deviceGUID, IID_IDirect3DHALDevice);
  D3DDEVICEDESC7 caps{};
  ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
  EXPECT_EQ(std::memcmp(&caps, &hal.desc, sizeof caps), 0);

  FormatList all;
  ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &all), D3D_OK);
  // Sizes must match before the loop, which uses one index for both lists.
  ASSERT_EQ(all.formats.size(), hal.textureFormats.size());
  for (std::size_t i = 0; i < all.formats.size(); ++i)
    EXPECT_EQ(std::memcmp(&all.formats[i], &hal.textureFormats[i], sizeof(DDPIXELFORMAT)), 0) << i;
  FormatList two;
  two.stopAfter = 2;
  // A callback that stops the enumeration early is no error: the call still returns D3D_OK.
  ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &two), D3D_OK);
  EXPECT_EQ(two.formats.size(), 2u);
  EXPECT_EQ(device->EnumTextureFormats(nullptr, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(direct3d_->EvictManagedTextures(), D3D_OK);
}

// What the renderer relies on: a change marks the stages that read the
// state, setting a value already in force marks nothing.
TEST_F(Device3DTest, StateChangesMarkTheStagesThatReadThem) {
  using namespace soft::stages;
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  soft::DeviceState& state = soft::Device3D::From(device)->state();
  // A new device has each stage marked, as nothing has been read from it yet. The marks must be
  // cleared before a single change can be seen.
  EXPECT_EQ(state.dirtyStages(), kAll);
  state.ClearDirty();

  // FALSE is already in force, so this accepted call changes nothing and marks nothing.
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE), D3D_OK);
  EXPECT_EQ(state.dirtyStages(), 0u);
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE), D3D_OK);
  EXPECT_EQ(state.dirtyStages(), kVertex | kFog) << "vertex fog and table fog";
  state.ClearDirty();

  // Three changes without a clear between them: the texture address marks kTexture, the projection
  // kVertex and the stencil switch kDepthStencil. The expected set is their union.
  EXPECT_EQ(device->SetTextureStageState(1, D3DTSS_ADDRESS, D3DTADDRESS_MIRROR), D3D_OK);
  D3DMATRIX projection = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE), D3D_OK);
  EXPECT_EQ(state.dirtyStages(), kTexture | kVertex | kDepthStencil);
  // Clearing one stage must leave the marks of the others standing.
  state.ClearDirty(kVertex);
  EXPECT_EQ(state.dirtyStages(), kTexture | kDepthStencil);

  state.ClearDirty();
  EXPECT_EQ(device->LightEnable(0, TRUE), D3D_OK);
  EXPECT_EQ(state.dirtyStages(), kVertex);

  // A refused call changes nothing.
  state.ClearDirty();
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), DDERR_INVALIDPARAMS);
  EXPECT_EQ(state.dirtyStages(), 0u);
}

// Each stage of the renderer is told of the states it reads.
TEST_F(Device3DTest, EachStageIsMarkedByTheStatesItReads) {
  using namespace soft::stages;
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  soft::DeviceState& state = soft::Device3D::From(device)->state();
  struct Case {
    const char* what;
    D3DRENDERSTATETYPE renderState;
    DWORD value;
    soft::StageSet marked;
  };
  // Each value differs from the one in force on a new device; setting an equal value would mark
  // nothing and fail the row. The sets are compared exactly, so marking a stage too many fails as
  // well.
  const Case cases[] = {
      {"lighting", D3DRENDERSTATE_LIGHTING, FALSE, kVertex},
      {"clipping", D3DRENDERSTATE_CLIPPING, FALSE, kVertex | kClip},
      {"culling", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE, kSetup},
      {"line pattern", D3DRENDERSTATE_LINEPATTERN, 0x00010001, kRaster},
      {"colour key", D3DRENDERSTATE_COLORKEYENABLE, TRUE, kTexture},
      {"texture factor", D3DRENDERSTATE_TEXTUREFACTOR, 0x80808080, kCombine},
      {"fog colour", D3DRENDERSTATE_FOGCOLOR, 0x00FF0000, kFog},
      {"alpha test", D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER, kAlphaTest},
      {"blending", D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA, kBlend},
      {"depth test", D3DRENDERSTATE_ZFUNC, D3DCMP_LESS, kDepthStencil},
      {"dithering", D3DRENDERSTATE_DITHERENABLE, TRUE, kTarget},
  };
  // Collects the marks of all rows. If a stage is added to kAll without a row that marks it, the
  // check after the loop fails.
  soft::StageSet reached = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.ClearDirty();
    EXPECT_EQ(device->SetRenderState(c.renderState, c.value), D3D_OK);
    EXPECT_EQ(state.dirtyStages(), c.marked);
    reached |= state.dirtyStages();
  }
  EXPECT_EQ(reached, kAll) << "a stage no state marks";

  state.ClearDirty();
  // How a stage combines colours and how it samples its texture concern different parts of the
  // renderer, so the operation marks kCombine and the filter below marks kTexture.
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD), D3D_OK);
  EXPECT_EQ(state.dirtyStages(), kCombine);
  state.ClearDirty();
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR), D3D_OK);
  EXPECT_EQ(state.dirtyStages(), kTexture);
  state.ClearDirty();
  D3DVIEWPORT7 viewport = {1, 1, 4, 4, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&viewport), D3D_OK);
  EXPECT_EQ(state.dirtyStages(), kVertex | kClip);
}

// Sets a neighbour of the current value that the state takes (enumerated
// states refuse some) and expects it to mark a stage; refused ones mark none.
template <class Set>
void ExpectAnotherTakenValueMarksAStage(soft::DeviceState& state, DWORD value, Set set) {
  // The caller must pass a state with no marks, or an old mark would be taken for a new one.
  // Flipping the lowest bit switches an on/off state; the steps up and down help with
  // enumerations. For a value of 3 the candidates are 2, 4 and 2; for 0 they are 1, 1 and
  // 0xFFFFFFFF.
  for (DWORD other : {value ^ 1, value + 1, value - 1}) {
    if (set(other) != D3D_OK) {
      EXPECT_EQ(state.dirtyStages(), 0u) << "refused " << other << " marked a stage";
      continue;
    }
    EXPECT_NE(state.dirtyStages(), 0u) << other;
    // Stops at the first value taken, so the marks come from one change only.
    return;
  }
  ADD_FAILURE() << "no neighbour of " << value << " is taken";
}

// No state the device accepts changes without telling some stage, and none
// is marked by setting the value it already has.
TEST_F(Device3DTest, EveryAcceptedStateChangeMarksAStage) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  soft::DeviceState& state = soft::Device3D::From(device)->state();
  for (DWORD number = 0; number < 512; ++number) {
    const auto renderState = static_cast<D3DRENDERSTATETYPE>(number);
    DWORD value = 0;
    // The current value is read afresh for each state, so values changed by earlier rounds do no
    // harm.
    if (device->GetRenderState(renderState, &value) != D3D_OK) continue;
    SCOPED_TRACE(number);
    state.ClearDirty();
    EXPECT_EQ(device->SetRenderState(renderState, value), D3D_OK);
    EXPECT_EQ(state.dirtyStages(), 0u);
    // No clear is needed here, because the check above has just found the marks empty.
    ExpectAnotherTakenValueMarksAStage(state, value,
                                       [&](DWORD other) { return device->SetRenderState(renderState, other); });
  }
  for (DWORD number = 0; number < 64; ++number) {
    const auto stageState = static_cast<D3DTEXTURESTAGESTATETYPE>(number);
    DWORD value = 0;
    if (device->GetTextureStageState(2, stageState, &value) != D3D_OK) continue;
    SCOPED_TRACE(number);
    state.ClearDirty();
    EXPECT_EQ(device->SetTextureStageState(2, stageState, value), D3D_OK);
    EXPECT_EQ(state.dirtyStages(), 0u);
    ExpectAnotherTakenValueMarksAStage(
        state, value, [&](DWORD other) { return device->SetTextureStageState(2, stageState, other); });
  }
}

}  // namespace

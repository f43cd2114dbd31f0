// The values the 3D device takes for render states and texture stage
// states: Direct3D 7 refuses values outside the enumerations it checks with
// DDERR_INVALIDPARAMS and keeps what the state held.
#include <bit>
#include <string>

#include "platform/soft/d3d/device3d.h"
#include "tests/platform/device3d_fixture.h"

namespace {

// Checks which values the device accepts, by writing through the IDirect3DDevice7 interface and
// reading back through it. SetUp makes a new device for each test and keeps a pointer to the
// DeviceState behind it, which the refusal tests use to see whether a call marked anything dirty.
// Those tests record the old value, clear the dirty marks, make the bad call, and then compare the
// return code, the trace line, the value and the marks, in that order. The acceptance tests walk
// whole enumerations and read each value back.
class RenderStateValidationTest : public Device3DFixture {
 protected:
  void SetUp() override {
    Device3DFixture::SetUp();
    device_ = MakeDevice(MakeTarget());
    // A fatal failure here leaves SetUp before From sees a null device, and GoogleTest then skips
    // the test body.
    ASSERT_NE(device_, nullptr);
    // This borrows the device's own state rather than a copy, so changes made through device_ show
    // in it.
    state_ = &soft::Device3D::From(device_)->state();
  }

  DWORD RenderState(D3DRENDERSTATETYPE state) {
    // If the getter succeeded without writing, 0xBAD would come back, which matches none of the
    // values the tests spell out.
    DWORD value = 0xBAD;
    EXPECT_EQ(device_->GetRenderState(state, &value), D3D_OK);
    return value;
  }

  // Like RenderState, this reports a failed getter without stopping the test, so the remaining
  // cases still run.
  DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state) {
    DWORD value = 0xBAD;
    EXPECT_EQ(device_->GetTextureStageState(stage, state, &value), D3D_OK);
    return value;
  }

  IDirect3DDevice7* device_ = nullptr;
  soft::DeviceState* state_ = nullptr;
};

// The meaning of value depends on the table: one to be refused, one to be kept as given, or the
// expected default.
struct RenderStateCase {
  const char* what;
  D3DRENDERSTATETYPE state;
  DWORD value;
};

TEST_F(RenderStateValidationTest, ValuesOutsideTheCheckedEnumerationsAreRefusedAndNotStored) {
  // Enumerations that start at 1 are tried with 0 and with a value above their end: comparison
  // functions run from 1 to 8, so 0 and 9. Fog modes and anti-aliasing have a valid 0, so only too
  // large values appear. 0x80000000 is negative as a signed integer and would slip past an upper
  // bound compared as signed.
  const RenderStateCase refused[] = {
      {"fill mode 0", D3DRENDERSTATE_FILLMODE, 0},
      {"fill mode 7", D3DRENDERSTATE_FILLMODE, 7},
      {"cull mode 0", D3DRENDERSTATE_CULLMODE, 0},
      {"cull mode 4", D3DRENDERSTATE_CULLMODE, 4},
      {"shade mode 0", D3DRENDERSTATE_SHADEMODE, 0},
      {"shade mode 4", D3DRENDERSTATE_SHADEMODE, 4},
      {"z function 0", D3DRENDERSTATE_ZFUNC, 0},
      {"z function 9", D3DRENDERSTATE_ZFUNC, 9},
      {"alpha function 0", D3DRENDERSTATE_ALPHAFUNC, 0},
      {"alpha function 9", D3DRENDERSTATE_ALPHAFUNC, 9},
      {"stencil function 0", D3DRENDERSTATE_STENCILFUNC, 0},
      {"stencil function 9", D3DRENDERSTATE_STENCILFUNC, 9},
      {"source blend 0", D3DRENDERSTATE_SRCBLEND, 0},
      {"source blend 14", D3DRENDERSTATE_SRCBLEND, 14},
      {"destination blend 0", D3DRENDERSTATE_DESTBLEND, 0},
      {"destination blend 14", D3DRENDERSTATE_DESTBLEND, 14},
      {"table fog mode 4", D3DRENDERSTATE_FOGTABLEMODE, 4},
      {"vertex fog mode 4", D3DRENDERSTATE_FOGVERTEXMODE, 4},
      {"fog mode with the sign bit", D3DRENDERSTATE_FOGTABLEMODE, 0x80000000},
      {"stencil fail 0", D3DRENDERSTATE_STENCILFAIL, 0},
      {"stencil fail 9", D3DRENDERSTATE_STENCILFAIL, 9},
      {"stencil z fail 0", D3DRENDERSTATE_STENCILZFAIL, 0},
      {"stencil z fail 9", D3DRENDERSTATE_STENCILZFAIL, 9},
      {"stencil pass 0", D3DRENDERSTATE_STENCILPASS, 0},
      {"stencil pass 9", D3DRENDERSTATE_STENCILPASS, 9},
      {"anti-aliasing 3", D3DRENDERSTATE_ANTIALIAS, 3},
  };
  for (const RenderStateCase& c : refused) {
    SCOPED_TRACE(c.what);
    // The comparison is with whatever the state holds now, so the table needs no knowledge of
    // defaults.
    const DWORD before = RenderState(c.state);
    // Clearing comes after the read and right before the call, so any mark found later was left by
    // the refused call.
    state_->ClearDirty();
    soft::ClearTrace();
    EXPECT_EQ(device_->SetRenderState(c.state, c.value), DDERR_INVALIDPARAMS);
    // This must be read before the next getter call, which could add a line of its own; the
    // reference also points into the trace's storage.
    const std::string& line = soft::TraceLines().back();
    EXPECT_NE(line.find("SetRenderState(state=D3DRENDERSTATE_"), std::string::npos) << line;
    EXPECT_NE(line.find("-> DDERR_INVALIDPARAMS"), std::string::npos) << line;
    EXPECT_EQ(RenderState(c.state), before);
    // A refused value changes nothing, so no stage may be marked for renewal.
    EXPECT_EQ(state_->dirtyStages(), 0u);
  }
}

TEST_F(RenderStateValidationTest, EveryValueOfTheCheckedEnumerationsIsTaken) {
  // Both bounds are inclusive, and every value between them must be valid.
  struct Range {
    const char* what;
    D3DRENDERSTATETYPE state;
    DWORD first;
    DWORD last;
  };
  // These ranges complement the refusal table: source blends run from 1 to 13 here, while 0 and 14
  // are refused there.
  const Range ranges[] = {
      {"fill modes", D3DRENDERSTATE_FILLMODE, D3DFILL_POINT, D3DFILL_SOLID},
      {"cull modes", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE, D3DCULL_CCW},
      {"shade modes", D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT, D3DSHADE_PHONG},
      {"z functions", D3DRENDERSTATE_ZFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
      {"alpha functions", D3DRENDERSTATE_ALPHAFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
      {"stencil functions", D3DRENDERSTATE_STENCILFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
      {"source blends", D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA},
      {"destination blends", D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA},
      {"table fog modes", D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE, D3DFOG_LINEAR},
      {"vertex fog modes", D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE, D3DFOG_LINEAR},
      {"stencil fail operations", D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR},
      {"stencil z fail operations", D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR},
      {"stencil pass operations", D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR},
      {"anti-aliasing modes", D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE, D3DANTIALIAS_SORTINDEPENDENT},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.what);
    for (DWORD value = r.first; value <= r.last; ++value) {
      EXPECT_EQ(device_->SetRenderState(r.state, value), D3D_OK) << value;
      // Reading back inside the loop catches a value that is accepted but not stored, before the
      // next one overwrites it.
      EXPECT_EQ(RenderState(r.state), value);
    }
  }
}

// Direct3D 7 checks no enumeration for these: any value is kept as given.
TEST_F(RenderStateValidationTest, StatesWithoutAnEnumerationTakeAnyValue) {
  // Values must come back bit for bit: lighting set to 2 reads as 2, not as TRUE, and -5.0f reads
  // as 0xC0A00000.
  const RenderStateCase anyValue[] = {
      {"fog colour", D3DRENDERSTATE_FOGCOLOR, 0x12345678},
      {"fog start, a negative float", D3DRENDERSTATE_FOGSTART, std::bit_cast<DWORD>(-5.0f)},
      {"texture factor", D3DRENDERSTATE_TEXTUREFACTOR, 0},
      {"ambient", D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF},
      {"stencil reference", D3DRENDERSTATE_STENCILREF, 0xFFFFFFFF},
      {"lighting with another non-zero BOOL", D3DRENDERSTATE_LIGHTING, 2},
      {"z bias", D3DRENDERSTATE_ZBIAS, 0xFFFFFFFF},
  };
  for (const RenderStateCase& c : anyValue) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(device_->SetRenderState(c.state, c.value), D3D_OK);
    EXPECT_EQ(RenderState(c.state), c.value);
  }
}

// The states the library sends that Device3DTest's table of defaults does
// not name, at Direct3D 7's values for a new device.
TEST_F(RenderStateValidationTest, TheOtherStatesTheLibrarySendsStartAtDirect3DDefaults) {
  // Nothing is set before these reads, so they show what SetUp's new device holds.
  const RenderStateCase defaults[] = {
      {"anti-aliasing", D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},
      {"perspective correction", D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
      {"line pattern", D3DRENDERSTATE_LINEPATTERN, 0},
      {"alpha test", D3DRENDERSTATE_ALPHATESTENABLE, FALSE},
      {"alpha reference", D3DRENDERSTATE_ALPHAREF, 0},
      {"dither", D3DRENDERSTATE_DITHERENABLE, FALSE},
      {"fog", D3DRENDERSTATE_FOGENABLE, FALSE},
      {"specular", D3DRENDERSTATE_SPECULARENABLE, FALSE},
      {"z visible", D3DRENDERSTATE_ZVISIBLE, FALSE},
      {"stippled alpha", D3DRENDERSTATE_STIPPLEDALPHA, FALSE},
      {"fog colour", D3DRENDERSTATE_FOGCOLOR, 0},
      {"table fog mode", D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
      {"fog start", D3DRENDERSTATE_FOGSTART, std::bit_cast<DWORD>(0.0f)},
      {"edge anti-aliasing", D3DRENDERSTATE_EDGEANTIALIAS, FALSE},
      {"colour key", D3DRENDERSTATE_COLORKEYENABLE, FALSE},
      {"z bias", D3DRENDERSTATE_ZBIAS, 0},
      {"range fog", D3DRENDERSTATE_RANGEFOGENABLE, FALSE},
      {"stencil", D3DRENDERSTATE_STENCILENABLE, FALSE},
      {"stencil fail", D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP},
      {"stencil z fail", D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {"stencil reference", D3DRENDERSTATE_STENCILREF, 0},
      {"wrap 0", D3DRENDERSTATE_WRAP0, 0},
      {"wrap 7", D3DRENDERSTATE_WRAP7, 0},
      {"extents", D3DRENDERSTATE_EXTENTS, FALSE},
      {"ambient", D3DRENDERSTATE_AMBIENT, 0},
      {"vertex fog mode", D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE},
      {"colour-key blending", D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE},
      {"user clip planes", D3DRENDERSTATE_CLIPPLANEENABLE, 0},
  };
  // Only getters run in this loop, so the order of the rows does not matter.
  for (const RenderStateCase& c : defaults) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RenderState(c.state), c.value);
  }
}

struct StageStateCase {
  const char* what;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

TEST_F(RenderStateValidationTest, StageStateValuesOutsideTheirEnumerationsAreRefusedAndNotStored) {
  // The limits differ by filter: magnification runs from 1 to 5 and minification from 1 to 3, so 4
  // is refused for the latter alone. Texture operations end at 24, hence 25.
  const StageStateCase refused[] = {
      {"address 0", D3DTSS_ADDRESS, 0},
      {"address 5", D3DTSS_ADDRESS, 5},
      {"address u 0", D3DTSS_ADDRESSU, 0},
      {"address u 5", D3DTSS_ADDRESSU, 5},
      {"address v 0", D3DTSS_ADDRESSV, 0},
      {"address v 5", D3DTSS_ADDRESSV, 5},
      {"magnification 0", D3DTSS_MAGFILTER, 0},
      {"magnification 6", D3DTSS_MAGFILTER, 6},
      {"minification 0", D3DTSS_MINFILTER, 0},
      {"minification 4", D3DTSS_MINFILTER, 4},
      {"mip filter 0", D3DTSS_MIPFILTER, 0},
      {"mip filter 4", D3DTSS_MIPFILTER, 4},
      {"colour operation 0", D3DTSS_COLOROP, 0},
      {"colour operation 25", D3DTSS_COLOROP, 25},
      {"alpha operation 0", D3DTSS_ALPHAOP, 0},
      {"alpha operation 25", D3DTSS_ALPHAOP, 25},
  };
  // A second, later stage shows that the checks are not tied to stage 0.
  for (DWORD stage : {0u, 5u}) {
    for (const StageStateCase& c : refused) {
      SCOPED_TRACE(std::string(c.what) + " on stage " + std::to_string(stage));
      const DWORD before = StageState(stage, c.state);
      // D3DTSS_ADDRESS writes both axes, so u and v are saved separately to catch a refused call
      // that changed just one of them.
      const DWORD u = StageState(stage, D3DTSS_ADDRESSU);
      const DWORD v = StageState(stage, D3DTSS_ADDRESSV);
      state_->ClearDirty();
      EXPECT_EQ(device_->SetTextureStageState(stage, c.state, c.value), DDERR_INVALIDPARAMS);
      // The trace is not cleared here; the last line belongs to the call just made because no
      // getter has run since.
      EXPECT_NE(soft::TraceLines().back().find("-> DDERR_INVALIDPARAMS"), std::string::npos);
      EXPECT_EQ(StageState(stage, c.state), before);
      EXPECT_EQ(StageState(stage, D3DTSS_ADDRESSU), u);
      EXPECT_EQ(StageState(stage, D3DTSS_ADDRESSV), v);
      EXPECT_EQ(state_->dirtyStages(), 0u);
    }
  }
}

TEST_F(RenderStateValidationTest, EveryValueOfTheStageStateEnumerationsIsTaken) {
  struct Range {
    const char* what;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD first;
    DWORD last;
  };
  // Each filter state has its own enumeration, so the bounds of one cannot be reused for another.
  const Range ranges[] = {
      {"address modes", D3DTSS_ADDRESS, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER},
      {"address modes of u", D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER},
      {"address modes of v", D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER},
      {"magnification filters", D3DTSS_MAGFILTER, D3DTFG_POINT, D3DTFG_ANISOTROPIC},
      {"minification filters", D3DTSS_MINFILTER, D3DTFN_POINT, D3DTFN_ANISOTROPIC},
      {"mip filters", D3DTSS_MIPFILTER, D3DTFP_NONE, D3DTFP_LINEAR},
      {"colour operations", D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_DOTPRODUCT3},
      {"alpha operations", D3DTSS_ALPHAOP, D3DTOP_DISABLE, D3DTOP_DOTPRODUCT3},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.what);
    for (DWORD value = r.first; value <= r.last; ++value) {
      // All rows use stage 1, and each value overwrites the one before, so after the loops both
      // its axes hold D3DTADDRESS_BORDER.
      EXPECT_EQ(device_->SetTextureStageState(1, r.state, value), D3D_OK) << value;
      EXPECT_EQ(StageState(1, r.state), value);
    }
  }
  // D3DTSS_ADDRESS sets both axes.
  ASSERT_EQ(device_->SetTextureStageState(2, D3DTSS_ADDRESS, D3DTADDRESS_BORDER), D3D_OK);
  // Stage 2 has not been touched before in this test, so the border mode can only come from the
  // single D3DTSS_ADDRESS call; on stage 1 it would already be there.
  EXPECT_EQ(StageState(2, D3DTSS_ADDRESSU), DWORD{D3DTADDRESS_BORDER});
  EXPECT_EQ(StageState(2, D3DTSS_ADDRESSV), DWORD{D3DTADDRESS_BORDER});
}

}  // namespace

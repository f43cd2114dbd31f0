// The state a new 3D device is put in: what reaches the platform, in which
// order, and what the device records when a step fails.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "platform/soft/d3d/device3d_state.h"
#include "tests/common/device_fixture.h"
#include "tests/common/sent_states.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

using test::SentState;
using test::SentStates;

const std::vector<SentState> kDefaultTable = {
    {"D3DRENDERSTATE_ANTIALIAS", D3DANTIALIAS_NONE},
    {"D3DRENDERSTATE_TEXTUREPERSPECTIVE", 1},
    {"D3DRENDERSTATE_ZENABLE", D3DZB_TRUE},
    {"D3DRENDERSTATE_FILLMODE", D3DFILL_SOLID},
    {"D3DRENDERSTATE_SHADEMODE", D3DSHADE_GOURAUD},
    {"D3DRENDERSTATE_LINEPATTERN", 0xFFFF0001},
    {"D3DRENDERSTATE_ZWRITEENABLE", 1},
    {"D3DRENDERSTATE_ALPHATESTENABLE", 0},
    {"D3DRENDERSTATE_LASTPIXEL", 0},
    {"D3DRENDERSTATE_SRCBLEND", D3DBLEND_SRCALPHA},
    {"D3DRENDERSTATE_DESTBLEND", D3DBLEND_INVSRCALPHA},
    {"D3DRENDERSTATE_CULLMODE", D3DCULL_CCW},
    {"D3DRENDERSTATE_ZFUNC", D3DCMP_LESSEQUAL},
    {"D3DRENDERSTATE_ALPHAREF", 0xFF},
    {"D3DRENDERSTATE_ALPHAFUNC", D3DCMP_ALWAYS},
    {"D3DRENDERSTATE_DITHERENABLE", 0},
    {"D3DRENDERSTATE_ALPHABLENDENABLE", 0},
    {"D3DRENDERSTATE_FOGENABLE", 0},
    {"D3DRENDERSTATE_SPECULARENABLE", 0},
    {"D3DRENDERSTATE_STIPPLEDALPHA", 0},
    {"D3DRENDERSTATE_FOGCOLOR", 0},
    {"D3DRENDERSTATE_FOGTABLEMODE", D3DFOG_NONE},
    {"D3DRENDERSTATE_EDGEANTIALIAS", 0},
    {"D3DRENDERSTATE_COLORKEYENABLE", 0},
    {"D3DRENDERSTATE_ZBIAS", 0},
    {"D3DRENDERSTATE_RANGEFOGENABLE", 0},
    {"D3DRENDERSTATE_STENCILENABLE", 0},
    {"D3DRENDERSTATE_STENCILFAIL", D3DSTENCILOP_KEEP},
    {"D3DRENDERSTATE_STENCILZFAIL", D3DSTENCILOP_KEEP},
    {"D3DRENDERSTATE_STENCILPASS", D3DSTENCILOP_KEEP},
    {"D3DRENDERSTATE_STENCILFUNC", D3DCMP_ALWAYS},
    {"D3DRENDERSTATE_STENCILREF", 0},
    {"D3DRENDERSTATE_STENCILMASK", 0},
    {"D3DRENDERSTATE_STENCILWRITEMASK", 0xFFFFFFFF},
    {"D3DRENDERSTATE_TEXTUREFACTOR", 0xFFFFFFFF},
    {"D3DRENDERSTATE_WRAP0", 0},
    {"D3DRENDERSTATE_WRAP1", 0},
    {"D3DRENDERSTATE_WRAP2", 0},
    {"D3DRENDERSTATE_WRAP3", 0},
    {"D3DRENDERSTATE_WRAP4", 0},
    {"D3DRENDERSTATE_WRAP5", 0},
    {"D3DRENDERSTATE_WRAP6", 0},
    {"D3DRENDERSTATE_WRAP7", 0},
    {"D3DRENDERSTATE_CLIPPING", 1},
    {"D3DRENDERSTATE_LIGHTING", 1},
    {"D3DRENDERSTATE_EXTENTS", 0},
    {"D3DRENDERSTATE_AMBIENT", 0},
    {"D3DRENDERSTATE_FOGVERTEXMODE", D3DFOG_NONE},
    {"D3DRENDERSTATE_COLORVERTEX", 0},
    {"D3DRENDERSTATE_LOCALVIEWER", 0},
    {"D3DRENDERSTATE_NORMALIZENORMALS", 0},
    {"D3DRENDERSTATE_COLORKEYBLENDENABLE", 0},
    {"D3DRENDERSTATE_DIFFUSEMATERIALSOURCE", D3DMCS_COLOR1},
    {"D3DRENDERSTATE_SPECULARMATERIALSOURCE", D3DMCS_COLOR1},
    {"D3DRENDERSTATE_AMBIENTMATERIALSOURCE", D3DMCS_COLOR1},
    {"D3DRENDERSTATE_EMISSIVEMATERIALSOURCE", D3DMCS_COLOR1},
    {"D3DRENDERSTATE_VERTEXBLEND", D3DVBLEND_DISABLE},
    {"D3DRENDERSTATE_CLIPPLANEENABLE", 0},
};

// After the table: the cached states, stage 0, blending and the rest.
const std::vector<SentState> kAfterTable = {
    {"D3DRENDERSTATE_FILLMODE", D3DFILL_SOLID},
    {"D3DRENDERSTATE_CULLMODE", D3DCULL_CCW},
    {"D3DRENDERSTATE_SHADEMODE", D3DSHADE_GOURAUD},
    {"D3DTSS_COLOROP", D3DTOP_MODULATE},
    {"D3DTSS_COLORARG1", D3DTA_TEXTURE},
    {"D3DTSS_COLORARG2", D3DTA_DIFFUSE},
    {"D3DTSS_ALPHAOP", D3DTOP_MODULATE},
    {"D3DTSS_ALPHAARG1", D3DTA_TEXTURE},
    {"D3DTSS_ALPHAARG2", D3DTA_DIFFUSE},
    {"D3DRENDERSTATE_SRCBLEND", D3DBLEND_SRCALPHA},
    {"D3DRENDERSTATE_DESTBLEND", D3DBLEND_INVSRCALPHA},
    {"D3DRENDERSTATE_ZVISIBLE", 0},
    {"D3DRENDERSTATE_SPECULARENABLE", 0},
    {"D3DTSS_ADDRESS", D3DTADDRESS_WRAP},
    {"D3DRENDERSTATE_COLORKEYENABLE", 0},
    {"D3DRENDERSTATE_DITHERENABLE", 1},
    {"D3DRENDERSTATE_COLORVERTEX", 0},
    {"D3DRENDERSTATE_NORMALIZENORMALS", 0},
};

// After the lighting read-back, the caches the table does not set: the fog
// start and end (1.0 and 100.0), which a new device holds as 0.0 and 1.0.
const std::vector<SentState> kResentFromTheCaches = {
    {"D3DRENDERSTATE_FOGSTART", 0x3F800000}, {"D3DRENDERSTATE_FOGEND", 0x42C80000},
};

TEST_F(DeviceTest, StartUpSendsTheTableThenTheCachedStates) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  std::vector<SentState> expected = kDefaultTable;
  expected.insert(expected.end(), kAfterTable.begin(), kAfterTable.end());
  expected.insert(expected.end(), kResentFromTheCaches.begin(), kResentFromTheCaches.end());
  EXPECT_EQ(SentStates(), expected);
  EXPECT_TRUE(test::TraceHasInOrder({"D3DRENDERSTATE_NORMALIZENORMALS", ".GetRenderState(state=D3DRENDERSTATE_LIGHTING",
                                     ".SetMaterial("}));
  EXPECT_TRUE(d_->renderStates.m_lightingEnabled);
  EXPECT_TRUE(d_->IsZBufferEnabled());
  EXPECT_EQ(d_->renderStates.m_stencilParameters.function, CompareFunction::Always);
  EXPECT_EQ(d_->renderStates.m_stencilParameters.mask, 0u);

  D3DMATERIAL7 material{};
  ASSERT_EQ(d_->display.m_d3dDevice->GetMaterial(&material), D3D_OK);
  uint32_t ambientBits = 0;
  std::memcpy(&ambientBits, &material.ambient.r, sizeof ambientBits);
  EXPECT_EQ(ambientBits, 0x3E99999Au);
  EXPECT_EQ(material.diffuse.r, 1.0f);
  EXPECT_EQ(material.emissive.a, 1.0f);
  EXPECT_EQ(material.power, 0.0f);
  DWORD lighting = 0;
  d_->display.m_d3dDevice->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting);
  EXPECT_EQ(lighting, 1u);
}

// A failing state call ends the chain: nothing after it is sent, the
// material is not set, and the device records the failure.
TEST_F(DeviceTest, FailingStateStopsTheChain) {
  struct Case {
    const char* method;
    int nth;
    std::size_t statesSent;  // calls made, the failing one included
  };
  // The table has 58 states, so calls 58 and 59 are its last state and the first cached one. Three
  // cached render states precede the first texture stage state, which makes that 58 + 3 + 1 = 62.
  // Reading lighting comes after all 76 states and adds none itself.
  const Case cases[] = {
      {"IDirect3DDevice7::SetRenderState", 1, 1},
      {"IDirect3DDevice7::SetRenderState", 30, 30},
      {"IDirect3DDevice7::SetRenderState", 58, 58},
      {"IDirect3DDevice7::SetRenderState", 59, 59},
      {"IDirect3DDevice7::SetTextureStageState", 1, 62},
      {"IDirect3DDevice7::GetRenderState", 1, kDefaultTable.size() + kAfterTable.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " #" + std::to_string(c.nth));
    // Values unlike the defaults, so that the checks below can tell a reset from fields nobody
    // touched.
    d_->renderStates.m_stencilParameters = StencilParameters{CompareFunction::Less, 2, 3, StencilOperation::DecrementSaturate, StencilOperation::Invert, StencilOperation::Increment};
    soft::FailCall(c.method, c.nth, DDERR_GENERIC);
    EXPECT_FALSE(Start(ModeOf(640, 480, 32), false));
    soft::ClearFaults();
    EXPECT_EQ(SentStates().size(), c.statesSent);
    EXPECT_TRUE(soft::TraceLinesContaining(".SetMaterial(").empty());
    // Construction sets this flag to 1, so the failed chain must have cleared it.
    EXPECT_FALSE(d_->IsZBufferEnabled());
    EXPECT_FALSE(d_->renderStates.m_lightingEnabled);
    // The stencil fields are reset even when the very first state call fails.
    EXPECT_EQ(d_->renderStates.m_stencilParameters.function, CompareFunction::Always);
    EXPECT_EQ(d_->renderStates.m_stencilParameters.mask, 0u);
    EXPECT_FALSE(d_->IsStarted());
    // Shuts the device down even though start-up failed, so that the next case does not begin with
    // leftovers of this one.
    d_->Shutdown();
  }
}

TEST_F(DeviceTest, FailedMaterialLeavesZBufferFlagClear) {
  soft::FailCall("IDirect3DDevice7::SetMaterial", 1, DDERR_GENERIC);
  EXPECT_FALSE(Start(ModeOf(640, 480, 32), false));
  // Lighting was read back before the material was set, so its flag is already true, whereas the
  // z-buffer flag waits for the material to succeed.
  EXPECT_TRUE(d_->renderStates.m_lightingEnabled);
  EXPECT_FALSE(d_->IsZBufferEnabled());
}

}  // namespace

namespace {

using Variant = CGFXD3DDevice::InitialStateVariant;

// Three lights of the engine, listed newest first as the device keeps them.
class RebuildStateTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    for (uint32_t index = 0; index < 3; ++index) {
      LightRecord& light = lights_[index];
      light = LightRecord{};
      light.index = index;
      // Only the middle light is off, so the enable calls must follow each record's own flag.
      light.enabled = index == 1 ? 0 : 1;
      light.light.dltType = D3DLIGHT_DIRECTIONAL;
      light.light.dvDirection.z = 1.0f;
      // Each record points to the one made before it, which gives the walk 2, 1, 0 and then null.
      light.next = index > 0 ? &lights_[index - 1] : nullptr;
    }
    d_->lights.m_lightList = &lights_[2];
    // Start-up has sent its own states; clearing them lets the tests count from the first call of
    // ApplyInitialState.
    soft::ClearTrace();
  }
  void TearDown() override {
    // The records are members of this fixture, not the device's own, so they are taken off its
    // list before the base class tears the device down.
    d_->lights.m_lightList = nullptr;
    DeviceTest::TearDown();
  }
  LightRecord lights_[3];
};

TEST_F(RebuildStateTest, RestoreResendsTheEnginesStatesAndLights) {
  // Changes the engine's field without sending anything, so the new cull mode can reach the
  // platform only through the call below.
  d_->renderStates.m_cullMode = CullMode::None;
  EXPECT_TRUE(d_->ApplyInitialState(Variant::Restore, true));
  std::vector<SentState> sent = SentStates();
  // Guards the fixed indexes used next. Index 11 is the table's cull mode; index 59 comes after
  // the 58 table states and the cached fill mode.
  ASSERT_GT(sent.size(), 60u);
  EXPECT_EQ(sent[11], (SentState{"D3DRENDERSTATE_CULLMODE", D3DCULL_CCW})) << "the table first";
  EXPECT_EQ(sent[59], (SentState{"D3DRENDERSTATE_CULLMODE", D3DCULL_NONE})) << "then the engine's cull mode";
  EXPECT_TRUE(soft::TraceLinesContaining(".GetRenderState(").empty()) << "a restore reads no lighting back";
  // Lights go out in list order, newest first, and a disabled one gets an explicit FALSE instead
  // of being left out.
  EXPECT_TRUE(test::TraceHasInOrder({".SetMaterial(", ".SetLight(index=2", ".LightEnable(index=2, enable=TRUE)",
                                     ".SetLight(index=1", ".LightEnable(index=1, enable=FALSE)", ".SetLight(index=0",
                                     ".LightEnable(index=0, enable=TRUE)"}));
}

// A light the device refuses does not keep the engine's other lights out of
// the new device; the answer says that one failed.
TEST_F(RebuildStateTest, ARefusedLightLeavesTheOthersInForce) {
  soft::FailCall("IDirect3DDevice7::SetLight", 2, DDERR_GENERIC);
  EXPECT_FALSE(d_->ApplyInitialState(Variant::ModeSwitch, true));
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::SetLight"), 3);
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::LightEnable"), 2) << "the refused light is not enabled";
  const soft::DeviceState& held = *soft::DeviceStateOf(d_->display.m_d3dDevice);
  ASSERT_NE(held.light(0), nullptr);
  ASSERT_NE(held.light(2), nullptr);
  EXPECT_EQ(held.light(1), nullptr);
  EXPECT_TRUE(held.light(0)->enabled);
  EXPECT_TRUE(held.light(2)->enabled);
  EXPECT_TRUE(d_->IsZBufferEnabled()) << "the material step had succeeded";
}

TEST_F(RebuildStateTest, NotReadySendsNothingButStillWritesTheFields) {
  for (Variant variant : {Variant::StartUp, Variant::Restore, Variant::ModeSwitch}) {
    // The fields are set against the expected outcome on each round, since the round before has
    // already changed them.
    d_->renderStates.m_lightingEnabled = true;
    d_->renderStates.m_zBufferEnabled = 1;
    d_->renderStates.m_stencilParameters = StencilParameters{CompareFunction::Less, 2, 3, StencilOperation::DecrementSaturate, StencilOperation::Invert, StencilOperation::Increment};
    soft::ClearTrace();
    // With false as the second argument nothing reaches the platform, yet the call fails and the
    // recorded fields change as after a failed chain.
    EXPECT_FALSE(d_->ApplyInitialState(variant, false));
    EXPECT_TRUE(soft::TraceLines().empty());
    EXPECT_FALSE(d_->IsZBufferEnabled());
    // Start-up and mode switch clear the flag, while a restore keeps the engine's value, in line
    // with its not reading lighting back.
    EXPECT_EQ(d_->renderStates.m_lightingEnabled, variant == Variant::Restore) << "a restore leaves the lighting flag";
    EXPECT_EQ(d_->renderStates.m_stencilParameters.function, CompareFunction::Always);
  }
}

}  // namespace

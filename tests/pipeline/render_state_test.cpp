// The render-state cache: which engine calls reach the 3D device, with what
// value, and what each answers; the capability queries; fog, lights,
// ambient light and materials.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/soft/d3d/device3d_state.h"
#include "tests/common/device_fixture.h"
#include "tests/common/sent_states.h"

namespace {

using test::DeviceTest;
using test::ModeOf;
using test::SentState;
using test::SentStates;

// Every test on this fixture begins with a device running at 640 x 480 x 32 and an empty trace. A
// test that needs another first start, or a changed machine before it, derives from DeviceTest
// directly and calls Start itself.
class RenderStateTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A failed ASSERT here makes googletest skip the test body, so no test goes on to use a device
    // that did not start.
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    soft::ClearTrace();
  }
  // Calls one setter on a fresh trace and answers what it sent.
  std::vector<SentState> SentBy(const std::function<void()>& call) {
    // Clearing comes before the call, so states sent by earlier setup lines never count. The trace
    // is left as it is afterwards, and a later check can still read what this call sent.
    soft::ClearTrace();
    call();
    return SentStates();
  }
};

// Each setter from the fresh start-up cache: the answer, and what reached
// the device (nothing when the value was already cached).
TEST_F(RenderStateTest, CachedSettersSendOnlyWhatChanged) {
  // The answer and the sent list are checked separately because neither implies the other: an
  // already cached value sends nothing, yet shade mode answers false for it and dither answers
  // true.
  struct Case {
    const char* name;
    std::function<bool(CGFXDevice&)> call;
    bool answer;
    std::vector<SentState> sent;
  };
  // Values outside a mapping table take its default, so cull 7 becomes D3DCULL_CW and blend mode 9
  // the pair of mode 0. The same number can mean two comparisons: 1 is "always" for the z function
  // but "less" for the alpha function. Alpha references are clamped and then scaled by 255: 0.5
  // gives 127.5, a tie that goes to the even 128, and 1.7 becomes 1.0, then 255.
  const std::vector<Case> cases = {
      {"shade mode already 1", [](CGFXDevice& d) { return d.SetShadeMode(1); }, false, {}},
      {"shade mode 3 is Gouraud", [](CGFXDevice& d) { return d.SetShadeMode(3); }, true,
       {{"D3DRENDERSTATE_SHADEMODE", D3DSHADE_GOURAUD}}},
      {"alpha blend already off", [](CGFXDevice& d) { return d.SetAlphaBlendEnabled(0); }, false, {}},
      {"dither already on", [](CGFXDevice& d) { return d.SetDitherEnabled(1); }, true, {}},
      {"dither as the byte given", [](CGFXDevice& d) { return d.SetDitherEnabled(2); }, true,
       {{"D3DRENDERSTATE_DITHERENABLE", 2}}},
      {"colour key as a flag", [](CGFXDevice& d) { return d.SetColorKeyEnabled(5); }, true,
       {{"D3DRENDERSTATE_COLORKEYENABLE", 1}}},
      {"cull 7 is clockwise", [](CGFXDevice& d) { return d.SetCullMode(7); }, true,
       {{"D3DRENDERSTATE_CULLMODE", D3DCULL_CW}}},
      {"fill already solid", [](CGFXDevice& d) { return d.SetFillMode(2); }, true, {}},
      {"z write already on", [](CGFXDevice& d) { return d.SetZWriteEnabled(1); }, true, {}},
      {"texture address mirror", [](CGFXDevice& d) { return d.SetTextureAddressMode(1); }, true,
       {{"D3DTSS_ADDRESS", D3DTADDRESS_MIRROR}}},
      {"alpha test sent even when off", [](CGFXDevice& d) { return d.SetAlphaTestEnabled(0); }, true,
       {{"D3DRENDERSTATE_ALPHATESTENABLE", 0}}},
      {"z function 1 is always", [](CGFXDevice& d) { return d.SetZFunction(1); }, true,
       {{"D3DRENDERSTATE_ZFUNC", D3DCMP_ALWAYS}}},
      {"blend mode add", [](CGFXDevice& d) { return d.SetBlendMode(2); }, true,
       {{"D3DRENDERSTATE_SRCBLEND", D3DBLEND_ONE}, {"D3DRENDERSTATE_DESTBLEND", D3DBLEND_ONE}}},
      {"blend mode 9 is the pair of 0", [](CGFXDevice& d) { return d.SetBlendMode(9); }, true,
       {{"D3DRENDERSTATE_SRCBLEND", D3DBLEND_SRCALPHA}, {"D3DRENDERSTATE_DESTBLEND", D3DBLEND_INVSRCALPHA}}},
      {"alpha function 1 at 0.5 rounds to even", [](CGFXDevice& d) { return d.SetAlphaFunction(1, 0.5f); }, true,
       {{"D3DRENDERSTATE_ALPHAREF", 128}, {"D3DRENDERSTATE_ALPHAFUNC", D3DCMP_LESS}}},
      {"alpha reference clamped", [](CGFXDevice& d) { return d.SetAlphaFunction(7, 1.7f); }, true,
       {{"D3DRENDERSTATE_ALPHAREF", 255}, {"D3DRENDERSTATE_ALPHAFUNC", D3DCMP_ALWAYS}}},
      {"clipping is not cached", [](CGFXDevice& d) { return d.SetClippingEnabled(1); }, true,
       {{"D3DRENDERSTATE_CLIPPING", 1}}},
      {"vsync in a window", [](CGFXDevice& d) { return d.SetVSyncEnabled(0); }, false, {}},
      {"anti-aliasing with the start-up hint", [](CGFXDevice& d) { return d.SetAntialiasEnabled(1); }, true,
       {{"D3DRENDERSTATE_ANTIALIAS", D3DANTIALIAS_SORTINDEPENDENT}}},
      {"null z bias", [](CGFXDevice& d) { return d.SetZBias(nullptr); }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh start per case resets the caches. Otherwise a value set by one case, such as dither
    // 2, would decide whether a later case sends anything.
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    soft::ClearTrace();
    EXPECT_EQ(c.call(*d_), c.answer);
    // Whole lists are compared, so an extra state or a swapped order fails just as a missing state
    // does.
    EXPECT_EQ(SentStates(), c.sent);
  }
}

TEST_F(RenderStateTest, CachesFollowTheirRules) {
  // The cache keeps the engine's number, not the Direct3D value. Both 7 and 0 map to D3DCULL_CW,
  // yet going from 7 to 0 sends that same value again.
  EXPECT_TRUE(d_->SetCullMode(7));
  EXPECT_EQ(SentBy([&] { d_->SetCullMode(0); }), (std::vector<SentState>{{"D3DRENDERSTATE_CULLMODE", D3DCULL_CW}}))
      << "the cache holds 7, so 0 differs";

  // Z write starts as on, so reading it back as off after the failed call shows that the requested
  // 0 was stored. The specular check below works the other way round: the requested 1 must not
  // show up in the getter.
  soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->SetZWriteEnabled(0));
  EXPECT_FALSE(d_->IsZWriteEnabled()) << "z write is cached whatever the device answered";
  soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->SetSpecularEnabled(1));
  EXPECT_FALSE(d_->IsSpecularEnabled()) << "specular is cached only on success";
  soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->SetBlendMode(1));
  EXPECT_EQ(d_->GetBlendMode(), 1) << "the blend mode is stored whatever happened";

  // Both outputs start at 0, so 7 and 1.0 can only come from the getter. The 1.0 shows that the
  // reference is clamped before it is cached, not just on its way to the device.
  int32_t function = 0;
  float reference = 0;
  EXPECT_TRUE(d_->SetAlphaFunction(7, 1.7f));
  EXPECT_TRUE(d_->GetAlphaFunction(&function, &reference));
  EXPECT_EQ(function, 7);
  EXPECT_EQ(reference, 1.0f);

  int32_t bias = 3;
  EXPECT_TRUE(d_->SetZBias(&bias));
  EXPECT_EQ(d_->GetZBias(), 3);
  EXPECT_EQ(SentBy([&] { d_->SetZBias(&bias); }).size(), 1u) << "the bias has no comparison";
}

// Above 640 x 480 start-up gives no anti-aliasing hint, so the setter
// answers false and keeps its cache.
TEST_F(DeviceTest, AntialiasingWithoutTheHintChangesNothing) {
  // This test uses DeviceTest so that its only start is at 800 x 600. RenderStateTest would
  // already have started at 640 x 480, where the hint exists.
  ASSERT_TRUE(Start(ModeOf(800, 600, 32), true));
  soft::ClearTrace();
  EXPECT_FALSE(d_->SetAntialiasEnabled(1));
  EXPECT_TRUE(SentStates().empty());
  EXPECT_FALSE(d_->IsAntialiasEnabled());
}

TEST_F(RenderStateTest, ZBufferSwitchSendsTheWriteFlagToo) {
  // With 0 already cached as the write flag, DisableZBuffer must still send ZWRITEENABLE 0 after
  // ZENABLE, so the switch does not compare the write flag with its cache.
  ASSERT_TRUE(d_->SetZWriteEnabled(0));
  EXPECT_EQ(SentBy([&] { EXPECT_TRUE(d_->DisableZBuffer()); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_ZENABLE", D3DZB_FALSE}, {"D3DRENDERSTATE_ZWRITEENABLE", 0}}));
  EXPECT_FALSE(d_->IsZBufferEnabled());
  // The flag is false from the disable above. If a failed enable stored its value anyway, the
  // getter would answer true here.
  soft::FailCall("IDirect3DDevice7::SetRenderState", 2, DDERR_GENERIC);
  EXPECT_FALSE(d_->EnableZBuffer());
  EXPECT_FALSE(d_->IsZBufferEnabled()) << "the flag changes only when both states went through";
}

// The capability queries read the chosen 3D device's description, so a
// machine without a capability answers false for it.
TEST_F(DeviceTest, CapabilityQueriesFollowTheDevice) {
  struct Case {
    const char* name;
    std::function<void(D3DDEVICEDESC7&)> takeAway;
    std::function<bool(CGFXDevice&)> query;
  };
  // Colour key and alpha blend both depend on D3DDEVCAPS_DRAWPRIMTLVERTEX, so clearing that one
  // bit is enough to turn either answer to false. Fog needs the table-fog raster bit, and stencil
  // needs some bit in dwStencilCaps.
  const std::vector<Case> cases = {
      {"colour key", [](D3DDEVICEDESC7& d) { d.dwDevCaps &= ~D3DDEVCAPS_DRAWPRIMTLVERTEX; },
       [](CGFXDevice& d) { return d.IsColorKeySupported(); }},
      {"alpha blend", [](D3DDEVICEDESC7& d) { d.dwDevCaps &= ~D3DDEVCAPS_DRAWPRIMTLVERTEX; },
       [](CGFXDevice& d) { return d.IsAlphaBlendSupported(); }},
      {"fog", [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwRasterCaps &= ~D3DPRASTERCAPS_FOGTABLE; },
       [](CGFXDevice& d) { return d.IsFogSupported(); }},
      {"stencil", [](D3DDEVICEDESC7& d) { d.dwStencilCaps = 0; }, [](CGFXDevice& d) { return d.IsStencilSupported(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round leaves its reduced machine in place, so the default one has to be put
    // back before the positive check.
    UseMachine(soft::DefaultMachine());
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    EXPECT_TRUE(c.query(*d_)) << "the default machine has it";
    // The device is shut down before the machine is swapped, so the next Start chooses its 3D
    // device from the changed description.
    d_->Shutdown();
    soft::Machine machine = soft::DefaultMachine();
    // The capability is removed from every 3D device of the first adapter, so the result does not
    // depend on which of them Start picks.
    for (soft::DeviceSpec3D& device : machine.adapters[0].devices) c.takeAway(device.desc);
    UseMachine(machine);
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    EXPECT_FALSE(c.query(*d_));
    d_->Shutdown();
  }
  for (int32_t mode : {-1, 3}) {
    EXPECT_FALSE(d_->IsShadeModeSupported(mode));
    EXPECT_FALSE(d_->IsBlendModeSupported(mode));
    // The expression keeps -1 as it is and turns 3 into 4, so light types are tried at -1 and 4,
    // while shade and blend modes are tried at -1 and 3.
    EXPECT_FALSE(d_->IsLightTypeSupported(mode + 1 == 0 ? -1 : 4));
  }
  // The loop ended with a Shutdown, so this answer comes without a running device.
  EXPECT_TRUE(d_->IsCullModeSupported(2));
}

// Stencil parameters answer false even when every state went through.
TEST_F(RenderStateTest, StencilParametersAreSentInOrderAndCachedWhenAllWent) {
  ASSERT_TRUE(d_->IsStencilSupported());
  // The struct holds the mask (0xFF) before the reference (3), while the device gets the reference
  // first. The three operations are fail, z fail and pass, and only the last differs, so a pass
  // value landing in another slot would show. The write mask is no part of the struct and goes out
  // with all bits set.
  const StencilParameters parameters{CompareFunction::Always, 0xFF, 3, StencilOperation::Keep, StencilOperation::Keep,
                                     StencilOperation::Replace};
  EXPECT_EQ(SentBy([&] { EXPECT_FALSE(d_->SetStencilParameters(&parameters)); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_STENCILFUNC", D3DCMP_ALWAYS},
                                    {"D3DRENDERSTATE_STENCILREF", 3},
                                    {"D3DRENDERSTATE_STENCILMASK", 0xFF},
                                    {"D3DRENDERSTATE_STENCILFAIL", D3DSTENCILOP_KEEP},
                                    {"D3DRENDERSTATE_STENCILZFAIL", D3DSTENCILOP_KEEP},
                                    {"D3DRENDERSTATE_STENCILPASS", D3DSTENCILOP_REPLACE},
                                    {"D3DRENDERSTATE_STENCILWRITEMASK", 0xFFFFFFFF}}));
  // The struct starts zeroed, so 3 and Replace must come from the cache. The getter answers false
  // even though it fills the struct, and false for null too, so a caller cannot use the answer to
  // tell whether the output was written.
  StencilParameters out{};
  EXPECT_FALSE(d_->GetStencilParameters(&out));
  EXPECT_EQ(out.reference, 3u);
  EXPECT_EQ(out.passOperation, StencilOperation::Replace);
  EXPECT_FALSE(d_->SetStencilParameters(nullptr));
  EXPECT_FALSE(d_->GetStencilParameters(nullptr));

  EXPECT_TRUE(d_->SetStencilEnabled(3));
  EXPECT_TRUE(d_->IsStencilEnabled()) << "read back from the device";
}

// The fog sequence: parameters are ignored while fog is off, switching on
// keeps the initial cache, and switching off sends the saved values again.
TEST_F(RenderStateTest, FogSequence) {
  // The members are start, end, red, green and blue. Start and end reach the device as the raw
  // bits of the float: 10.0 is 0x41200000 and 200.0 is 0x43480000. The colour 1, 0.5, 0 packs to
  // 0xFFFF8000.
  const FogParameters near{10, 200, 1, 0.5f, 0};
  EXPECT_TRUE(d_->SetFogParameters(&near));
  EXPECT_TRUE(SentStates().empty());
  EXPECT_EQ(SentBy([&] { EXPECT_TRUE(d_->SetFogEnabled(1)); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_FOGENABLE", 1}}));
  // An end of 100 rather than 200 shows that the values given while fog was off were dropped,
  // although that call answered true.
  FogParameters out{};
  d_->GetFogParameters(&out);
  EXPECT_EQ(out.end, 100.0f);
  EXPECT_EQ(SentBy([&] { d_->SetFogParameters(&near); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_FOGTABLEMODE", D3DFOG_LINEAR},
                                    {"D3DRENDERSTATE_FOGSTART", 0x41200000},
                                    {"D3DRENDERSTATE_FOGEND", 0x43480000},
                                    {"D3DRENDERSTATE_FOGCOLOR", 0xFFFF8000}}));
  // Only the end differs from the previous set, so start and colour are skipped as unchanged. The
  // table mode has no such comparison and goes out each time.
  const FogParameters far{10, 300, 1, 0.5f, 0};
  EXPECT_EQ(SentBy([&] { d_->SetFogParameters(&far); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_FOGTABLEMODE", D3DFOG_LINEAR},
                                    {"D3DRENDERSTATE_FOGEND", 0x43960000}}));
  EXPECT_EQ(SentBy([&] { EXPECT_TRUE(d_->SetFogEnabled(0)); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_FOGENABLE", 0},
                                    {"D3DRENDERSTATE_FOGTABLEMODE", D3DFOG_LINEAR},
                                    {"D3DRENDERSTATE_FOGSTART", 0x41200000},
                                    {"D3DRENDERSTATE_FOGEND", 0x43960000},
                                    {"D3DRENDERSTATE_FOGCOLOR", 0xFFFF8000}}));
  d_->GetFogParameters(&out);
  EXPECT_EQ(out.end, 300.0f);
}

// Switching fog on again resets the parameter cache; the device's values
// follow it, so that parameters equal to the reset ones are in force too.
TEST_F(RenderStateTest, FogSwitchedOnAgainHoldsWhatTheEngineSetsNext) {
  const FogParameters far{10, 300, 1, 0.5f, 0};
  ASSERT_TRUE(d_->SetFogEnabled(1));
  d_->SetFogParameters(&far);
  ASSERT_TRUE(d_->SetFogEnabled(0));
  EXPECT_EQ(SentBy([&] { EXPECT_TRUE(d_->SetFogEnabled(1)); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_FOGENABLE", 1},
                                    {"D3DRENDERSTATE_FOGSTART", 0x3F800000},
                                    {"D3DRENDERSTATE_FOGEND", 0x42C80000},
                                    {"D3DRENDERSTATE_FOGCOLOR", 0xFF000000}}));
  const FogParameters initialRange{1, 100, 0, 0, 1};
  d_->SetFogParameters(&initialRange);
  const soft::DeviceState& held = *soft::DeviceStateOf(d_->display.m_d3dDevice);
  EXPECT_EQ(held.renderStateFloat(D3DRENDERSTATE_FOGSTART), 1.0f);
  EXPECT_EQ(held.renderStateFloat(D3DRENDERSTATE_FOGEND), 100.0f);
  EXPECT_EQ(held.renderState(D3DRENDERSTATE_FOGCOLOR), 0xFF0000FFu);
}

// The quadratic attenuation stays at zero, and the single cone angle has to fill both dvTheta and
// dvPhi in the converted light.
LightDesc AttenuatedPointLight() {
  LightDesc desc{};
  desc.type = LightType::Point;
  desc.linearAttenuation = 0.5f;
  desc.constantAttenuation = 1.0f;
  desc.coneAngle = 0.25f;
  return desc;
}

TEST_F(RenderStateTest, LightsGetIndicesAndTheirConversion) {
  const LightDesc desc = AttenuatedPointLight();
  LightRecord* first = d_->CreateLight(&desc, 1);
  // The second argument is the light's initial enabled flag, which is why enabling the third
  // light, created with 1, sends nothing further down.
  LightRecord* second = d_->CreateLight(&desc, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->index, 0u);
  EXPECT_EQ(second->index, 1u);
  D3DLIGHT7 light{};
  ASSERT_EQ(d_->display.m_d3dDevice->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.dltType, D3DLIGHT_POINT);
  EXPECT_EQ(light.dvAttenuation0, 1.0f);
  EXPECT_EQ(light.dvAttenuation1, 0.5f);
  EXPECT_EQ(light.dvAttenuation2, 0.0f);
  EXPECT_EQ(light.dvRange, 1.8446743e19f);
  EXPECT_EQ(light.dvFalloff, 0.0f);
  EXPECT_EQ(light.dvTheta, 0.25f);
  EXPECT_EQ(light.dvPhi, 0.25f);

  EXPECT_TRUE(d_->DestroyLight(first));
  // Index 0 is free again at this point, but the new light gets 2: indices count up with each
  // creation and are not taken from destroyed lights.
  LightRecord* third = d_->CreateLight(&desc, 1);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->index, 2u) << "indices are not reused";

  soft::ClearTrace();
  EXPECT_TRUE(d_->SetLightEnabled(third, 1));
  EXPECT_TRUE(soft::TraceLines().empty()) << "the current value sends nothing";
  EXPECT_TRUE(d_->SetLightEnabled(third, 0));
  // A change of the flag sends the light's description first and the enable call after it, both
  // with the light's own index.
  EXPECT_TRUE(test::TraceHasInOrder({".SetLight(index=2", ".LightEnable(index=2, enable=FALSE)"}));

  LightDesc parallel = desc;
  parallel.type = LightType::ParallelPoint;
  EXPECT_TRUE(d_->UpdateLight(second, &parallel));
  ASSERT_EQ(d_->display.m_d3dDevice->GetLight(1, &light), D3D_OK);
  EXPECT_EQ(light.dltType, D3DLIGHT_PARALLELPOINT);

  // Type 9 has no conversion, so creation answers null and the update answers false. The second
  // light's record stays valid after the refused update and can still be destroyed.
  LightDesc unknown = desc;
  unknown.type = static_cast<LightType>(9);
  EXPECT_EQ(d_->CreateLight(&unknown, 1), nullptr) << "no Direct3D type for it";
  EXPECT_FALSE(d_->UpdateLight(second, &unknown));
  EXPECT_TRUE(d_->DestroyLight(second));
  EXPECT_TRUE(d_->DestroyLight(third));
}

// With the display resources gone the device still says started: the
// engine's new description is kept and converted, the answer says nothing
// reached a 3D device, and the next rebuild sends the light asked for.
TEST_F(RenderStateTest, UpdateLightWithoutA3DDeviceKeepsTheDescriptionForTheRebuild) {
  const LightDesc desc = AttenuatedPointLight();
  LightRecord* light = d_->CreateLight(&desc, 1);
  ASSERT_NE(light, nullptr);
  d_->ReleaseDisplayResources();
  ASSERT_EQ(d_->display.m_d3dDevice, nullptr);

  LightDesc moved = desc;
  moved.type = LightType::Spot;
  moved.linearAttenuation = 0.125f;
  moved.coneAngle = 0.5f;
  EXPECT_FALSE(d_->UpdateLight(light, &moved));
  LightDesc out{};
  EXPECT_TRUE(d_->GetLightDesc(light, &out));
  EXPECT_EQ(out.type, LightType::Spot);
  EXPECT_EQ(out.linearAttenuation, 0.125f);

  const DisplayMode window = ModeOf(640, 480, 32);
  ASSERT_TRUE(d_->SwitchMode(window_, false, &window));
  D3DLIGHT7 sent{};
  ASSERT_EQ(d_->display.m_d3dDevice->GetLight(light->index, &sent), D3D_OK);
  EXPECT_EQ(sent.dltType, D3DLIGHT_SPOT);
  EXPECT_EQ(sent.dvAttenuation1, 0.125f);
  EXPECT_EQ(sent.dvTheta, 0.5f);
  EXPECT_TRUE(d_->DestroyLight(light));
}

// Three lights destroyed middle, head, tail leave the list empty.
TEST_F(RenderStateTest, LightListEmptiesInAnyOrder) {
  const LightDesc desc = AttenuatedPointLight();
  LightRecord* a = d_->CreateLight(&desc, 1);
  LightRecord* b = d_->CreateLight(&desc, 1);
  LightRecord* c = d_->CreateLight(&desc, 1);
  // New lights go in at the head, so the list reads c, b, a. Destroying b joins c and a in both
  // directions, destroying c moves the head to a, and destroying a leaves null.
  ASSERT_EQ(d_->lights.m_lightList, c);
  EXPECT_TRUE(d_->DestroyLight(b));
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->prev, c);
  EXPECT_TRUE(d_->DestroyLight(c));
  EXPECT_EQ(d_->lights.m_lightList, a);
  EXPECT_TRUE(d_->DestroyLight(a));
  EXPECT_EQ(d_->lights.m_lightList, nullptr);
}

TEST_F(RenderStateTest, AmbientColourRoundTrip) {
  ASSERT_TRUE(d_->SetAmbientEnabled(0));
  // While ambient light is off the device is sent 0, but the packed colour is stored, so switching
  // it on later can send 0xFFFF8000 without the colour being given again.
  EXPECT_EQ(SentBy([&] { EXPECT_TRUE(d_->SetAmbientColor(1.0f, 0.5f, 0.0f)); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_AMBIENT", 0}}));
  EXPECT_EQ(d_->lights.m_ambientColor, 0xFFFF8000u);
  // The 9s make sure the getter really writes. It answers black while ambient light is off.
  float rgb[3] = {9, 9, 9};
  d_->GetAmbientColor(rgb);
  EXPECT_EQ(rgb[0], 0.0f);
  EXPECT_EQ(SentBy([&] { EXPECT_TRUE(d_->SetAmbientEnabled(1)); }),
            (std::vector<SentState>{{"D3DRENDERSTATE_AMBIENT", 0xFFFF8000}}));
  d_->GetAmbientColor(rgb);
  EXPECT_EQ(rgb[0], 1.0f);
  // The getter unpacks the stored bytes, so precision is lost on the way: 0.5 is stored as 128,
  // and 128 / 255 is 0.5019608.
  EXPECT_EQ(rgb[1], 0.5019608f);
  EXPECT_EQ(rgb[2], 0.0f);
}

TEST_F(RenderStateTest, MaterialsAreSentOnlyWhenSelected) {
  // The members are emissive, diffuse, specular, ambient and power. Each of the middle three has a
  // different channel at 1, so a mix-up between them fails one of the checks below.
  const MaterialDesc desc{{0.1f, 0.2f, 0.3f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 8};
  MaterialRecord* material = d_->CreateMaterial(&desc);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->material.diffuse.r, 1.0f);
  EXPECT_EQ(material->material.ambient.b, 1.0f);
  EXPECT_EQ(material->material.specular.g, 1.0f);
  EXPECT_EQ(material->material.emissive.g, 0.2f);
  EXPECT_EQ(material->material.emissive.a, 1.0f);
  EXPECT_EQ(material->material.power, 8.0f);
  EXPECT_TRUE(soft::TraceLines().empty());

  EXPECT_TRUE(d_->UpdateMaterial(material, &desc));
  EXPECT_TRUE(soft::TraceLines().empty()) << "not selected: nothing sent";
  EXPECT_TRUE(d_->SelectMaterial(material));
  // Selecting the default changes what the device holds but not the recorded selection, so the
  // getter still answers the earlier material. The destroy below therefore treats it as selected
  // and sends the default once more.
  EXPECT_TRUE(d_->SelectDefaultMaterial());
  EXPECT_EQ(d_->GetSelectedMaterial(), material);
  D3DMATERIAL7 current{};
  ASSERT_EQ(d_->display.m_d3dDevice->GetMaterial(&current), D3D_OK);
  EXPECT_EQ(current.power, 0.0f) << "the default material is in the device";

  soft::ClearTrace();
  EXPECT_TRUE(d_->DestroyMaterial(material));
  EXPECT_EQ(soft::TraceLinesContaining(".SetMaterial(").size(), 1u) << "the default takes the selected one's place";
  EXPECT_EQ(d_->GetSelectedMaterial(), nullptr);
  soft::ClearTrace();
  EXPECT_TRUE(d_->DestroyMaterial(nullptr));
  EXPECT_EQ(soft::TraceLinesContaining(".SetMaterial(").size(), 1u) << "null equals the empty selection";
}

// What the engine set through the setters is what a restore sends again;
// byte flags reach the device as the 0 or 1 the getters answer, which
// Direct3D reads as the same switch.
TEST_F(RenderStateTest, RestoreResendsWhatTheEngineSet) {
  // Shade mode, fill mode and dither start as 1, 2 and 1, so these calls move them away from their
  // start-up values, and a restore that sent the defaults would fail. Specular is set with 2 and
  // expected back as 1.
  ASSERT_TRUE(d_->SetShadeMode(0));
  ASSERT_TRUE(d_->SetFillMode(1));
  ASSERT_TRUE(d_->SetCullMode(2));
  ASSERT_TRUE(d_->SetSpecularEnabled(2));
  ASSERT_TRUE(d_->SetColorKeyEnabled(1));
  ASSERT_TRUE(d_->SetDitherEnabled(0));
  soft::ClearTrace();
  ASSERT_TRUE(d_->ApplyInitialState(CGFXD3DDevice::InitialStateVariant::Restore, true));
  const std::vector<SentState> sent = SentStates();
  // The first 58 sends are left out, so a value there cannot pass for a resent one. This count has
  // to change together with the number of states sent ahead of the engine's own.
  const std::vector<SentState> afterTable(sent.begin() + 58, sent.end());
  const std::vector<SentState> wanted = {
      {"D3DRENDERSTATE_FILLMODE", D3DFILL_WIREFRAME}, {"D3DRENDERSTATE_CULLMODE", D3DCULL_NONE},
      {"D3DRENDERSTATE_SHADEMODE", D3DSHADE_FLAT},    {"D3DRENDERSTATE_SPECULARENABLE", 1},
      {"D3DRENDERSTATE_COLORKEYENABLE", 1},           {"D3DRENDERSTATE_DITHERENABLE", 0},
  };
  // Only presence is checked, so the restore may send these states in any order and with others
  // between them.
  for (const SentState& state : wanted)
    EXPECT_NE(std::find(afterTable.begin(), afterTable.end(), state), afterTable.end()) << state;
}

}  // namespace

// Lights of the 3D device as Direct3D 7 checks them: what SetLight refuses,
// the default light LightEnable makes, GetLightEnable, and the limit of
// active lights the device description sets.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "platform/soft/d3d/device3d.h"
#include "tests/platform/device3d_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kPi = std::numbers::pi_v<float>;

// The valid baseline that the tests vary. Members not assigned here are zero, so a case that
// changes one field is refused or accepted because of that field.
D3DLIGHT7 PointLight() {
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_POINT;
  light.dcvDiffuse = {{1.0f}, {0.5f}, {0.25f}, {1.0f}};
  light.dvPosition = {{1.0f}, {2.0f}, {3.0f}};
  light.dvRange = 100.0f;
  light.dvAttenuation0 = 1.0f;
  return light;
}

// Builds on PointLight, so range and attenuation are valid and the cone angles, in radians, decide
// whether SetLight takes the light.
D3DLIGHT7 SpotLight(float theta, float phi) {
  D3DLIGHT7 light = PointLight();
  light.dltType = D3DLIGHT_SPOT;
  light.dvDirection = {{0.0f}, {0.0f}, {1.0f}};
  light.dvTheta = theta;
  light.dvPhi = phi;
  return light;
}

// Compares bytes, so a member that was clamped or rounded on the way through the device shows up,
// and infinities need no special care.
bool SameBits(const D3DLIGHT7& a, const D3DLIGHT7& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class LightTest : public Device3DFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because making a target and a device needs the DirectDraw and
    // Direct3D objects it provides.
    Device3DFixture::SetUp();
    device_ = MakeDevice(MakeTarget());
    ASSERT_NE(device_, nullptr);
  }

  // The default machine with the given active lights on its HAL device and
  // its T&L HAL device; the fixture's device is released.
  void UseMaxActiveLights(DWORD hal, DWORD tnlHal) {
    soft::Machine machine = soft::DefaultMachine();
    // The HAL GUID gets the first limit and any other device in the list gets the second. Only the
    // first adapter is changed.
    for (soft::DeviceSpec3D& device : machine.adapters[0].devices)
      device.desc.dwMaxActiveLights = device.desc.deviceGUID == IID_IDirect3DHALDevice ? hal : tnlHal;
    // UseMachine releases the objects in made_, so the pointer is cleared first and cannot be used
    // after its device is gone. Tests make their own device afterwards.
    device_ = nullptr;
    UseMachine(machine);
  }

  // Enables `count` lights at indices 0, 10, 20, ... and expects each taken.
  void EnableLights(IDirect3DDevice7* device, DWORD count) {
    // The gaps between indices show that the limit counts enabled lights, not index values: 8
    // lights use indices 0 to 70. Indices that are not multiples of 10 stay free for the callers.
    for (DWORD i = 0; i < count; ++i) EXPECT_EQ(device->LightEnable(10 * i, TRUE), D3D_OK) << "light " << i;
  }

  IDirect3DDevice7* device_ = nullptr;
};

struct LightCase {
  const char* what;
  D3DLIGHT7 light;
};

// Each refused light is tried on index 4, which already holds a good light, and on index 9, which
// never gets one. The first must keep its old light bit for bit and the second must stay unknown
// to GetLight.
TEST_F(LightTest, SetLightRefusesWhatDirect3DRefusesAndKeepsTheLightItHad) {
  D3DLIGHT7 directionalWithNegativeRange{};
  directionalWithNegativeRange.dltType = D3DLIGHT_DIRECTIONAL;
  directionalWithNegativeRange.dvDirection.z = 1.0f;
  directionalWithNegativeRange.dvRange = -1.0f;
  // Starts from a fresh PointLight per case, so changes do not add up. The parameter is a plain
  // function pointer, so the lambdas passed in cannot capture anything.
  const auto changed = [](void (*change)(D3DLIGHT7&)) {
    D3DLIGHT7 light = PointLight();
    change(light);
    return light;
  };
  const LightCase refused[] = {
      {"type 0", changed([](D3DLIGHT7& l) { l.dltType = static_cast<D3DLIGHTTYPE>(0); })},
      {"type past parallel point", changed([](D3DLIGHT7& l) { l.dltType = static_cast<D3DLIGHTTYPE>(5); })},
      {"negative range", changed([](D3DLIGHT7& l) { l.dvRange = -0.001f; })},
      {"range past D3DLIGHT_RANGE_MAX",
       changed([](D3DLIGHT7& l) { l.dvRange = std::nextafter(D3DLIGHT_RANGE_MAX, kInfinity); })},
      {"NaN range", changed([](D3DLIGHT7& l) { l.dvRange = kNaN; })},
      {"negative range on a directional light", directionalWithNegativeRange},
      {"negative constant attenuation", changed([](D3DLIGHT7& l) { l.dvAttenuation0 = -0.5f; })},
      {"negative linear attenuation", changed([](D3DLIGHT7& l) { l.dvAttenuation1 = -0.25f; })},
      {"negative quadratic attenuation", changed([](D3DLIGHT7& l) { l.dvAttenuation2 = -kInfinity; })},
      {"NaN attenuation", changed([](D3DLIGHT7& l) { l.dvAttenuation1 = kNaN; })},
      {"spot with theta below 0", SpotLight(-0.1f, 1.0f)},
      {"spot with theta past phi", SpotLight(1.0f, 0.5f)},
      {"spot with phi past pi", SpotLight(0.5f, 3.2f)},
      {"spot with NaN phi", SpotLight(0.5f, kNaN)},
  };
  // A valid spot light, which therefore differs from each refused one; a partly stored light would
  // fail the comparison.
  const D3DLIGHT7 kept = SpotLight(0.25f, 0.5f);
  for (const LightCase& c : refused) {
    SCOPED_TRACE(c.what);
    D3DLIGHT7 before = kept;
    ASSERT_EQ(device_->SetLight(4, &before), D3D_OK);
    D3DLIGHT7 asked = c.light;
    soft::ClearTrace();
    EXPECT_EQ(device_->SetLight(4, &asked), DDERR_INVALIDPARAMS);
    EXPECT_NE(soft::TraceLines().back().find("-> DDERR_INVALIDPARAMS"), std::string::npos);
    D3DLIGHT7 now{};
    ASSERT_EQ(device_->GetLight(4, &now), D3D_OK);
    EXPECT_TRUE(SameBits(now, kept));
    EXPECT_EQ(device_->SetLight(9, &asked), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device_->GetLight(9, &now), DDERR_INVALIDPARAMS) << "a refused light makes no index";
  }
  EXPECT_EQ(device_->SetLight(4, nullptr), DDERR_INVALIDPARAMS);
}

// The accepted side of the boundaries: each light must be taken and read back unchanged, including
// an infinite attenuation and a cone that a point light does not use.
TEST_F(LightTest, SetLightTakesTheEdgesOfWhatIsAllowed) {
  const auto changed = [](void (*change)(D3DLIGHT7&)) {
    D3DLIGHT7 light = PointLight();
    change(light);
    return light;
  };
  const LightCase accepted[] = {
      {"range 0", changed([](D3DLIGHT7& l) { l.dvRange = 0.0f; })},
      {"range D3DLIGHT_RANGE_MAX, as the library sends it",
       changed([](D3DLIGHT7& l) { l.dvRange = D3DLIGHT_RANGE_MAX; })},
      {"no attenuation", changed([](D3DLIGHT7& l) { l.dvAttenuation0 = 0.0f; })},
      {"infinite quadratic attenuation", changed([](D3DLIGHT7& l) { l.dvAttenuation2 = kInfinity; })},
      {"a point light's cone is not looked at", changed([](D3DLIGHT7& l) {
         // On a spot light these values would be refused, since theta 5.0 is past phi -1.0.
         // SetLight must check the cone for spot lights and not for this type.
         l.dvTheta = 5.0f;
         l.dvPhi = -1.0f;
       })},
      {"parallel point", changed([](D3DLIGHT7& l) { l.dltType = D3DLIGHT_PARALLELPOINT; })},
      {"directional", changed([](D3DLIGHT7& l) { l.dltType = D3DLIGHT_DIRECTIONAL; })},
      {"spot with theta = phi = pi", SpotLight(kPi, kPi)},
      {"spot with theta = phi = 0", SpotLight(0.0f, 0.0f)},
      {"spot with theta below phi", SpotLight(0.1f, 2.0f)},
  };
  for (const LightCase& c : accepted) {
    SCOPED_TRACE(c.what);
    D3DLIGHT7 asked = c.light;
    EXPECT_EQ(device_->SetLight(6, &asked), D3D_OK);
    D3DLIGHT7 now{};
    ASSERT_EQ(device_->GetLight(6, &now), D3D_OK);
    EXPECT_TRUE(SameBits(now, c.light));
  }
  // These bits are the largest float below 2^64, about 1.8447e19. The next float up, 0x5F800000,
  // is exactly 2^64 and is the range the refusal test expects to fail.
  EXPECT_EQ(std::bit_cast<uint32_t>(D3DLIGHT_RANGE_MAX), 0x5F7FFFFFu);
}

// Direct3D 7's default light: white diffuse with alpha 0, directional along
// +z, every other member 0.
TEST_F(LightTest, EnablingALightNeverSetMakesTheDefaultLight) {
  D3DLIGHT7 expected{};
  expected.dltType = D3DLIGHT_DIRECTIONAL;
  expected.dcvDiffuse = {{1.0f}, {1.0f}, {1.0f}, {0.0f}};
  expected.dvDirection = {{0.0f}, {0.0f}, {1.0f}};
  // Disabling an unknown index creates the default light just as enabling does, but leaves it off.
  // Indices 7 and 8 keep the rounds apart, so each starts with a light never set.
  for (BOOL enable : {TRUE, FALSE}) {
    SCOPED_TRACE(enable);
    const DWORD index = enable ? 7 : 8;
    ASSERT_EQ(device_->LightEnable(index, enable), D3D_OK);
    D3DLIGHT7 light{};
    ASSERT_EQ(device_->GetLight(index, &light), D3D_OK);
    EXPECT_TRUE(SameBits(light, expected));
    // 7 is neither TRUE nor FALSE, so a call that reports success without writing the flag fails
    // the next check.
    BOOL enabled = 7;
    ASSERT_EQ(device_->GetLightEnable(index, &enabled), D3D_OK);
    EXPECT_EQ(enabled, enable);
  }
  // A light set afterwards replaces the default one and stays on.
  D3DLIGHT7 point = PointLight();
  ASSERT_EQ(device_->SetLight(7, &point), D3D_OK);
  BOOL enabled = FALSE;
  ASSERT_EQ(device_->GetLightEnable(7, &enabled), D3D_OK);
  EXPECT_EQ(enabled, TRUE);
}

TEST_F(LightTest, GetLightEnableAnswersTheFlagOfALightTheDeviceKnows) {
  BOOL enabled = 7;
  EXPECT_EQ(device_->GetLightEnable(2, &enabled), DDERR_INVALIDPARAMS) << "never set";
  EXPECT_EQ(enabled, 7) << "nothing written for an unknown index";
  D3DLIGHT7 point = PointLight();
  ASSERT_EQ(device_->SetLight(2, &point), D3D_OK);
  // The index is known by now, so the null pointer is the reason for the refusal.
  EXPECT_EQ(device_->GetLightEnable(2, nullptr), DDERR_INVALIDPARAMS);

  struct Step {
    const char* what;
    BOOL enable;  // -1: only read
    BOOL answered;
  };
  // The steps run in order on one light and each builds on the state before it. The 5 shows that
  // the answer is normalised: any non-zero BOOL given here reads back as TRUE, which is 1.
  const Step steps[] = {
      {"set, never enabled", -1, FALSE},
      {"enabled", TRUE, TRUE},
      {"enabled with another non-zero BOOL", 5, TRUE},
      {"disabled", FALSE, FALSE},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.enable != -1) {
      ASSERT_EQ(device_->LightEnable(2, s.enable), D3D_OK);
    }
    soft::ClearTrace();
    ASSERT_EQ(device_->GetLightEnable(2, &enabled), D3D_OK);
    EXPECT_EQ(enabled, s.answered);
    EXPECT_EQ(soft::TraceLines().back(), std::string("IDirect3DDevice7#1.GetLightEnable(index=2, enabled=") +
                                             (s.answered ? "TRUE" : "FALSE") + ") -> D3D_OK");
  }
}

// Fills the device to its reported limit, then tries one more light in several ways. The order
// matters, as each call depends on how many lights are on at that point.
TEST_F(LightTest, EnablingMoreLightsThanTheDeviceAllowsIsRefused) {
  for (const soft::DeviceSpec3D& device : soft::CurrentMachine().adapters[0].devices)
    EXPECT_GE(device.desc.dwMaxActiveLights, 8u) << device.name << ": the library's demo and tests need 8";
  D3DDEVICEDESC7 caps{};
  ASSERT_EQ(device_->GetCaps(&caps), D3D_OK);
  const DWORD limit = caps.dwMaxActiveLights;
  EnableLights(device_, limit);

  // The first index EnableLights left unused: with a limit of 8 it enabled 0 to 70, so this is 80.
  const DWORD next = 10 * limit;
  soft::ClearTrace();
  EXPECT_EQ(device_->LightEnable(next, TRUE), DDERR_INVALIDPARAMS);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DDevice7#1.LightEnable(index=" + std::to_string(next) + ", enable=TRUE) -> DDERR_INVALIDPARAMS");
  D3DLIGHT7 light{};
  EXPECT_EQ(device_->GetLight(next, &light), DDERR_INVALIDPARAMS) << "a refused enable makes no default light";
  D3DLIGHT7 point = PointLight();
  // The limit applies to enabling, not to storing. The light is set successfully, yet enabling it
  // is still refused and its flag stays FALSE.
  ASSERT_EQ(device_->SetLight(next, &point), D3D_OK);
  EXPECT_EQ(device_->LightEnable(next, TRUE), DDERR_INVALIDPARAMS);
  BOOL enabled = TRUE;
  ASSERT_EQ(device_->GetLightEnable(next, &enabled), D3D_OK);
  EXPECT_EQ(enabled, FALSE);

  // At the limit: an enabled light enabled again, and any light switched
  // off, are taken; switching one off makes room.
  EXPECT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
  // Index next + 1 was never set. Switching it off is taken even at the limit because it uses up
  // no active light.
  EXPECT_EQ(device_->LightEnable(next + 1, FALSE), D3D_OK);
  EXPECT_EQ(device_->LightEnable(10, FALSE), D3D_OK);
  EXPECT_EQ(device_->LightEnable(next, TRUE), D3D_OK);
  // Light 10 gave up its place and light next took it, so the count is back at the limit and 10
  // can no longer return.
  EXPECT_EQ(device_->LightEnable(10, TRUE), DDERR_INVALIDPARAMS);
}

TEST_F(LightTest, TheLimitIsThatOfTheDevicesOwnDescription) {
  struct Case {
    const GUID* device;
    DWORD limit;
  };
  // A limit of 0 covers the case where even the first light is refused; 3 shows that the other
  // device on the same machine follows its own number.
  UseMaxActiveLights(0, 3);
  const Case cases[] = {{&IID_IDirect3DHALDevice, 0}, {&IID_IDirect3DTnLHalDevice, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    IDirect3DDevice7* device = MakeDevice(MakeTarget(), *c.device);
    ASSERT_NE(device, nullptr);
    EnableLights(device, c.limit);
    // Indices 1000 and 1001 lie outside those EnableLights used, so enabling 1000 would add a
    // light, while disabling 1001 adds none to the active count.
    EXPECT_EQ(device->LightEnable(1000, TRUE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->LightEnable(1001, FALSE), D3D_OK);
  }
}

TEST_F(LightTest, ARefusedLightChangesNoStage) {
  soft::DeviceState& state = soft::Device3D::From(device_)->state();
  // Drops marks left from making the device, so a bit found later can only come from the refused
  // call.
  state.ClearDirty();
  D3DLIGHT7 bad = SpotLight(1.0f, 0.5f);
  EXPECT_EQ(device_->SetLight(0, &bad), DDERR_INVALIDPARAMS);
  EXPECT_EQ(state.dirtyStages(), 0u);
  // Brings the device to its limit so that enabling 999 is refused for the count. The marks are
  // cleared again afterwards because these enables are real changes.
  EnableLights(device_, soft::Device3D::From(device_)->caps().dwMaxActiveLights);
  state.ClearDirty();
  EXPECT_EQ(device_->LightEnable(999, TRUE), DDERR_INVALIDPARAMS);
  EXPECT_EQ(state.dirtyStages(), 0u);
}

}  // namespace

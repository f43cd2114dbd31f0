// What the engine reads back is what the 3D device holds: every row of the
// cached-state table, set to a value the engine may choose, stays in force
// through a window rebuild, a switch to full screen and back, and a switch
// between two full-screen modes, and a failed rebuild or switch leaves
// nothing stale once the device is started again.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "pipeline/cached_states.h"
#include "tests/common/call_sites.h"
#include "tests/common/device_fixture.h"
#include "tests/common/engine_settings.h"
#include "tests/common/state_coherence.h"

namespace {

using test::DeviceTest;
using test::EngineSetting;
using test::EngineSettings;
using test::ModeOf;

// The three ways the engine gets a new 3D device under the same caches.
enum class DisplayChange { WindowRebuild, FullScreenAndBack, BetweenFullScreenModes };

const char* NameOf(DisplayChange change) {
  switch (change) {
    case DisplayChange::WindowRebuild: return "window_rebuild";
    case DisplayChange::FullScreenAndBack: return "full_screen_and_back";
    case DisplayChange::BetweenFullScreenModes: return "between_full_screen_modes";
  }
  return "";
}

class StateCoherenceTest : public DeviceTest, public ::testing::WithParamInterface<DisplayChange> {
 protected:
  void StartForTheChange() {
    const bool fullScreen = GetParam() == DisplayChange::BetweenFullScreenModes;
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), fullScreen));
  }

  // Every step must leave the device as its caches say.
  void ExpectCoherent(const std::string& after) {
    const auto disagreements = test::StateDisagreements(*d_);
    EXPECT_TRUE(disagreements.empty()) << "after " << after << ":\n" << test::Describe(disagreements);
  }

  // The test's change; checked, every switch must go through and leave the
  // device started with a 3D device, else whatever it answers is taken.
  void ChangeDisplay(bool checked = true) {
    const DisplayMode window32 = ModeOf(640, 480, 32);
    const DisplayMode fullScreen800 = ModeOf(800, 600, 32);
    switch (GetParam()) {
      case DisplayChange::WindowRebuild:
        soft::ResizeTestWindow(window_, 720, 540);
        d_->RecreateWindowSurfaces(window_);
        break;
      case DisplayChange::FullScreenAndBack: {
        const bool toFullScreen = d_->SwitchMode(window_, true, &fullScreen800);
        if (checked) {
          ASSERT_TRUE(toFullScreen);
          ExpectCoherent("the switch to full screen");
        }
        const bool back = d_->SwitchMode(window_, false, &window32);
        if (checked) {
          ASSERT_TRUE(back);
        }
        break;
      }
      case DisplayChange::BetweenFullScreenModes: {
        const bool switched = d_->SwitchMode(window_, true, &fullScreen800);
        if (checked) {
          ASSERT_TRUE(switched);
        }
        break;
      }
    }
    if (!checked) return;
    ASSERT_TRUE(d_->IsStarted());
    ASSERT_NE(d_->display.m_d3dDevice, nullptr);
  }
};

TEST_P(StateCoherenceTest, EveryCachedStateHasASettingHere) {
  for (const CachedStateRow& row : CachedStateRows())
    EXPECT_EQ(EngineSettings().count(row.id), 1u) << row.name << " has no engine setting in this test";
}

TEST_P(StateCoherenceTest, EachCachedStateStaysInForce) {
  for (const CachedStateRow& row : CachedStateRows()) {
    SCOPED_TRACE(row.name);
    StartForTheChange();
    ExpectCoherent("start-up");
    const EngineSetting& setting = EngineSettings().at(row.id);
    ASSERT_TRUE(setting.set(*d_)) << "the engine's setting is taken";
    const DWORD set = CachedStateValue(*d_, row);
    ExpectCoherent("the setting");
    ChangeDisplay();
    ExpectCoherent(NameOf(GetParam()));
    if (GetParam() == DisplayChange::WindowRebuild && row.hasSetter) {
      EXPECT_TRUE(SameStateValue(row, CachedStateValue(*d_, row), set)) << "a rebuild keeps the engine's value";
    }

    if (row.hasSetter) {
      // Setting the value again is an equal or a changed value, as the
      // cache now says, and answers as the row defines for it.
      const CachedSetter& rules = row.setter;
      const int32_t cached = rules.field.read(d_->renderStates);
      const bool equal = setting.value == (rules.compareWith == CompareWith::FlagGetter ? cached != 0 : cached);
      const bool capable = rules.capability == nullptr || (d_->*rules.capability)();
      soft::ClearTrace();
      const bool answer = setting.set(*d_);
      if (!capable && (rules.capabilityBeforeComparison || !equal)) {
        EXPECT_EQ(answer, rules.answerWithoutCapability);
        EXPECT_TRUE(soft::TraceLines().empty()) << "without the capability nothing is sent";
      } else if (!equal || rules.onEqual == EqualValueAnswer::NotCompared) {
        EXPECT_TRUE(answer);
        EXPECT_EQ(soft::TraceLines().size(), 1u) << "one state sent";
      } else {
        EXPECT_EQ(answer, rules.onEqual == EqualValueAnswer::True);
        EXPECT_TRUE(soft::TraceLines().empty()) << "an equal value reaches nothing";
      }
    } else {
      EXPECT_TRUE(setting.set(*d_));
    }
    ExpectCoherent("setting it again");
    d_->Shutdown();
  }
}

// The rest of what the device believes: the bound texture and its filter,
// the selected material, the lights and the camera.
TEST_P(StateCoherenceTest, TextureMaterialLightsAndCameraStayInForce) {
  StartForTheChange();
  TextureDesc desc{};
  desc.width = desc.height = 16;
  desc.bitsPerPixel = 16;
  desc.redMask = 0xF800;
  desc.greenMask = 0x07E0;
  desc.blueMask = 0x001F;
  TextureRecord* texture = d_->CreateTexture(&desc, 1, 0);
  ASSERT_NE(texture, nullptr);
  ASSERT_TRUE(d_->SetTextureFilter(1));
  ASSERT_TRUE(d_->BindTexture(texture));
  const MaterialDesc red{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 4.0f};
  MaterialRecord* material = d_->CreateMaterial(&red);
  ASSERT_TRUE(d_->SelectMaterial(material));
  LightDesc lightDesc{};
  lightDesc.type = LightType::Point;
  lightDesc.diffuse[0] = 1.0f;
  LightRecord* on = d_->CreateLight(&lightDesc, 1);
  LightRecord* off = d_->CreateLight(&lightDesc, 0);
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  const float position[3] = {0, 5, 2};
  ASSERT_TRUE(d_->SetCamera(position, 0.5f, 0.25f, 0.0f, 1.5f));
  ExpectCoherent("the setting");

  ChangeDisplay();
  ExpectCoherent(NameOf(GetParam()));
  if (GetParam() == DisplayChange::WindowRebuild) {
    EXPECT_EQ(d_->GetBoundTexture(), texture) << "a rebuild keeps the binding";
    EXPECT_EQ(d_->GetSelectedMaterial(), material) << "and the selection";
  }
  EXPECT_TRUE(d_->IsLightEnabled(on));
  EXPECT_FALSE(d_->IsLightEnabled(off));

  d_->BindTexture(nullptr);
  d_->DestroyTexture(texture);
  d_->DestroyMaterial(material);
  d_->DestroyLight(on);
  d_->DestroyLight(off);
}

// The back-buffer record goes with the surfaces it stands for; bound, it
// leaves the binding empty rather than naming the freed record.
TEST_P(StateCoherenceTest, TheBoundBackBufferRecordIsUnboundWhenItGoes) {
  StartForTheChange();
  TextureRecord* backBuffer = d_->GetBackBufferTexture();
  ASSERT_NE(backBuffer, nullptr);
  d_->BindTexture(backBuffer);
  ASSERT_EQ(d_->GetBoundTexture(), backBuffer);
  ChangeDisplay();
  EXPECT_EQ(d_->GetBoundTexture(), nullptr);
  ExpectCoherent(NameOf(GetParam()));
}

// After a rebuild or a switch that failed at any one platform call, the
// next one that goes through leaves the device as the caches say.
TEST_P(StateCoherenceTest, AFailedChangeLeavesNothingStaleOnceStartedAgain) {
  const auto setAll = [&] {
    for (const auto& [id, setting] : EngineSettings()) setting.set(*d_);
  };
  StartForTheChange();
  setAll();
  soft::ClearTrace();
  ChangeDisplay();
  const std::vector<test::CallSite> sites = test::CallSites();
  d_->Shutdown();
  ASSERT_FALSE(sites.empty());
  for (const test::CallSite& site : sites) {
    SCOPED_TRACE(site.method + " #" + std::to_string(site.nth));
    StartForTheChange();
    setAll();
    soft::FailCall(site.method, site.nth, DDERR_GENERIC);
    ChangeDisplay(false);
    soft::ClearFaults();
    // Started again the way the engine would: the same change once more.
    ChangeDisplay();
    ExpectCoherent("the change made again");
    d_->Shutdown();
  }
}

// A setter whose state the device refuses keeps or takes the engine's value
// as its row says; a cache that took it is what the next 3D device gets, so
// after a rebuild the device holds what the engine reads back.
using CachedSetterFaultTest = DeviceTest;
TEST_F(CachedSetterFaultTest, ARefusedStateFollowsItsCacheRuleAndTheRebuildSendsTheCache) {
  for (const CachedStateRow& row : CachedStateRows()) {
    if (!row.hasSetter) continue;
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    const EngineSetting& setting = EngineSettings().at(row.id);
    const int32_t before = row.setter.field.read(d_->renderStates);
    const char* method = row.target == StateTarget::StageZero ? "IDirect3DDevice7::SetTextureStageState"
                                                              : "IDirect3DDevice7::SetRenderState";
    soft::FailCall(method, 1, DDERR_GENERIC);
    EXPECT_FALSE(setting.set(*d_));
    soft::ClearFaults();
    const int32_t after = row.setter.field.read(d_->renderStates);
    EXPECT_EQ(after, row.setter.cacheWrite == CacheWrite::OnSuccess ? before : setting.value);

    d_->RecreateWindowSurfaces(window_);
    const auto disagreements = test::StateDisagreements(*d_);
    EXPECT_TRUE(disagreements.empty()) << test::Describe(disagreements);
    d_->Shutdown();
  }
}

// A release keeps the engine's lights listed, and the next 3D device gets
// them under their indices: a light made after that takes a new index, so
// switching it off switches no other light off.
using LightIndexTest = DeviceTest;
TEST_F(LightIndexTest, ListedLightsKeepTheirIndicesThroughARelease) {
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  LightDesc desc{};
  desc.type = LightType::Directional;
  desc.direction[2] = 1.0f;
  LightRecord* first = d_->CreateLight(&desc, 1);
  ASSERT_NE(first, nullptr);
  d_->ReleaseDisplayResources();
  const DisplayMode window32 = ModeOf(640, 480, 32);
  ASSERT_TRUE(d_->SwitchMode(window_, false, &window32));
  LightRecord* second = d_->CreateLight(&desc, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->index, first->index);
  EXPECT_TRUE(d_->DestroyLight(second));
  const auto disagreements = test::StateDisagreements(*d_);
  EXPECT_TRUE(disagreements.empty()) << test::Describe(disagreements);
  EXPECT_TRUE(d_->DestroyLight(first));
}

INSTANTIATE_TEST_SUITE_P(Changes, StateCoherenceTest,
                         ::testing::Values(DisplayChange::WindowRebuild, DisplayChange::FullScreenAndBack,
                                           DisplayChange::BetweenFullScreenModes),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace

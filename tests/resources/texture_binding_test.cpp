// Binding textures to stage 0, the filter states sent lazily on binding,
// preloading, and the engine's filter levels against the 3D device's caps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/device_fixture.h"
#include "tests/common/texture_descriptions.h"

namespace {

using test::DeviceTest;
using test::ModeOf;
using test::TraceNameOf;

TextureDesc R5G6B5Desc(uint32_t width, uint32_t height) {
  return test::DescOf(width, height, {16, 0xF800, 0x07E0, 0x001F, 0});
}

// The value is written in decimal after the 0x, which equals the hexadecimal form only up to 9;
// the values used here are 1 and 2. The result is left out so that the same text also matches a
// call that was refused.
std::string StageState(const char* state, int value) {
  return "SetTextureStageState(stage=0, state=" + std::string(state) + ", value=0x" + std::to_string(value) + ")";
}

// Each device of the first adapter gets the same caps, so the outcome does not depend on which of
// them the engine picks.
soft::Machine MachineWithFilterCaps(DWORD filterCaps) {
  soft::Machine machine = soft::DefaultMachine();
  for (soft::DeviceSpec3D& device : machine.adapters[0].devices)
    device.desc.dpcTriCaps.dwTextureFilterCaps = filterCaps;
  return machine;
}

// Keeps the records alive for one test and owns them. A test that destroys a record itself must
// null the member, or TearDown destroys it a second time.
class TextureBindingTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal failure here makes gtest skip the test body but still run TearDown, so TearDown has
    // to cope with members that are null.
    ASSERT_TRUE(StartWithTextures());
  }

  // Two textures and an image surface on a device started in a window; the
  // trace starts empty.
  ::testing::AssertionResult StartWithTextures() {
    engine_ = d_;
    if (d_ == nullptr || !Start(ModeOf(640, 480, 32), false))
      return ::testing::AssertionFailure() << "the device did not start";
    const TextureDesc desc = R5G6B5Desc(32, 32);
    a_ = engine_->CreateTexture(&desc, 0, 1);
    b_ = engine_->CreateTexture(&desc, 0, 1);
    image_ = engine_->CreateImageSurface(&desc);
    // Records that were made stay in the members even when another one failed, so TearDown still
    // destroys them.
    if (a_ == nullptr || b_ == nullptr || image_ == nullptr)
      return ::testing::AssertionFailure() << "a record was not made";
    nameA_ = TraceNameOf(a_->surface);
    nameB_ = TraceNameOf(b_->surface);
    soft::ClearTrace();
    return ::testing::AssertionSuccess();
  }

  // The binding is dropped before the records go, so no destroyed record stays bound. The base
  // class comes last, because DestroyTexture still needs the device.
  void TearDown() override {
    if (engine_ != nullptr && engine_->IsStarted()) engine_->BindTexture(nullptr);
    for (TextureRecord* record : {a_, b_, image_})
      if (record != nullptr) engine_->DestroyTexture(record);
    DeviceTest::TearDown();
  }

  // Unlike StageState this includes the result, so a refused call does not match. An empty stage
  // is written as "null".
  std::string SetTextureOf(const std::string& surface) {
    return "SetTexture(stage=0, texture=" + surface + ") -> D3D_OK";
  }

  // The same device as d_ of the base class.
  CGFXDevice* engine_ = nullptr;
  TextureRecord* a_ = nullptr;
  TextureRecord* b_ = nullptr;
  TextureRecord* image_ = nullptr;
  std::string nameA_, nameB_;
};

// ---- Binding --------------------------------------------------------------

TEST_F(TextureBindingTest, FirstBindingSendsEveryFilterStateThenTheTexture) {
  EXPECT_TRUE(engine_->BindTexture(a_));
  // Filter 0 is in force after start-up: mip filter 1 is D3DTFP_NONE, and 2 is linear for both
  // magnification and minification.
  const std::vector<std::string> expected = {StageState("D3DTSS_MIPFILTER", 1), StageState("D3DTSS_MAGFILTER", 2),
                                             StageState("D3DTSS_MINFILTER", 2), SetTextureOf(nameA_)};
  EXPECT_TRUE(test::TraceHasInOrder(expected));
  // TraceHasInOrder tolerates other lines between the expected ones, so the size check is what
  // rules out extra calls.
  EXPECT_EQ(soft::TraceLines().size(), expected.size());
  EXPECT_EQ(engine_->GetBoundTexture(), a_);
  EXPECT_EQ(a_->bindCount, 1u);
}

TEST_F(TextureBindingTest, BindingTheBoundRecordAgainDoesNothing) {
  ASSERT_TRUE(engine_->BindTexture(a_));
  soft::ClearTrace();
  EXPECT_TRUE(engine_->BindTexture(a_));
  // The streamed message is evaluated only when the check fails, so front() is not reached on an
  // empty trace.
  EXPECT_TRUE(soft::TraceLines().empty()) << soft::TraceLines().front();
  EXPECT_EQ(a_->bindCount, 1u);

  // Not even a filter change is applied while the same record stays bound.
  ASSERT_TRUE(engine_->SetTextureFilter(2));
  EXPECT_TRUE(engine_->BindTexture(a_));
  EXPECT_TRUE(soft::TraceLines().empty()) << soft::TraceLines().front();

  EXPECT_TRUE(engine_->BindTexture(b_));
  // Filter 2 differs from filter 0 only in the mip filter, which goes from 1 (none) to 2 (point).
  // The other two states equal their cached values and are not sent.
  const std::vector<std::string> expected = {StageState("D3DTSS_MIPFILTER", 2), SetTextureOf(nameB_)};
  EXPECT_TRUE(test::TraceHasInOrder(expected));
  EXPECT_EQ(soft::TraceLines().size(), expected.size()) << "magnification and minification were already 2";
  EXPECT_EQ(b_->bindCount, 1u);
}

TEST_F(TextureBindingTest, EveryBindingOfAnotherRecordCountsAndSetsTheTexture) {
  // No two neighbours are the same record, so all five calls are real bindings: three of a_ and
  // two of b_.
  for (TextureRecord* record : {a_, b_, a_, b_, a_}) ASSERT_TRUE(engine_->BindTexture(record));
  EXPECT_EQ(a_->bindCount, 3u);
  EXPECT_EQ(b_->bindCount, 2u);
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::SetTexture"), 5);
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::SetTextureStageState"), 3) << "the filter went once";
}

TEST_F(TextureBindingTest, UnbindingSetsNoTexture) {
  soft::ClearTrace();
  // Null is already the bound record here, so this takes the same early way out as binding a
  // record twice.
  EXPECT_TRUE(engine_->BindTexture(nullptr));
  EXPECT_TRUE(soft::TraceLines().empty()) << "nothing was bound";

  ASSERT_TRUE(engine_->BindTexture(a_));
  soft::ClearTrace();
  EXPECT_TRUE(engine_->BindTexture(nullptr));
  EXPECT_TRUE(test::TraceHasLine({SetTextureOf("null")}));
  EXPECT_EQ(soft::TraceLines().size(), 1u);
  EXPECT_EQ(engine_->GetBoundTexture(), nullptr);

  soft::ClearTrace();
  // Unbinding leaves the cached filter states alone, so only the texture is sent. It does end the
  // binding, so binding a_ again counts a second time.
  EXPECT_TRUE(engine_->BindTexture(a_));
  EXPECT_TRUE(test::TraceHasLine({SetTextureOf(nameA_)}));
  EXPECT_EQ(soft::TraceLines().size(), 1u) << "the filter states are not stale";
  EXPECT_EQ(a_->bindCount, 2u);
}

TEST_F(TextureBindingTest, RecordsWithoutATextureSurfaceBindNoTexture) {
  TextureRecord* backBuffer = engine_->GetBackBufferTexture();
  ASSERT_NE(backBuffer, nullptr);
  // With a real texture on the stage first, the null that follows has something to replace.
  ASSERT_TRUE(engine_->BindTexture(a_));
  for (TextureRecord* record : {image_, backBuffer}) {
    soft::ClearTrace();
    EXPECT_TRUE(engine_->BindTexture(record));
    EXPECT_TRUE(test::TraceHasLine({SetTextureOf("null")}));
    // The engine reports the record as bound although the stage is empty, so GetBoundTexture does
    // not tell what the device samples.
    EXPECT_EQ(engine_->GetBoundTexture(), record);
    EXPECT_EQ(record->bindCount, 1u);
  }
  // GetTexture adds a reference to a surface it returns; with null there is nothing to release.
  IDirectDrawSurface7* onStage = nullptr;
  ASSERT_EQ(d_->display.m_d3dDevice->GetTexture(0, &onStage), D3D_OK);
  EXPECT_EQ(onStage, nullptr);
}

struct StageFailureCase {
  const char* name;
  int failingState;  // 1: the mip filter, 2: magnification, 3: minification
  // The lines up to and including the refused one.
  std::vector<std::string> sent;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of its bytes.
// It has to stay in the namespace of the struct.
void PrintTo(const StageFailureCase& c, std::ostream* out) { *out << c.name; }

const StageFailureCase kStageFailureCases[] = {
    {"mip_filter_refused", 1, {StageState("D3DTSS_MIPFILTER", 1)}},
    {"magnification_refused", 2, {StageState("D3DTSS_MIPFILTER", 1), StageState("D3DTSS_MAGFILTER", 2)}},
    {"minification_refused",
     3,
     {StageState("D3DTSS_MIPFILTER", 1), StageState("D3DTSS_MAGFILTER", 2), StageState("D3DTSS_MINFILTER", 2)}},
};

class StageStateFailureTest : public TextureBindingTest, public ::testing::WithParamInterface<StageFailureCase> {};

TEST_P(StageStateFailureTest, RecordCountsAsBoundAndTheStatesAsSent) {
  const StageFailureCase& c = GetParam();
  // The failing call is counted from here, so calls made during start-up do not shift it.
  soft::FailCall("IDirect3DDevice7::SetTextureStageState", c.failingState, DDERR_GENERIC);
  EXPECT_FALSE(engine_->BindTexture(a_));
  soft::ClearFaults();
  EXPECT_TRUE(test::TraceHasInOrder(c.sent));
  EXPECT_EQ(soft::TraceLines().size(), c.sent.size()) << "the states after a failure and the texture are skipped";
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::SetTexture"), 0);
  EXPECT_EQ(engine_->GetBoundTexture(), a_);
  EXPECT_EQ(a_->bindCount, 1u);

  soft::ClearTrace();
  // The early return for the bound record reports success, although the binding before it failed.
  EXPECT_TRUE(engine_->BindTexture(a_));
  EXPECT_TRUE(soft::TraceLines().empty()) << soft::TraceLines().front();

  // The refused state is not tried again: another record gets its texture
  // only, and after the same filter is set again the caches already hold
  // its states.
  EXPECT_TRUE(engine_->BindTexture(b_));
  EXPECT_TRUE(test::TraceHasLine({SetTextureOf(nameB_)}));
  EXPECT_EQ(soft::TraceLines().size(), 1u);
  // Setting a filter makes the next binding compare the states with the caches again. All three
  // match, even those that were skipped after the refusal and did not reach the device.
  ASSERT_TRUE(engine_->SetTextureFilter(0));
  soft::ClearTrace();
  EXPECT_TRUE(engine_->BindTexture(a_));
  EXPECT_TRUE(test::TraceHasLine({SetTextureOf(nameA_)}));
  EXPECT_EQ(soft::TraceLines().size(), 1u);
}

// ValuesIn copies the table while static objects are set up, so the table must be defined above
// this. The names must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StageStateFailureTest, ::testing::ValuesIn(kStageFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureBindingTest, RefusedTextureStillCountsAsBound) {
  soft::FailCall("IDirect3DDevice7::SetTexture", 1, DDERR_GENERIC);
  EXPECT_FALSE(engine_->BindTexture(a_));
  soft::ClearFaults();
  EXPECT_EQ(engine_->GetBoundTexture(), a_);
  // The refusal happened after the record was noted as bound, so the second call finds it bound
  // and returns true without a SetTexture.
  soft::ClearTrace();
  EXPECT_TRUE(engine_->BindTexture(a_));
  EXPECT_TRUE(soft::TraceLines().empty());
}

TEST_F(TextureBindingTest, StartUpForgetsTheBindingAndTheFilter) {
  // A filter other than the initial 0, so that the reset shows after the restart.
  ASSERT_TRUE(engine_->SetTextureFilter(3));
  ASSERT_TRUE(engine_->BindTexture(a_));
  engine_->BindTexture(nullptr);
  engine_->Shutdown();
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  EXPECT_EQ(engine_->GetBoundTexture(), nullptr);
  EXPECT_EQ(engine_->GetTextureFilter(), 0);

  // The records outlived the platform objects; new ones for the new device.
  for (TextureRecord** record : {&a_, &b_, &image_}) {
    // The loop goes over the addresses of the members so that they can be nulled. b_ and image_
    // stay null from here on, which TearDown accepts.
    engine_->DestroyTexture(*record);
    *record = nullptr;
  }
  const TextureDesc desc = R5G6B5Desc(16, 16);
  a_ = engine_->CreateTexture(&desc, 0, 1);
  ASSERT_NE(a_, nullptr);
  nameA_ = TraceNameOf(a_->surface);
  EXPECT_TRUE(engine_->BindTexture(a_));
  // All three states go out again, so start-up drops the cached values as well as the filter
  // level.
  EXPECT_TRUE(test::TraceHasInOrder({StageState("D3DTSS_MIPFILTER", 1), StageState("D3DTSS_MAGFILTER", 2),
                                     StageState("D3DTSS_MINFILTER", 2), SetTextureOf(nameA_)}));
}

// Both rebuilds keep the records: a mode switch forgets the binding and the
// filter, a window rebuild keeps them.
TEST_F(TextureBindingTest, ModeSwitchForgetsTheBindingAndWindowRebuildKeepsIt) {
  struct RebuildCase {
    const char* name;
    bool modeSwitch;
  };
  for (const RebuildCase& c : {RebuildCase{"mode switch", true}, RebuildCase{"window rebuild", false}}) {
    SCOPED_TRACE(c.name);
    // Set again in each pass, because the mode switch in the first pass resets the filter to 0.
    ASSERT_TRUE(engine_->SetTextureFilter(2));
    ASSERT_TRUE(engine_->BindTexture(a_));
    ASSERT_EQ(engine_->GetBoundTexture(), a_);
    // The same mode as at start-up: the binding is lost through the switch itself, not through a
    // change of size or depth.
    const DisplayMode mode = ModeOf(640, 480, 32);
    if (c.modeSwitch) {
      ASSERT_TRUE(engine_->SwitchMode(window_, false, &mode));
    } else {
      engine_->RecreateWindowSurfaces(window_);
    }
    EXPECT_EQ(engine_->GetBoundTexture(), c.modeSwitch ? nullptr : a_);
    EXPECT_EQ(engine_->GetTextureFilter(), c.modeSwitch ? 0 : 2);

    // Drops whatever the rebuild itself sent, so the lines below belong to the next binding.
    soft::ClearTrace();
    ASSERT_TRUE(engine_->BindTexture(b_));
    std::vector<std::string> expected;
    if (c.modeSwitch) {
      expected = {StageState("D3DTSS_MIPFILTER", 1), StageState("D3DTSS_MAGFILTER", 2),
                  StageState("D3DTSS_MINFILTER", 2)};
    }
    expected.push_back(SetTextureOf(nameB_));
    EXPECT_TRUE(test::TraceHasInOrder(expected));
    EXPECT_EQ(soft::TraceLines().size(), expected.size());
    engine_->BindTexture(nullptr);
  }
}

TEST_F(TextureBindingTest, PreloadHandsOverTheTextureSurfaceWithoutBinding) {
  EXPECT_TRUE(engine_->PreloadTexture(a_));
  EXPECT_TRUE(test::TraceHasLine({"PreLoad(texture=" + nameA_ + ") -> D3D_OK"}));
  EXPECT_EQ(soft::TraceLines().size(), 1u);
  EXPECT_EQ(engine_->GetBoundTexture(), nullptr);
  EXPECT_EQ(a_->bindCount, 0u);

  soft::ClearTrace();
  // The call is still made, with a null texture, and the failure comes back from the device.
  EXPECT_FALSE(engine_->PreloadTexture(image_)) << "an image surface has no texture to preload";
  EXPECT_TRUE(test::TraceHasLine({"PreLoad(texture=null)"}));

  soft::FailCall("IDirect3DDevice7::PreLoad", 1, DDERR_GENERIC);
  EXPECT_FALSE(engine_->PreloadTexture(a_));
}

// ---- Filters --------------------------------------------------------------

struct FilterCase {
  const char* name;
  DWORD filterCaps;
  bool supported[4];            // filters 0 to 3
  int32_t asked;
  bool answer;                  // of SetTextureFilter(asked)
  int32_t inForce;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

constexpr DWORD kEveryFilterCap = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST |
                                  D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST |
                                  D3DPTFILTERCAPS_LINEARMIPLINEAR;

// Filter 1 needs the LINEAR cap, 2 needs MIPNEAREST, 3 needs LINEARMIPLINEAR, and 0 needs none.
// With LINEAR alone a request for 3 fails at 3 and 2 and stops at 1, so the answer is false and 1
// is in force. Unknown numbers go straight to 0, even where 3 is supported.
const FilterCase kFilterCases[] = {
    {"capable_device_takes_3", kEveryFilterCap, {true, true, true, true}, 3, true, 3},
    {"capable_device_takes_0", kEveryFilterCap, {true, true, true, true}, 0, true, 0},
    {"4_is_unknown", kEveryFilterCap, {true, true, true, true}, 4, false, 0},
    {"minus_1_is_unknown", kEveryFilterCap, {true, true, true, true}, -1, false, 0},
    {"bilinear_only_steps_3_down_to_1", D3DPTFILTERCAPS_LINEAR, {true, true, false, false}, 3, false, 1},
    {"bilinear_only_steps_2_down_to_1", D3DPTFILTERCAPS_LINEAR, {true, true, false, false}, 2, false, 1},
    {"mip_nearest_only_steps_3_down_to_2", D3DPTFILTERCAPS_MIPNEAREST, {true, false, true, false}, 3, false, 2},
    {"mip_nearest_only_steps_1_down_to_0", D3DPTFILTERCAPS_MIPNEAREST, {true, false, true, false}, 1, false, 0},
    {"trilinear_cap_alone_gives_3", D3DPTFILTERCAPS_LINEARMIPLINEAR, {true, false, false, true}, 3, true, 3},
    {"mip_linear_is_not_trilinear", D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST,
     {true, false, false, false}, 3, false, 0},
    {"no_caps_steps_3_down_to_0", 0, {true, false, false, false}, 3, false, 0},
    {"no_caps_still_takes_0", 0, {true, false, false, false}, 0, true, 0},
};

class TextureFilterTest : public DeviceTest, public ::testing::WithParamInterface<FilterCase> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The caps belong to the machine, so it has to be replaced before Start creates the device on
    // it.
    UseMachine(MachineWithFilterCaps(GetParam().filterCaps));
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    engine_ = d_;
  }

  CGFXDevice* engine_ = nullptr;
};

TEST_P(TextureFilterTest, UnsupportedFiltersStepDownToTheBestSupported) {
  const FilterCase& c = GetParam();
  for (int32_t filter = 0; filter < 4; ++filter)
    EXPECT_EQ(engine_->IsTextureFilterSupported(filter), c.supported[filter]) << "filter " << filter;
  for (int32_t filter : {-1, 4, 5, INT32_MIN, INT32_MAX})
    EXPECT_FALSE(engine_->IsTextureFilterSupported(filter)) << "filter " << filter;

  // Another filter in force first, so that the outcome shows.
  int32_t before = 0;
  // For an expected 0 the highest supported filter is put in force first: 3 on the capable device,
  // 2 with MIPNEAREST alone. Without caps it stays 0, as nothing else can be set. Other outcomes
  // already differ from 0.
  if (c.inForce == 0)
    for (int32_t filter = 3; filter > 0 && before == 0; --filter)
      if (c.supported[filter]) before = filter;
  ASSERT_TRUE(engine_->SetTextureFilter(before));
  ASSERT_EQ(engine_->GetTextureFilter(), before);
  EXPECT_EQ(engine_->SetTextureFilter(c.asked), c.answer);
  EXPECT_EQ(engine_->GetTextureFilter(), c.inForce);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureFilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On a device with bilinear and mip-nearest filtering but no trilinear, the
// level a request steps down to decides the mip filter of the next binding.
class SteppedFilterBindingTest : public TextureBindingTest {
 protected:
  // Calls the set-up of DeviceTest and not that of TextureBindingTest, which would start the
  // device and make the records before the machine is replaced.
  void SetUp() override {
    DeviceTest::SetUp();
    UseMachine(MachineWithFilterCaps(D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST));
    ASSERT_TRUE(StartWithTextures());
  }
};

TEST_F(SteppedFilterBindingTest, FilterInForceDecidesTheMipFilterSent) {
  struct SentCase {
    int32_t asked;
    DWORD mipFilter;
  };
  // 3 steps down to 2 and gives point, 1 gives none, 2 gives point, and the unknown 7 falls to 0
  // and gives none. Neighbouring rows differ, so a state that was not sent shows at once.
  const SentCase kSentCases[] = {{3, D3DTFP_POINT}, {1, D3DTFP_NONE}, {2, D3DTFP_POINT}, {7, D3DTFP_NONE}};
  ASSERT_TRUE(engine_->BindTexture(a_));
  TextureRecord* next = b_;
  for (const SentCase& c : kSentCases) {
    SCOPED_TRACE("filter " + std::to_string(c.asked));
    // The answer is not checked, since 3 and 7 are refused as asked and only the level left in
    // force matters.
    engine_->SetTextureFilter(c.asked);
    ASSERT_TRUE(engine_->BindTexture(next));
    // Zero is not a D3DTEXTUREMIPFILTER value, so an output that was left untouched cannot match.
    DWORD mipFilter = 0;
    ASSERT_EQ(d_->display.m_d3dDevice->GetTextureStageState(0, D3DTSS_MIPFILTER, &mipFilter), D3D_OK);
    EXPECT_EQ(mipFilter, c.mipFilter);
    // Alternates the records, because binding the one already bound would not apply the new
    // filter.
    next = next == a_ ? b_ : a_;
  }
}

}  // namespace

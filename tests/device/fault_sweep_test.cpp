// Each platform call of start-up and shutdown failed alone: the result is
// what the sequence makes of it, and shutdown still leaves nothing alive.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "tests/common/call_sites.h"
#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

using test::CallSite;
using test::CallSites;

// Calls whose failure start-up may survive: results it does not look at,
// questions with a safe answer, and references it only gives back.
bool StartUpMaySurvive(const std::string& method) {
  static const std::set<std::string> kTolerated = {
      "GetClientRect", "ClientToScreen", "IDirectDrawSurface7::AddRef", "IDirectDrawSurface7::Release",
      "IDirectDrawClipper::Release", "IDirectDraw7::Release", "IDirect3D7::Release",
  };
  return kTolerated.count(method) > 0;
}

struct SweepCase {
  const char* name;
  bool fullScreen;
  uint32_t modeBits;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

class StartUpFaultSweep : public DeviceTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(StartUpFaultSweep, EachFailingCallIsReportedAndShutdownCleansUp) {
  const SweepCase& c = GetParam();
  ASSERT_TRUE(Start(ModeOf(640, 480, c.modeBits), c.fullScreen));
  const std::vector<CallSite> sites = CallSites();
  d_->Shutdown();
  ASSERT_GT(sites.size(), 80u);

  for (const CallSite& site : sites) {
    SCOPED_TRACE(site.method + " #" + std::to_string(site.nth));
    soft::FailCall(site.method, site.nth, DDERR_GENERIC);
    const bool started = Start(ModeOf(640, 480, c.modeBits), c.fullScreen);
    soft::ClearFaults();
    if (!StartUpMaySurvive(site.method) && site.method != "IDirectDraw7::GetCaps") {
      EXPECT_FALSE(started);
    }
    EXPECT_EQ(d_->IsStarted(), started);
    // Every 3D-device call of start-up belongs to the initial state, whose
    // failure leaves z buffering recorded as off.
    if (site.method.rfind("IDirect3DDevice7::", 0) == 0) {
      EXPECT_FALSE(d_->IsZBufferEnabled());
    }
    d_->Shutdown();
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    EXPECT_FALSE(soft::CurrentDisplay().exclusive);
  }
}

// A driver-caps question fails: in a window start-up fails, while the gamma
// question of full screen only leaves gamma off.
TEST_P(StartUpFaultSweep, FailedCapsQuestion) {
  const SweepCase& c = GetParam();
  soft::FailCall("IDirectDraw7::GetCaps", 1, DDERR_GENERIC);
  const bool started = Start(ModeOf(640, 480, c.modeBits), c.fullScreen);
  EXPECT_EQ(started, c.fullScreen);
  if (c.fullScreen) {
    EXPECT_EQ(d_->gamma.m_gammaControl, nullptr);
  }
}

TEST_P(StartUpFaultSweep, ShutdownReleasesEverythingWhateverItsCallsAnswer) {
  const SweepCase& c = GetParam();
  ASSERT_TRUE(Start(ModeOf(640, 480, c.modeBits), c.fullScreen));
  soft::ClearTrace();
  d_->Shutdown();
  const std::vector<CallSite> sites = CallSites();
  ASSERT_FALSE(sites.empty());
  for (const CallSite& site : sites) {
    SCOPED_TRACE(site.method + " #" + std::to_string(site.nth));
    ASSERT_TRUE(Start(ModeOf(640, 480, c.modeBits), c.fullScreen));
    soft::FailCall(site.method, site.nth, DDERR_GENERIC);
    d_->Shutdown();
    soft::ClearFaults();
    EXPECT_FALSE(d_->IsStarted());
    EXPECT_EQ(d_->display.m_directDraw, nullptr);
    EXPECT_EQ(d_->display.m_primarySurface, nullptr);
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  }
}

const SweepCase kSweepCases[] = {
    {"window", false, 32},
    {"full_screen", true, 16},
};

INSTANTIATE_TEST_SUITE_P(Presentations, StartUpFaultSweep, ::testing::ValuesIn(kSweepCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Checks what a DirectDraw object reports about its adapter: video memory, display modes,
 * capabilities and the current mode. The fixture creates one IDirectDraw7 for each test and
 * releases it afterwards. The tests fill in the size fields the interface demands, make the call
 * and compare the answer with the figures of the default test machine. Mode enumeration hands its
 * results through a callback into a ModeList, which also decides when to stop.
 */
#include <string>
#include <vector>

#include "tests/platform/platform_fixture.h"

namespace {

class DirectDrawTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    directDraw_ = CreateDirectDraw7();
    ASSERT_NE(directDraw_, nullptr);
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the reference taken there is given back before the base class
    // tears down.
    directDraw_->Release();
    PlatformTest::TearDown();
  }
  IDirectDraw7* directDraw_ = nullptr;
};

TEST_F(DirectDrawTest, AvailableVideoMemoryDependsOnTheCaps) {
  struct Case {
    DWORD caps;
    HRESULT result;
    DWORD total;
  };
  // Shifting by 20 turns megabytes into bytes, so 56u << 20 is 58,720,256. Textures are offered
  // less than the 64 MB reported for a 3D target, and a request for system memory is refused.
  const Case cases[] = {
      {DDSCAPS_TEXTURE, DD_OK, 56u << 20},
      {DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, DD_OK, 56u << 20},
      {DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM, DD_OK, 64u << 20},
      {DDSCAPS_SYSTEMMEMORY, DDERR_INVALIDCAPS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    DDSCAPS2 caps{c.caps, 0, 0, 0};
    DWORD total = 0, free = 0;
    EXPECT_EQ(directDraw_->GetAvailableVidMem(&caps, &total, &free), c.result);
    EXPECT_EQ(total, c.total);
    // Only the upper bound is checked, so the test does not depend on how much memory is in use.
    EXPECT_LE(free, total);
  }
  DWORD total = 0;
  EXPECT_EQ(directDraw_->GetAvailableVidMem(nullptr, &total, nullptr), DDERR_INVALIDPARAMS);
}

struct ModeList {
  std::vector<std::string> modes;
  // Far more than the 18 modes of the test machine, so a list left at its default does not cancel.
  std::size_t stopAfter = 1000;
};

HRESULT WINAPI CollectMode(LPDDSURFACEDESC2 mode, LPVOID context) {
  auto* list = static_cast<ModeList*>(context);
  EXPECT_EQ(mode->dwSize, sizeof(DDSURFACEDESC2));
  EXPECT_EQ(mode->ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
  EXPECT_EQ(mode->dwFlags, DWORD{DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE});
  list->modes.push_back(std::to_string(mode->dwWidth) + "x" + std::to_string(mode->dwHeight) + "x" +
                        std::to_string(mode->ddpfPixelFormat.dwRGBBitCount));
  mode->dwWidth = 1;  // a callback writing into its copy changes nothing for the next one
  // The mode has already been added when the sizes are compared. With stopAfter at 2, the first
  // call sees 1 < 2 and goes on, and the second sees 2 < 2 fail and cancels, leaving two modes.
  return list->modes.size() < list->stopAfter ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

TEST_F(DirectDrawTest, DisplayModesInDriverOrderUntilCancelled) {
  ModeList all;
  ASSERT_EQ(directDraw_->EnumDisplayModes(0, nullptr, &all, CollectMode), DD_OK);
  // Stops the test if modes are missing, since the next check takes the first four.
  ASSERT_EQ(all.modes.size(), 18u);
  EXPECT_EQ(std::vector<std::string>(all.modes.begin(), all.modes.begin() + 4),
            (std::vector<std::string>{"640x480x8", "640x480x16", "640x480x32", "800x600x8"}));
  EXPECT_EQ(all.modes.back(), "1600x1200x32");

  ModeList firstTwo{{}, 2};
  EXPECT_EQ(directDraw_->EnumDisplayModes(0, nullptr, &firstTwo, CollectMode), DD_OK);
  EXPECT_EQ(firstTwo.modes, (std::vector<std::string>{"640x480x8", "640x480x16"}));
}

TEST_F(DirectDrawTest, CapsAndDisplayModeDescribeTheAdapter) {
  DDCAPS driver{}, emulation{};
  driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
  ASSERT_EQ(directDraw_->GetCaps(&driver, &emulation), DD_OK);
  const DWORD needed = DDCAPS2_CANRENDERWINDOWED | DDCAPS2_PRIMARYGAMMA | DDCAPS2_CANCALIBRATEGAMMA;
  // Comparing with the full mask demands all three flags; a plain non-zero test would accept one.
  EXPECT_EQ(driver.dwCaps2 & needed, needed);
  EXPECT_EQ(driver.dwVidMemTotal, 64u << 20);
  EXPECT_EQ(emulation.dwSize, sizeof(DDCAPS));

  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(directDraw_->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 1024u);
  EXPECT_EQ(mode.dwHeight, 768u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
}

TEST_F(DirectDrawTest, WrongStructureSizesAreRejected) {
  DDCAPS caps{};
  DDSURFACEDESC2 desc{};
  ModeList unused;
  // The second size is 4 bytes short of DDCAPS and does not fit DDSURFACEDESC2 either, so one list
  // serves both structures.
  for (DWORD size : {DWORD{0}, DWORD{sizeof(DDCAPS) - 4}}) {
    SCOPED_TRACE(size);
    caps.dwSize = size;
    desc.dwSize = size;
    EXPECT_EQ(directDraw_->GetCaps(&caps, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(directDraw_->GetCaps(nullptr, &caps), DDERR_INVALIDPARAMS);
    EXPECT_EQ(directDraw_->GetDisplayMode(&desc), DDERR_INVALIDPARAMS);
    EXPECT_EQ(directDraw_->EnumDisplayModes(0, &desc, &unused, CollectMode), DDERR_INVALIDPARAMS);
  }
  // The refused enumeration must not have called the callback.
  EXPECT_TRUE(unused.modes.empty());
  EXPECT_EQ(caps.dwVidMemTotal, 0u) << "a rejected call writes nothing";
}

TEST_F(DirectDrawTest, MethodsNotYetImplementedAnswerUnsupportedInTheTrace) {
  EXPECT_EQ(directDraw_->Compact(), DDERR_UNSUPPORTED);
  EXPECT_EQ(soft::TraceLines().back(), "IDirectDraw7#1.Compact() -> DDERR_UNSUPPORTED");
}

}  // namespace

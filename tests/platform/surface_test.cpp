// Cooperative levels, display modes, surface creation and the life of
// surfaces: locks, attachments, flip chains, mipmap chains, loss, device
// contexts, colour keys, palettes and video memory.
#include <string>

#include "tests/platform/display_fixture.h"

namespace {

using SurfaceTest = DisplayTest;

// Each row makes one call from the normal level. Exclusive and full screen are accepted together
// with a window, and each alone is refused. Normal level does without a window. DDSCL_ALLOWMODEX
// passes beside the full-screen pair and is refused beside normal.
TEST_F(SurfaceTest, CooperativeLevelNeedsOneOfNormalOrExclusiveFullScreen) {
  struct Case {
    const char* what;
    bool withWindow;
    DWORD flags;
    HRESULT result;
  };
  const Case cases[] = {
      {"normal", true, DDSCL_NORMAL | DDSCL_ALLOWREBOOT, DD_OK},
      {"normal without a window", false, DDSCL_NORMAL, DD_OK},
      {"exclusive full screen", true, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX, DD_OK},
      {"exclusive without full screen", true, DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {"full screen without exclusive", true, DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {"normal and exclusive", true, DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {"no level", true, DDSCL_ALLOWREBOOT, DDERR_INVALIDPARAMS},
      {"exclusive without a window", false, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {"mode X in a window", true, DDSCL_NORMAL | DDSCL_ALLOWMODEX, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(directDraw_->SetCooperativeLevel(c.withWindow ? window_ : nullptr, c.flags), c.result);
    // Derived from the answer as well as the flags: a refused call that asked for DDSCL_EXCLUSIVE
    // must leave the display as it was, so those rows expect false.
    const bool exclusive = c.result == DD_OK && (c.flags & DDSCL_EXCLUSIVE);
    EXPECT_EQ(soft::CurrentDisplay().exclusive, exclusive);
    // The display records a window for exclusive level alone. A normal level that succeeds with
    // window_ still expects nullptr here.
    EXPECT_EQ(soft::CurrentDisplay().cooperativeWindow, exclusive ? window_ : nullptr);
    // Back to normal, so that each case starts from the same level.
    ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
  }
  // The closing bracket in the search text picks lines where DDSCL_ALLOWMODEX is the last flag.
  // Two rows end that way, and front() takes the earlier one, the accepted full-screen call, so
  // the row order matters.
  EXPECT_EQ(soft::TraceLinesContaining("DDSCL_ALLOWMODEX)").front(),
            "IDirectDraw7#1.SetCooperativeLevel(window=HWND#1, "
            "flags=DDSCL_FULLSCREEN|DDSCL_EXCLUSIVE|DDSCL_ALLOWMODEX) -> DD_OK");
}

// Two DirectDraw objects share one display. While the first holds exclusive mode the second may
// still take normal level, but it can neither take exclusive mode nor change or restore the
// display mode.
TEST_F(SurfaceTest, ExclusiveModeBelongsToOneDirectDrawObject) {
  ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  IDirectDraw7* other = CreateDirectDraw7();
  EXPECT_EQ(other->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
            DDERR_EXCLUSIVEMODEALREADYSET);
  EXPECT_EQ(other->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(other->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
  EXPECT_EQ(other->RestoreDisplayMode(), DDERR_NOEXCLUSIVEMODE);
  // The second object goes away completely here. Its last release must not hand back a display
  // that the first one holds, which the next check confirms.
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_TRUE(soft::CurrentDisplay().exclusive) << "the holder keeps it";
}

// As on Windows, a mode can be set in normal mode while no object holds
// exclusive mode; strict mode asks for exclusive mode.
TEST_F(SurfaceTest, DisplayModeInNormalModeUnlessStrict) {
  ASSERT_EQ(directDraw_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  EXPECT_EQ(soft::CurrentDisplay().width, 640u);
  EXPECT_EQ(soft::CurrentDisplay().bitsPerPixel, 16u);
  ASSERT_EQ(directDraw_->RestoreDisplayMode(), DD_OK);
  EXPECT_EQ(soft::CurrentDisplay().width, soft::CurrentMachine().adapters[0].desktopMode.dwWidth);
  soft::SetStrictMode(true);
  EXPECT_EQ(directDraw_->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
}

TEST_F(SurfaceTest, DisplayModeMustBeListedAndNeedsExclusiveMode) {
  soft::SetStrictMode(true);
  EXPECT_EQ(directDraw_->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
  soft::SetStrictMode(false);
  ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  struct Case {
    DWORD width, height, bpp, refresh;
    HRESULT result;
  };
  const Case cases[] = {
      {640, 400, 16, 0, DDERR_INVALIDMODE},
      {640, 480, 24, 0, DDERR_INVALIDMODE},
      {640, 480, 16, 75, DDERR_INVALIDMODE},
      {800, 600, 16, 0, DD_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bpp));
    EXPECT_EQ(directDraw_->SetDisplayMode(c.width, c.height, c.bpp, c.refresh, 0), c.result);
  }
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDraw7#1.SetDisplayMode(width=800, height=600, bpp=16, refresh=0, flags=0) -> DD_OK");
  DDSURFACEDESC2 mode = EmptyDesc();
  ASSERT_EQ(directDraw_->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xF800u);

  EXPECT_EQ(directDraw_->RestoreDisplayMode(), DD_OK);
  EXPECT_EQ(soft::CurrentDisplay().width, 1024u);
  EXPECT_EQ(soft::CurrentDisplay().bitsPerPixel, 32u);
}

// The last release of a DirectDraw object gives the display back, even
// when it still held exclusive mode and a mode of its own; its surfaces
// keep it alive until they are gone.
TEST_F(SurfaceTest, LastReleaseOfTheDirectDrawObjectRestoresTheDesktop) {
  FullScreen(640, 480, 16);
  IDirectDrawSurface7* primary = Primary();
  // The test releases the primary itself further down, so the surface leaves made_ first.
  // Otherwise it would stay listed there after its last release.
  made_.clear();
  EXPECT_EQ(directDraw_->Release(), 1u) << "the primary surface holds its DirectDraw object";
  // The test's own count is spent, though the object lives on through the primary surface.
  // Clearing the pointer keeps later code from using or releasing it again.
  directDraw_ = nullptr;
  EXPECT_EQ(soft::CurrentDisplay().width, 640u);
  EXPECT_TRUE(soft::CurrentDisplay().exclusive);
  // This one release ends a chain: the surface goes, with it the last count on the DirectDraw
  // object, and that in turn gives the desktop back. The display state is then read through
  // soft::CurrentDisplay, as no interface is left to ask.
  EXPECT_EQ(primary->Release(), 0u);
  const soft::DisplayState display = soft::CurrentDisplay();
  EXPECT_EQ(display.width, 1024u);
  EXPECT_EQ(display.bitsPerPixel, 32u);
  EXPECT_FALSE(display.exclusive);
  EXPECT_EQ(display.cooperativeWindow, nullptr);
}

TEST_F(SurfaceTest, CreationIsRefusedAsDirectDrawRefusesIt) {
  DDSURFACEDESC2 plain = EmptyDesc();
  plain.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  plain.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  plain.dwWidth = 8;
  plain.dwHeight = 8;
  // The description is a good one, so the missing cooperative level is the one thing that can
  // refuse it. This must run before Windowed() sets a level.
  EXPECT_EQ(TryCreate(plain), DDERR_NOCOOPERATIVELEVELSET);
  Windowed();

  // Works on a copy of plain, so each case starts from the same valid 8x8 description and differs
  // from it by its own change alone.
  auto with = [&](auto change) {
    DDSURFACEDESC2 desc = plain;
    change(desc);
    return desc;
  };
  // A primary surface takes its size and format from the display, so its description carries
  // nothing but caps. The case that asks for a primary while width and height are still flagged is
  // refused for that reason.
  DDSURFACEDESC2 primary = EmptyDesc();
  primary.dwFlags = DDSD_CAPS;
  primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  // Valid in shape, with flip, complex and one back buffer, so in a window the lack of exclusive
  // mode is what refuses it.
  DDSURFACEDESC2 chain = primary;
  chain.dwFlags |= DDSD_BACKBUFFERCOUNT;
  chain.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  chain.dwBackBufferCount = 1;
  DDSURFACEDESC2 depth = with([](DDSURFACEDESC2& d) {
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    d.ddpfPixelFormat = soft::MakeDepthFormat(24, 0);  // not among the adapter's depth formats
  });
  DDSURFACEDESC2 texture = with([](DDSURFACEDESC2& d) {
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    d.ddpfPixelFormat = soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0);  // X1R5G5B5 is not offered
  });
  struct Case {
    const char* what;
    DDSURFACEDESC2 desc;
    HRESULT result;
  };
  const Case cases[] = {
      {"wrong dwSize", with([](DDSURFACEDESC2& d) { d.dwSize = 124; }), DDERR_INVALIDPARAMS},
      {"no width", with([](DDSURFACEDESC2& d) { d.dwFlags &= ~DWORD{DDSD_WIDTH}; }), DDERR_INVALIDPARAMS},
      {"zero height", with([](DDSURFACEDESC2& d) { d.dwHeight = 0; }), DDERR_INVALIDPARAMS},
      {"system and video memory",
       with([](DDSURFACEDESC2& d) { d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY; }),
       DDERR_INVALIDCAPS},
      {"flip chain in a window", chain, DDERR_NOEXCLUSIVEMODE},
      {"unlisted depth format", depth, DDERR_INVALIDPIXELFORMAT},
      {"texture format no device offers", texture, DDERR_INVALIDPIXELFORMAT},
      {"primary with a size", with([](DDSURFACEDESC2& d) { d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE; }),
       DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TryCreate(c.desc), c.result);
  }
  // Each case above was refused, so no primary exists yet and this first one succeeds. The second
  // attempt fails while the first is alive, and the count of 1 shows that no refused call left a
  // surface behind.
  ASSERT_EQ(TryCreate(primary), DD_OK);
  EXPECT_EQ(TryCreate(primary), DDERR_PRIMARYSURFACEALREADYEXISTS);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 1);
  EXPECT_EQ(soft::TraceLinesContaining("CreateSurface(").front(),
            "IDirectDraw7#1.CreateSurface(caps=DDSCAPS_OFFSCREENPLAIN, width=8, height=8) -> "
            "DDERR_NOCOOPERATIVELEVELSET");
}

// A description whose pixels cannot exist is refused before any memory is
// made, with the code a driver gives. A negative width cast to a DWORD is
// how a program usually gets here: a 40-pixel window less a border of 50.
TEST_F(SurfaceTest, ImpossibleSizesAreRefusedBeforeAnyMemoryIsMade) {
  // A window of its own, 40 pixels wide, takes the cooperative level for this test. The level goes
  // back to window_ before this window is destroyed at the end.
  const HWND narrow = soft::CreateTestWindow(40, 480);
  ASSERT_EQ(directDraw_->SetCooperativeLevel(narrow, DDSCL_NORMAL), DD_OK);
  // As a DWORD this is 2^32 - 60 = 4294967236, the width that the trace line near the end of the
  // test shows.
  constexpr DWORD kMinus60 = static_cast<DWORD>(-60);
  auto sized = [](DWORD caps, DWORD width, DWORD height) {
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = width;
    desc.dwHeight = height;
    return desc;
  };
  auto withFormat = [](DDSURFACEDESC2 desc, const DDPIXELFORMAT& format) {
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = format;
    return desc;
  };
  const DDPIXELFORMAT argb = soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);
  struct Case {
    const char* what;
    DDSURFACEDESC2 desc;
    HRESULT result;
  };
  // A width that wraps is a bad parameter, while a height that wraps counts as too much memory,
  // named after the kind of memory asked for. At the desktop's 32 bits, 8192 x 8192 takes 256 MB.
  // 65536 x 65536 takes 16 GB, and its pixel count, 2^32, would be 0 in 32-bit arithmetic, so
  // sizes have to be worked out in a wider type.
  const Case cases[] = {
      {"width -60", sized(DDSCAPS_OFFSCREENPLAIN, kMinus60, 480), DDERR_INVALIDPARAMS},
      {"width -60 in system memory", sized(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, kMinus60, 480),
       DDERR_INVALIDPARAMS},
      {"zero width", sized(DDSCAPS_OFFSCREENPLAIN, 0, 480), DDERR_INVALIDPARAMS},
      {"height -60", sized(DDSCAPS_OFFSCREENPLAIN, 40, kMinus60), DDERR_OUTOFVIDEOMEMORY},
      {"height -60 in system memory", sized(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 40, kMinus60),
       DDERR_OUTOFMEMORY},
      {"more than the free video memory", sized(DDSCAPS_OFFSCREENPLAIN, 8192, 8192), DDERR_OUTOFVIDEOMEMORY},
      {"more than a process can address", sized(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 65536, 65536),
       DDERR_OUTOFMEMORY},
      {"a depth buffer beyond video memory",
       withFormat(sized(DDSCAPS_ZBUFFER, 16384, 16384), soft::MakeDepthFormat(16, 0)), DDERR_OUTOFVIDEOMEMORY},
      // 48 MB for the top level fits the texture pool; 64 MB for the chain does not.
      {"a mipmap chain beyond the texture pool",
       withFormat(sized(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, 4096, 3072), argb),
       DDERR_OUTOFVIDEOMEMORY},
  };
  // Plain surfaces and textures draw on separate pools. Both are measured before the loop so that
  // the checks after it can show that no refused call kept a byte of either.
  DDSCAPS2 local{DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, 0, 0, {0}};
  DDSCAPS2 textures{DDSCAPS_TEXTURE, 0, 0, {0}};
  DWORD total = 0, localFree = 0, textureFree = 0;
  ASSERT_EQ(directDraw_->GetAvailableVidMem(&local, &total, &localFree), DD_OK);
  ASSERT_EQ(directDraw_->GetAvailableVidMem(&textures, &total, &textureFree), DD_OK);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With every allocation of pixel memory failing the answer is the same:
    // it was given before any memory was asked for.
    for (const bool memoryFails : {false, true}) {
      SCOPED_TRACE(memoryFails ? "pixel memory fails" : "pixel memory available");
      if (memoryFails) soft::FailResourceMemory(0);
      DDSURFACEDESC2 desc = c.desc;
      // Starts as a non-null address that is never followed, so the nullptr check below proves
      // that CreateSurface cleared the output on failure and did not merely leave it alone.
      auto* surface = reinterpret_cast<IDirectDrawSurface7*>(&desc);
      // No row expects DD_OK, so if the call throws and never assigns a result, the comparison
      // below fails too.
      HRESULT result = DD_OK;
      // Callers of a COM method look at its HRESULT, so an oversized request has to come back as a
      // code and not as an exception from an allocation.
      EXPECT_NO_THROW(result = directDraw_->CreateSurface(&desc, &surface, nullptr));
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(surface, nullptr);
      // The fault would otherwise stay set into the next pass, which is meant to run with memory
      // available.
      soft::ClearFaults();
    }
  }
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 0);
  DWORD free = 0;
  ASSERT_EQ(directDraw_->GetAvailableVidMem(&local, &total, &free), DD_OK);
  EXPECT_EQ(free, localFree);
  ASSERT_EQ(directDraw_->GetAvailableVidMem(&textures, &total, &free), DD_OK);
  EXPECT_EQ(free, textureFree);
  EXPECT_EQ(soft::TraceLinesContaining("width=4294967236").front(),
            "IDirectDraw7#1.CreateSurface(caps=DDSCAPS_OFFSCREENPLAIN, width=4294967236, height=480) "
            "-> DDERR_INVALIDPARAMS");
  // The cooperative level still names the narrow window, so it moves to window_ before the narrow
  // one is destroyed.
  ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
  soft::DestroyTestWindow(narrow);
}

// When the memory of any member of a chain cannot be made, creation answers
// DDERR_OUTOFMEMORY and leaves nothing behind; once memory is there again
// the same description succeeds.
TEST_F(SurfaceTest, MemoryThatCannotBeMadeAnswersOutOfMemoryAndLeavesNothing) {
  // One of the cases is a flip chain, which is refused outside exclusive mode before its memory is
  // ever asked for.
  FullScreen(640, 480, 16);
  DDSURFACEDESC2 plain = EmptyDesc();
  plain.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  plain.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  plain.dwWidth = 64;
  plain.dwHeight = 64;
  DDSURFACEDESC2 mipmaps = plain;
  mipmaps.dwFlags |= DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
  mipmaps.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  mipmaps.ddpfPixelFormat = Rgb565();
  // Three levels, 64x64, 32x32 and 16x16, each with a block of pixel memory of its own.
  mipmaps.dwMipMapCount = 3;
  DDSURFACEDESC2 chain = EmptyDesc();
  chain.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  chain.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  chain.dwBackBufferCount = 2;
  struct Case {
    const char* what;
    DDSURFACEDESC2 desc;
    int failingBlock;  // the front buffer of a flip chain shows the screen and takes none
  };
  // The number says which block fails, counted from 1, and each row picks the last one its surface
  // needs. The mipmap chain has two levels made by then and the flip chain its front and first
  // back buffer, so the failure has to undo members that already exist.
  const Case cases[] = {
      {"a plain surface", plain, 1},
      {"the last level of a mipmap chain", mipmaps, 3},
      {"the second back buffer of a flip chain", chain, 2},
  };
  DDSCAPS2 local{DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, 0, 0, {0}};
  DDSCAPS2 textures{DDSCAPS_TEXTURE, 0, 0, {0}};
  DWORD total = 0, localFree = 0, textureFree = 0, free = 0;
  ASSERT_EQ(directDraw_->GetAvailableVidMem(&local, &total, &localFree), DD_OK);
  ASSERT_EQ(directDraw_->GetAvailableVidMem(&textures, &total, &textureFree), DD_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soft::FailResourceMemory(c.failingBlock);
    DDSURFACEDESC2 desc = c.desc;
    // A non-null start again, so that the nullptr check shows the failed call cleared it.
    auto* surface = reinterpret_cast<IDirectDrawSurface7*>(&desc);
    EXPECT_EQ(directDraw_->CreateSurface(&desc, &surface, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 0) << soft::LiveObjectReport();
    // Looks at the newest trace line, so it stands before the GetAvailableVidMem calls.
    EXPECT_NE(soft::TraceLines().back().find(") -> DDERR_OUTOFMEMORY"), std::string::npos)
        << soft::TraceLines().back();
    ASSERT_EQ(directDraw_->GetAvailableVidMem(&local, &total, &free), DD_OK);
    EXPECT_EQ(free, localFree);
    ASSERT_EQ(directDraw_->GetAvailableVidMem(&textures, &total, &free), DD_OK);
    EXPECT_EQ(free, textureFree);
    // Lifted before the retry, so that the second CreateSurface with the same description can get
    // its memory.
    soft::ClearFaults();

    ASSERT_EQ(directDraw_->CreateSurface(&desc, &surface, nullptr), DD_OK);
    // Releasing the root takes the whole chain with it. The next case counts live surfaces from
    // zero, so nothing may survive this line.
    EXPECT_EQ(surface->Release(), 0u);
  }
}

TEST_F(SurfaceTest, FlipChainShapeNeedsFlipComplexAndOneToThreeBackBuffers) {
  FullScreen();
  struct Case {
    DWORD caps;
    DWORD count;
    HRESULT result;
  };
  // Without DDSCAPS_COMPLEX the caps are at fault; with it, the count is. 0 and 4 lie just outside
  // the range of 1 to 3. The accepted chain comes last and is still alive for the count after the
  // loop.
  const Case cases[] = {
      {DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP, 1, DDERR_INVALIDCAPS},
      {DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 0, DDERR_INVALIDPARAMS},
      {DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 4, DDERR_INVALIDPARAMS},
      {DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 3, DD_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = c.caps;
    desc.dwBackBufferCount = c.count;
    EXPECT_EQ(TryCreate(desc), c.result);
  }
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 4) << "a front and three back buffers";
}

TEST_F(SurfaceTest, DescriptionsFollowTheDisplayModeAndTheRequest) {
  FullScreen(640, 480, 16);
  IDirectDrawSurface7* primary = Primary();
  DDSURFACEDESC2 desc = DescOf(primary);
  EXPECT_EQ(desc.dwWidth, 640u);
  EXPECT_EQ(desc.dwHeight, 480u);
  // 640 pixels of 2 bytes each make 1280, already a multiple of 4, so no padding is added.
  EXPECT_EQ(desc.lPitch, 1280);
  EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
  // The caps are masked first, so further bits on the surface do not matter here. The plain
  // surface below is compared without a mask.
  EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_VISIBLE),
            DWORD{DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_VISIBLE});

  // Rows of odd widths start on 4-byte boundaries.
  const DDPIXELFORMAT format = Xrgb8888();
  // No format is given, so the surface takes the display's 16 bits: 5 x 2 = 10 bytes a row,
  // rounded up to 12. The next surface brings its own 32-bit format, and 5 x 4 = 20 needs no
  // rounding.
  IDirectDrawSurface7* system = Plain(5, 3, nullptr, DDSCAPS_SYSTEMMEMORY);
  IDirectDrawSurface7* own = Plain(5, 3, &format);
  EXPECT_EQ(DescOf(system).lPitch, 12) << "display format, 16 bits";
  EXPECT_EQ(DescOf(system).ddsCaps.dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY),
            DWORD{DDSCAPS_SYSTEMMEMORY});
  EXPECT_EQ(DescOf(own).lPitch, 20);
  DDPIXELFORMAT read{};
  read.dwSize = sizeof read;
  ASSERT_EQ(own->GetPixelFormat(&read), DD_OK);
  EXPECT_EQ(read.dwRGBBitCount, 32u);
  DDSCAPS2 caps{};
  ASSERT_EQ(own->GetCaps(&caps), DD_OK);
  // The request named no memory, and the surface ended up in local video memory. The caps report
  // where it was placed as well as what was asked for.
  EXPECT_EQ(caps.dwCaps, DWORD{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM});
  desc = EmptyDesc();
  desc.dwSize = 124;
  EXPECT_EQ(own->GetSurfaceDesc(&desc), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, LockHandsOutTheSurfacesOwnMemory) {
  Windowed();
  const DDPIXELFORMAT format = Rgb565();
  IDirectDrawSurface7* surface = Plain(7, 4, &format);
  DDSURFACEDESC2 desc = EmptyDesc();
  // The right and bottom edges lie outside the rectangle, so this covers x 2 to 4 and y 1 to 2.
  RECT rect{2, 1, 5, 3};
  ASSERT_EQ(surface->Lock(&rect, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // 7 pixels of 2 bytes make 14, rounded up to 16. A row is therefore 8 WORDs apart, which is
  // where the index 8 + 2 below comes from. lpSurface points at the rectangle's corner, not at the
  // surface's.
  EXPECT_EQ(desc.lPitch, 16);
  EXPECT_TRUE(desc.dwFlags & DDSD_LPSURFACE);
  static_cast<WORD*>(desc.lpSurface)[0] = 0x1234;      // pixel (2, 1)
  static_cast<WORD*>(desc.lpSurface)[8 + 2] = 0xABCD;  // pixel (4, 2): one row down, two across
  DDSURFACEDESC2 again = EmptyDesc();
  // DDLOCK_WAIT does not wait for a lock held by the program itself; the second Lock answers at
  // once, and the first stays valid until Unlock.
  EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(soft::TraceLinesContaining(".Lock(").front(),
            "IDirectDrawSurface7#1.Lock(rect={2,1,5,3}, flags=DDLOCK_WAIT, pitch=16) -> DD_OK");
  ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
  EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

  EXPECT_EQ(PixelAt(surface, 2, 1), 0x1234u);
  EXPECT_EQ(PixelAt(surface, 4, 2), 0xABCDu);
  EXPECT_EQ(PixelAt(surface, 3, 1), 0u) << "new surfaces start black";
  // The right edge, 8, is one past the width of 7. Such a rectangle is refused and not cut down to
  // fit.
  RECT outside{4, 0, 8, 2};
  EXPECT_EQ(surface->Lock(&outside, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, FlipRotatesTheMemoryOfTheChain) {
  FullScreen();
  IDirectDrawSurface7* front = FlipChain(2);
  DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE, 0, 0, 0};
  IDirectDrawSurface7* first = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(&backCaps, &first), DD_OK);
  Keep(first);
  EXPECT_EQ(soft::ReferenceCount(first), 2u) << "the chain's root and this test";
  DDSCAPS2 flipCaps{DDSCAPS_FLIP, 0, 0, 0};
  IDirectDrawSurface7* second = nullptr;
  // The walk goes on from the first back buffer with DDSCAPS_FLIP. DDSCAPS_BACKBUFFER would not
  // find this member, as only the one next to the front carries it.
  ASSERT_EQ(first->GetAttachedSurface(&flipCaps, &second), DD_OK);
  Keep(second);
  EXPECT_FALSE(DescOf(second).ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);

  SetPixel(front, 0, 0, 0x111111);
  SetPixel(first, 0, 0, 0x222222);
  SetPixel(second, 0, 0, 0x333333);
  // Front, first and second start as 1, 2, 3 and become 2, 3, 1, then 3, 1, 2, then 1, 2, 3, then
  // 2, 3, 1. The fourth flip repeats the first, which shows a true rotation of three blocks. The
  // interfaces stay put and their memory moves.
  const uint32_t shown[] = {0x222222, 0x333333, 0x111111, 0x222222};
  for (uint32_t expected : shown) {
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT | DDFLIP_NOVSYNC), DD_OK);
    EXPECT_EQ(PixelAt(front, 0, 0), expected);
    EXPECT_EQ(soft::ReadWindowFrame(window_).At(0, 0), expected) << "the front buffer is the screen";
  }
  EXPECT_EQ(PixelAt(first, 0, 0), 0x333333u) << "a back buffer takes the next one's memory";
  EXPECT_EQ(soft::TraceLinesContaining(".Flip(").back(),
            "IDirectDrawSurface7#1.Flip(target=null, flags=DDFLIP_WAIT|DDFLIP_NOVSYNC) -> DD_OK");

  // Flipping goes through the front buffer. A back buffer and a surface outside a chain give the
  // same refusal.
  EXPECT_EQ(first->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  IDirectDrawSurface7* plain = Plain(8, 8);
  EXPECT_EQ(plain->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
}

TEST_F(SurfaceTest, ChainMembersLiveAsLongAsTheRootOrTheirOwnReferences) {
  FullScreen();
  IDirectDrawSurface7* front = FlipChain(1);
  made_.clear();
  DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  IDirectDrawSurface7* back = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(&backCaps, &back), DD_OK);
  // The count of 1 that remains belongs to the chain's root, so giving up the test's reference
  // leaves both members alive.
  EXPECT_EQ(back->Release(), 1u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 2);

  ASSERT_EQ(front->GetAttachedSurface(&backCaps, &back), DD_OK);
  // The front goes at once even though the back buffer has a reference of its own. That reference
  // keeps the back buffer alive alone, cut off from the chain.
  EXPECT_EQ(front->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 1) << "the back buffer is still held";
  DDSCAPS2 any{DDSCAPS_FRONTBUFFER, 0, 0, 0};
  IDirectDrawSurface7* none = nullptr;
  EXPECT_EQ(back->GetAttachedSurface(&any, &none), DDERR_NOTFOUND) << "its chain is gone";
  EXPECT_EQ(back->Release(), 0u);
}

TEST_F(SurfaceTest, DepthBufferIsAttachedOnceAndHeldByItsTarget) {
  Windowed();
  IDirectDrawSurface7* target = Plain(64, 32, nullptr, DDSCAPS_3DDEVICE);
  IDirectDrawSurface7* depth = Depth(64, 32);
  IDirectDrawSurface7* second = Depth(64, 32, 32);
  IDirectDrawSurface7* small = Depth(32, 32);
  IDirectDrawSurface7* colour = Plain(64, 32);
  ASSERT_EQ(target->AddAttachedSurface(depth), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(depth), 2u);
  EXPECT_EQ(target->AddAttachedSurface(depth), DDERR_SURFACEALREADYATTACHED);
  EXPECT_EQ(target->AddAttachedSurface(second), DDERR_SURFACEALREADYATTACHED);
  EXPECT_EQ(colour->AddAttachedSurface(small), DDERR_CANNOTATTACHSURFACE) << "not made for 3D rendering";
  EXPECT_EQ(target->AddAttachedSurface(colour), DDERR_CANNOTATTACHSURFACE);

  DDSCAPS2 zCaps{DDSCAPS_ZBUFFER, 0, 0, 0};
  IDirectDrawSurface7* found = nullptr;
  ASSERT_EQ(target->GetAttachedSurface(&zCaps, &found), DD_OK);
  EXPECT_EQ(found, depth);
  EXPECT_EQ(found->Release(), 2u);
  EXPECT_EQ(depth->GetAttachedSurface(&zCaps, &found), DDERR_NOTFOUND);
  EXPECT_EQ(found, nullptr);

  EXPECT_EQ(target->DeleteAttachedSurface(0, depth), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(depth), 1u);
  EXPECT_EQ(target->DeleteAttachedSurface(0, depth), DDERR_CANNOTDETACHSURFACE);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDrawSurface7#1.DeleteAttachedSurface(flags=0, surface=IDirectDrawSurface7#2) -> "
            "DDERR_CANNOTDETACHSURFACE");

  // A target released with its depth buffer attached releases it too.
  ASSERT_EQ(target->AddAttachedSurface(second), DD_OK);
  std::erase(made_, second);
  EXPECT_EQ(second->Release(), 1u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 5);
  std::erase(made_, target);
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 3);
}

TEST_F(SurfaceTest, MipmapChainHalvesEachLevelAndIsReleasedThroughItsTop) {
  Windowed();
  DDSURFACEDESC2 desc = EmptyDesc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
  desc.dwWidth = 64;
  desc.dwHeight = 16;
  desc.dwMipMapCount = 6;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
  desc.ddpfPixelFormat = Rgb565();
  IDirectDrawSurface7* top = Create(desc);
  ASSERT_NE(top, nullptr);
  made_.clear();
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 6);
  EXPECT_EQ(DescOf(top).dwMipMapCount, 6u);

  // Each side halves and stops at 1: the height is down to 1 at 4x1 while the width still shrinks
  // to 2. With the 64x16 top these five make the six levels asked for.
  const DWORD sizes[][2] = {{32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}};
  IDirectDrawSurface7* level = top;
  for (const auto& size : sizes) {
    DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface7* next = nullptr;
    ASSERT_EQ(level->GetAttachedSurface(&caps, &next), DD_OK);
    const DDSURFACEDESC2 sub = DescOf(next);
    EXPECT_EQ(sub.dwWidth, size[0]);
    EXPECT_EQ(sub.dwHeight, size[1]);
    EXPECT_TRUE(sub.ddsCaps.dwCaps2 & DDSCAPS2_MIPMAPSUBLEVEL);
    // The reference is dropped at once, yet level goes on using the pointer. That works because
    // the chain holds its sub-levels until the top is released.
    next->Release();
    level = next;
  }
  desc.dwMipMapCount = 8;  // 64 x 16 goes down to 1 x 1 in 7 levels
  EXPECT_EQ(TryCreate(desc), DDERR_INVALIDPARAMS);
  EXPECT_EQ(top->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), 0);
}

TEST_F(SurfaceTest, LostSurfacesRefuseWorkUntilRestored) {
  FullScreen();
  IDirectDrawSurface7* front = FlipChain(1);
  DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  IDirectDrawSurface7* back = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(&backCaps, &back), DD_OK);
  Keep(back);
  IDirectDrawSurface7* video = Plain(16, 16);
  IDirectDrawSurface7* system = Plain(16, 16, nullptr, DDSCAPS_SYSTEMMEMORY);
  soft::LoseAllSurfaces();
  EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(system->IsLost(), DD_OK) << "system memory survives";

  DDSURFACEDESC2 desc = EmptyDesc();
  HDC dc = nullptr;
  RECT rect{0, 0, 16, 16};
  // From here each operation meets at least one lost surface. The blits cover both directions, so
  // a surface in system memory that is itself intact cannot be used with a lost partner.
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(video->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(video->Blt(nullptr, system, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(system->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST) << "a lost source";
  EXPECT_EQ(video->BltFast(0, 0, system, &rect, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(video->GetDC(&dc), DDERR_SURFACELOST);

  // Asked while the chain is still lost, so the answer concerns who may restore it and not whether
  // it needs restoring.
  EXPECT_EQ(back->Restore(), DDERR_IMPLICITLYCREATED) << "a chain comes back through its root";
  ASSERT_EQ(front->Restore(), DD_OK);
  EXPECT_EQ(back->IsLost(), DD_OK);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST) << "each other surface is restored on its own";
  ASSERT_EQ(video->Restore(), DD_OK);
  EXPECT_EQ(video->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  video->Unlock(nullptr);
  EXPECT_EQ(soft::TraceLinesContaining(".IsLost(").front(),
            "IDirectDrawSurface7#1.IsLost() -> DDERR_SURFACELOST");
}

TEST_F(SurfaceTest, ModeChangeLosesThePrimaryWhichThenNeedsItsMode) {
  FullScreen(640, 480, 32);
  IDirectDrawSurface7* primary = Primary();
  ASSERT_EQ(directDraw_->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  // The primary belongs to the 640x480 mode it was made in, so it cannot come back while the
  // display is at 800x600.
  EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
  ASSERT_EQ(directDraw_->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
  // Going back to the old mode makes the restore possible but does not do it; the surface still
  // has to be restored by this call.
  EXPECT_EQ(primary->Restore(), DD_OK);
  SetPixel(primary, 3, 4, 0xABCDEF);
  EXPECT_EQ(soft::ReadWindowFrame(window_).At(3, 4), 0xABCDEFu) << "restored onto the new screen";
}

TEST_F(SurfaceTest, DeviceContextKeepsTheSurfaceBusy) {
  Windowed();
  IDirectDrawSurface7* surface = Plain(8, 8);
  IDirectDrawSurface7* source = Plain(8, 8);
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(soft::TraceLines().back(), "IDirectDrawSurface7#1.GetDC(dc=HDC#1) -> DD_OK");
  HDC second = nullptr;
  // A separate variable, so that the refused call cannot disturb dc, which is released further
  // down.
  EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
  DDSURFACEDESC2 desc = EmptyDesc();
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  // A surface whose device context is out can be neither the target nor the source of a blit; the
  // next line tries it the other way round.
  EXPECT_EQ(surface->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(source->Blt(nullptr, surface, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  // A foreign handle is refused and leaves the real context in place, as the successful ReleaseDC
  // that follows shows.
  EXPECT_EQ(surface->ReleaseDC(reinterpret_cast<HDC>(0x1234)), DDERR_INVALIDPARAMS);
  EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
  EXPECT_EQ(surface->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(SurfaceTest, SourceColourKeyIsKeptAsOneValueUnlessAColourSpaceIsGiven) {
  Windowed();
  IDirectDrawSurface7* surface = Plain(4, 4);
  DDCOLORKEY key{};
  EXPECT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
  // The two values differ so that the test can tell which is kept. Without DDCKEY_COLORSPACE the
  // high value reads back as the low one, 0x00FF00FF; with the flag it stays 0x00FFFFFF.
  DDCOLORKEY given{0x00FF00FF, 0x00FFFFFF};
  ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &given), DD_OK);
  ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceHighValue, 0x00FF00FFu);
  ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &given), DD_OK);
  ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceHighValue, 0x00FFFFFFu);
  EXPECT_TRUE(DescOf(surface).dwFlags & DDSD_CKSRCBLT);
  EXPECT_EQ(surface->SetColorKey(DDCKEY_SRCBLT | DDCKEY_DESTBLT, &given), DDERR_INVALIDPARAMS);
  // A null key removes the one that was set, and the surface answers as it did before it had a
  // key.
  ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
  EXPECT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
}

TEST_F(SurfaceTest, PalettesGoOnPaletteIndexedSurfacesOnly) {
  Windowed();
  PALETTEENTRY entries[256] = {};
  entries[7] = PALETTEENTRY{0x12, 0x34, 0x56, 0};
  IDirectDrawPalette* palette = nullptr;
  EXPECT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, nullptr, &palette, nullptr),
            DDERR_INVALIDPARAMS);
  ASSERT_EQ(directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
  Keep(palette);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDraw7#1.CreatePalette(flags=DDPCAPS_8BIT|DDPCAPS_ALLOW256, palette=IDirectDrawPalette#1) "
            "-> DD_OK");

  PALETTEENTRY changed[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  ASSERT_EQ(palette->SetEntries(0, 16, 2, changed), DD_OK);
  // Entries 255 and 256 are asked for, and the palette ends at 255, so the range is refused.
  EXPECT_EQ(palette->SetEntries(0, 255, 2, changed), DDERR_INVALIDPARAMS);
  PALETTEENTRY read[3] = {};
  // Reads entries 15 to 17 around the two written at 16 and 17. read[0] is the untouched neighbour
  // and still zero, read[1] is {1, 2, 3} and read[2] is {4, 5, 6}, so an offset by one would show.
  ASSERT_EQ(palette->GetEntries(0, 15, 3, read), DD_OK);
  EXPECT_EQ(read[0].peRed, 0);
  EXPECT_EQ(read[1].peBlue, 3);
  EXPECT_EQ(read[2].peGreen, 5);

  const DDPIXELFORMAT indexed = soft::MakePaletteFormat();
  IDirectDrawSurface7* surface = Plain(4, 4, &indexed);
  IDirectDrawSurface7* rgb = Plain(4, 4);
  EXPECT_EQ(rgb->SetPalette(palette), DDERR_INVALIDPIXELFORMAT);
  IDirectDrawPalette* attached = nullptr;
  EXPECT_EQ(surface->GetPalette(&attached), DDERR_NOPALETTEATTACHED);
  ASSERT_EQ(surface->SetPalette(palette), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(palette), 2u);
  ASSERT_EQ(surface->GetPalette(&attached), DD_OK);
  EXPECT_EQ(attached, palette);
  // GetPalette added a count to the test's and the surface's, so this release goes from 3 to 2.
  // Detaching below drops the surface's share and leaves 1.
  EXPECT_EQ(attached->Release(), 2u);
  ASSERT_EQ(surface->SetPalette(nullptr), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(palette), 1u);
}

TEST_F(SurfaceTest, VideoMemorySurfacesTakeTheirBytesWhileTheyLive) {
  // The DirectDraw object is given up and made again around SetMachine, so that the new one starts
  // on the machine with 100000 bytes of local memory.
  directDraw_->Release();
  soft::Machine machine = soft::DefaultMachine();
  machine.adapters[0].memory.localFree = 100000;
  soft::SetMachine(machine);
  directDraw_ = CreateDirectDraw7();
  Windowed();
  auto free = [&](DWORD pool) {
    DDSCAPS2 caps{pool, 0, 0, 0};
    DWORD total = 0, free = 0;
    EXPECT_EQ(directDraw_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    return free;
  };
  const DWORD textureFree = free(DDSCAPS_TEXTURE);
  DDSURFACEDESC2 desc = EmptyDesc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
  desc.dwWidth = 100;
  desc.dwHeight = 50;  // 32 bits: 20000 bytes
  IDirectDrawSurface7* video = Create(desc);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  // The same size in system memory. It must not count against video memory, so the free figure
  // below falls by 20000 and not by 40000.
  Create(desc);
  EXPECT_EQ(free(DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM), 80000u);
  EXPECT_EQ(free(DDSCAPS_TEXTURE), textureFree) << "textures have their own pool";

  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  // 100 x 201 pixels of 4 bytes take 80400, just over the 80000 left, where 200 rows would fit
  // exactly. No memory is named in the caps, and the request fails rather than moving to system
  // memory.
  desc.dwHeight = 201;
  EXPECT_EQ(TryCreate(desc), DDERR_OUTOFVIDEOMEMORY);
  std::erase(made_, video);
  video->Release();
  // Back at the full 100000: the released surface returned its bytes, and the refused one had
  // taken none.
  EXPECT_EQ(free(DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM), 100000u);
}

TEST_F(SurfaceTest, GammaControlIsAnInterfaceOfThePrimarySurface) {
  Windowed();
  IDirectDrawSurface7* primary = Primary();
  IDirectDrawSurface7* plain = Plain(4, 4);
  void* gamma = nullptr;
  EXPECT_EQ(plain->QueryInterface(IID_IDirectDrawGammaControl, &gamma), E_NOINTERFACE);
  ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawGammaControl, &gamma), S_OK);
  EXPECT_EQ(soft::ReferenceCount(primary), 2u) << "one count for all interfaces of the surface";
  // Released through the gamma interface, the count returned is the surface's own, with the test's
  // reference left.
  EXPECT_EQ(static_cast<IDirectDrawGammaControl*>(gamma)->Release(), 1u);
}

}  // namespace

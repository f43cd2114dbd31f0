// Texture surfaces as Direct3D 7 makes them: the formats a 3D device
// samples, mipmap chains and their levels, locks of levels, source colour
// keys, hints, block-compressed textures, and the references that stages
// and chains hold.
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/texture_fixture.h"

namespace {

using TextureSurfaceTest = TextureFixture;

// The default machine's devices offer, in the driver's order, what a card
// of the period samples; the trace tells how many the callback was given.
TEST_F(TextureSurfaceTest, DevicesOfferTheMachinesTextureFormatsInTheDriversOrder) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  const DDPIXELFORMAT expected[] = {Rgb565(), Argb1555(), Argb4444(), Argb8888(), Xrgb8888(), Palette8(), Dxt1()};
  FormatList offered;
  ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &offered), D3D_OK);
  // The sizes must match before the loop, which uses the offered count to index the expected
  // array.
  ASSERT_EQ(offered.formats.size(), std::size(expected));
  for (std::size_t i = 0; i < offered.formats.size(); ++i) {
    SCOPED_TRACE(soft::FormatText(expected[i]));
    // The bytes of the whole structure are compared, so flags, masks and the fields a format does
    // not use must all agree.
    EXPECT_EQ(std::memcmp(&offered.formats[i], &expected[i], sizeof(DDPIXELFORMAT)), 0);
  }
  EXPECT_EQ(soft::TraceLines().back(), "IDirect3DDevice7#1.EnumTextureFormats(reported=7) -> D3D_OK");

  FormatList three;
  // The callback cancels on its third call, and that call still counts: three formats are
  // collected and the trace reports 3.
  three.stopAfter = 3;
  ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &three), D3D_OK);
  EXPECT_EQ(three.formats.size(), 3u);
  EXPECT_EQ(soft::TraceLines().back(), "IDirect3DDevice7#1.EnumTextureFormats(reported=3) -> D3D_OK")
      << "the callback's cancel ends the enumeration";
}

// A texture takes a format only when a 3D device of the adapter samples it;
// an image in system memory takes any RGB or palette format.
TEST_F(TextureSurfaceTest, TextureFormatsMustBeOnesTheDeviceSamples) {
  struct Case {
    const char* what;
    Request request;
    HRESULT result;
  };
  // This has the colour masks of 1-5-5-5 but no alpha mask, so it differs from an offered format
  // in its alpha only.
  const DDPIXELFORMAT x1r5g5b5 = soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0);
  // The alpha mask 0xF000 stays in place while the flag is cleared, so a comparison of masks alone
  // would wrongly accept this as 4-4-4-4.
  DDPIXELFORMAT unflaggedAlpha = Argb4444();
  unflaggedAlpha.dwFlags &= ~DWORD{DDPF_ALPHAPIXELS};  // the masks alone make no alpha
  const DDPIXELFORMAT rgb888 = soft::MakeRgbFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  const DDPIXELFORMAT yuy2 = soft::MakeFourCCFormat(MAKEFOURCC('Y', 'U', 'Y', '2'));
  // The rows run from the seven offered formats, through near misses for managed and video-memory
  // textures, to images. The 4-4-4-4 without its alpha flag and the 24-bit format appear as
  // texture and as image, with opposite answers.
  const Case cases[] = {
      {"5-6-5", Managed(8, 8, Rgb565()), DD_OK},
      {"1-5-5-5", Managed(8, 8, Argb1555()), DD_OK},
      {"4-4-4-4", Managed(8, 8, Argb4444()), DD_OK},
      {"8-8-8-8", Managed(8, 8, Argb8888()), DD_OK},
      {"X8R8G8B8", Managed(8, 8, Xrgb8888()), DD_OK},
      {"8-bit palette", Managed(8, 8, Palette8()), DD_OK},
      {"DXT1", Managed(8, 8, Dxt1()), DD_OK},
      {"DXT1 in video memory", InVideoMemory(Managed(8, 8, Dxt1())), DD_OK},
      {"X1R5G5B5 is not offered", Managed(8, 8, x1r5g5b5), DDERR_INVALIDPIXELFORMAT},
      {"4-4-4-4 masks without DDPF_ALPHAPIXELS", Managed(8, 8, unflaggedAlpha), DDERR_INVALIDPIXELFORMAT},
      {"24-bit RGB", Managed(8, 8, rgb888), DDERR_INVALIDPIXELFORMAT},
      {"YUY2 is not offered", Managed(8, 8, yuy2), DDERR_INVALIDPIXELFORMAT},
      {"a video-memory texture in X1R5G5B5", InVideoMemory(Managed(8, 8, x1r5g5b5)), DDERR_INVALIDPIXELFORMAT},
      {"an image in X4R4G4B4", Image(8, 8, unflaggedAlpha), DD_OK},
      {"an image in 24-bit RGB", Image(8, 8, rgb888), DD_OK},
      {"an image in 8-bit palette", Image(8, 8, Palette8()), DD_OK},
      {"an image in DXT1", Image(8, 8, Dxt1()), DDERR_INVALIDPIXELFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(TryCreate(c.request, &surface), c.result);
    // A refused request leaves the pointer null, so there is no description to compare.
    if (surface == nullptr) continue;
    const DDSURFACEDESC2 desc = DescOf(surface);
    EXPECT_EQ(std::memcmp(&desc.ddpfPixelFormat, &c.request.format, sizeof(DDPIXELFORMAT)), 0)
        << "the format as given";
  }
}

// Each level is half the one above, at least one pixel, and tells how many
// levels are left from it down; a count of 0, or none, asks for the chain
// down to 1 x 1, and a mipmap that is not complex is a single level.
TEST_F(TextureSurfaceTest, MipmapChainsHalveEachLevelDownToOnePixel) {
  struct Size {
    DWORD width, height;
  };
  struct Case {
    const char* what;
    Request request;
    HRESULT result;
    std::vector<Size> levels;
  };
  // DescFor sets DDSD_MIPMAPCOUNT only when mipLevels holds a value. Resetting it leaves the flag
  // out, which is a different request from a count of 0.
  auto uncounted = [](Request request) {
    request.mipLevels.reset();
    return request;
  };
  // DDSCAPS_MIPMAP stays set, so these requests are still mipmaps and only the promise of attached
  // levels is gone.
  auto notComplex = [](Request request) {
    request.caps &= ~DWORD{DDSCAPS_COMPLEX};
    return request;
  };
  // Halving rounds down, so 25 x 16 is followed by 12 x 8, and a side that has reached 1 stays
  // there while the other goes on. From 16 x 4 that gives five levels, which is why a count of 6
  // is refused.
  const Case cases[] = {
      {"256 x 64, 7 levels", MipChain(256, 64, 7), DD_OK,
       {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}}},
      {"100 x 64, 5 levels", MipChain(100, 64, 5), DD_OK, {{100, 64}, {50, 32}, {25, 16}, {12, 8}, {6, 4}}},
      {"a count of 0", MipChain(16, 4, 0), DD_OK, {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
      {"no count", uncounted(MipChain(4, 8, 0)), DD_OK, {{4, 8}, {2, 4}, {1, 2}, {1, 1}}},
      {"one level", MipChain(32, 32, 1), DD_OK, {{32, 32}}},
      {"1 x 1", MipChain(1, 1, 1), DD_OK, {{1, 1}}},
      {"not complex, no count", notComplex(uncounted(MipChain(16, 16, 0))), DD_OK, {{16, 16}}},
      {"DXT1", MipChain(16, 16, 0, Dxt1()), DD_OK, {{16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
      {"one level more than 1 x 1", MipChain(16, 4, 6), DDERR_INVALIDPARAMS, {}},
      {"not complex, 3 levels", notComplex(MipChain(16, 16, 3)), DDERR_INVALIDCAPS, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* top = nullptr;
    ASSERT_EQ(TryCreate(c.request, &top), c.result);
    if (top == nullptr) continue;
    const std::vector<IDirectDrawSurface7*> levels = Levels(top);
    // Levels walks GetAttachedSurface until it fails, so an equal size also proves that the chain
    // ends where it should.
    ASSERT_EQ(levels.size(), c.levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      SCOPED_TRACE("level " + std::to_string(i));
      const DDSURFACEDESC2 desc = DescOf(levels[i]);
      EXPECT_EQ(desc.dwWidth, c.levels[i].width);
      EXPECT_EQ(desc.dwHeight, c.levels[i].height);
      // The flag is expected even where the request gave no count, because the surface reports the
      // number that was worked out.
      EXPECT_TRUE(desc.dwFlags & DDSD_MIPMAPCOUNT);
      // In the chain of seven the top reports 7, the next level 6 and the last one 1.
      EXPECT_EQ(desc.dwMipMapCount, levels.size() - i);
      // The top of a chain must not carry the sublevel flag; each level under it must.
      EXPECT_EQ((desc.ddsCaps.dwCaps2 & DDSCAPS2_MIPMAPSUBLEVEL) != 0, i > 0);
      EXPECT_EQ(std::memcmp(&desc.ddpfPixelFormat, &c.request.format, sizeof(DDPIXELFORMAT)), 0);
    }
    DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, {0}};
    // The pointer starts out as something other than null, so finding null afterwards proves that
    // the failing call cleared it.
    auto* last = reinterpret_cast<IDirectDrawSurface7*>(&caps);
    EXPECT_EQ(levels.back()->GetAttachedSurface(&caps, &last), DDERR_NOTFOUND);
    EXPECT_EQ(last, nullptr);
  }
  // Several cases run before this check, so the line is found by its level count and not taken
  // from the end of the trace.
  EXPECT_EQ(soft::TraceLinesContaining("mipLevels=7").front(),
            "IDirectDraw7#1.CreateSurface(caps=DDSCAPS_COMPLEX|DDSCAPS_TEXTURE|DDSCAPS_MIPMAP, "
            "caps2=DDSCAPS2_D3DTEXTUREMANAGE, width=256, height=64, mipLevels=7, format=R5G6B5, "
            "surface=IDirectDrawSurface7#1) -> DD_OK");
}

// GetAttachedSurface hands out a reference of its own; the chain holds the
// levels, so they go when the top goes, unless someone else still holds one.
TEST_F(TextureSurfaceTest, LevelsLiveWithTheirTopOrWithWhoeverHoldsThem) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  IDirectDrawSurface7* top = nullptr;
  ASSERT_EQ(TryCreate(MipChain(8, 8, 4), &top), DD_OK);
  // The test gives up its own reference to top below, so TearDown must not release it again.
  made_.pop_back();
  // The count covers the render target and all four levels, 8 x 8 down to 1 x 1.
  const int before = soft::LiveObjectCount("IDirectDrawSurface7");
  DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, {0}};
  IDirectDrawSurface7* second = nullptr;
  ASSERT_EQ(top->GetAttachedSurface(&caps, &second), DD_OK);
  EXPECT_EQ(soft::ReferenceCount(second), 2u) << "the chain's and the caller's";
  IDirectDrawSurface7* third = nullptr;
  ASSERT_EQ(second->GetAttachedSurface(&caps, &third), DD_OK);
  // The one reference left is the chain's, so the third level lives on after its caller is done
  // with it.
  EXPECT_EQ(third->Release(), 1u);

  ASSERT_EQ(device->SetTexture(0, second), D3D_OK);
  EXPECT_EQ(soft::ReferenceCount(second), 3u) << "the stage holds one";
  // Three references were out: the chain's, the caller's and the stage's. Giving back the caller's
  // leaves two.
  EXPECT_EQ(second->Release(), 2u);
  // Releasing the top drops the chain's reference to every level. The third and fourth go with it
  // even though the second, which they hang below, is kept by the stage.
  EXPECT_EQ(top->Release(), 0u);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), before - 3)
      << "the top and the levels below the second went; the second is still bound";
  EXPECT_EQ(soft::ReferenceCount(second), 1u);
  // Unbinding drops the last reference, so second must not be used after this call.
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), before - 4);
}

// Every level has its own memory; a lock hands it out and holds only that
// level.
TEST_F(TextureSurfaceTest, EachLevelLocksItsOwnMemory) {
  IDirectDrawSurface7* top = Create(MipChain(16, 8, 3, Xrgb8888()));
  ASSERT_NE(top, nullptr);
  const std::vector<IDirectDrawSurface7*> levels = Levels(top);
  ASSERT_EQ(levels.size(), 3u);
  // At 4 bytes a pixel, rows of 16, 8 and 4 pixels take 64, 32 and 16 bytes.
  const LONG pitches[] = {64, 32, 16};
  std::vector<void*> memory;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(i);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(levels[i]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(desc.lPitch, pitches[i]);
    EXPECT_EQ(desc.dwWidth, 16u >> i);
    // Each level gets its own value in the second pixel of its first row, so levels that shared
    // memory would overwrite one another.
    static_cast<DWORD*>(desc.lpSurface)[1] = 0x00A0B0C0u + static_cast<DWORD>(i);
    memory.push_back(desc.lpSurface);
    DDSURFACEDESC2 again{};
    again.dwSize = sizeof again;
    // No level is unlocked in this loop, so the locks of the later levels succeed while the
    // earlier ones are held. Only a second lock of the same level is busy, even with DDLOCK_WAIT.
    EXPECT_EQ(levels[i]->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  }
  EXPECT_NE(memory[0], memory[1]);
  EXPECT_NE(memory[1], memory[2]);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(levels[i]->Unlock(nullptr), DD_OK);
    // The second unlock finds nothing to undo, so the refused lock above was not counted.
    EXPECT_EQ(levels[i]->Unlock(nullptr), DDERR_NOTLOCKED);
    EXPECT_EQ(PixelAt(levels[i], 1, 0), 0x00A0B0C0u + i);
  }
}

// What Lock answers on textures, and where the memory it hands out starts.
TEST_F(TextureSurfaceTest, LockAnswersAsDirectDrawDoes) {
  IDirectDrawSurface7* managed = Create(Managed(16, 8));
  IDirectDrawSurface7* video = Create(InVideoMemory(Managed(16, 8)));
  ASSERT_NE(managed, nullptr);
  ASSERT_NE(video, nullptr);
  struct Case {
    const char* what;
    IDirectDrawSurface7* surface;
    std::optional<RECT> rect;
    DWORD descSize;
    HRESULT result;
    std::ptrdiff_t offset;  // of the memory handed out from the first pixel
  };
  HDC dc = nullptr;
  // The device context stays out through the whole loop for the sake of the last case. It blocks
  // only the video-memory texture, so the managed cases are unaffected.
  ASSERT_EQ(video->GetDC(&dc), DD_OK);
  // Rows are 16 * 2 = 32 bytes. The rectangle at 3, 2 starts at 2 * 32 + 3 * 2 = 70, and the last
  // pixel at 254 of 256 bytes. The rectangles with INT_MAX and INT_MIN need their edges checked
  // one by one: for the latter, right minus left does not fit in an int.
  const Case cases[] = {
      {"the whole texture", managed, std::nullopt, sizeof(DDSURFACEDESC2), DD_OK, 0},
      {"a rectangle", managed, RECT{3, 2, 5, 4}, sizeof(DDSURFACEDESC2), DD_OK, 2 * 32 + 3 * 2},
      {"the last pixel", managed, RECT{15, 7, 16, 8}, sizeof(DDSURFACEDESC2), DD_OK, 7 * 32 + 15 * 2},
      {"past the right edge", managed, RECT{12, 0, 17, 1}, sizeof(DDSURFACEDESC2), DDERR_INVALIDPARAMS, 0},
      {"inverted", managed, RECT{5, 0, 3, 1}, sizeof(DDSURFACEDESC2), DDERR_INVALIDPARAMS, 0},
      {"ending at INT_MAX", managed, RECT{0, 0, INT_MAX, INT_MAX}, sizeof(DDSURFACEDESC2), DDERR_INVALIDPARAMS, 0},
      {"starting at INT_MIN", managed, RECT{INT_MIN, 0, 1, 1}, sizeof(DDSURFACEDESC2), DDERR_INVALIDPARAMS, 0},
      {"a description of the wrong size", managed, std::nullopt, 108, DDERR_INVALIDPARAMS, 0},
      {"while a device context is out", video, std::nullopt, sizeof(DDSURFACEDESC2), DDERR_SURFACEBUSY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DDSURFACEDESC2 desc{};
    desc.dwSize = c.descSize;
    RECT rect = c.rect.value_or(RECT{});
    // Without a rectangle the call passes null, which asks for the whole surface. An empty RECT
    // would be a different request.
    EXPECT_EQ(c.surface->Lock(c.rect ? &rect : nullptr, &desc, DDLOCK_WAIT, nullptr), c.result);
    // A refused lock holds nothing, so it must not be followed by an unlock.
    if (c.result != DD_OK) continue;
    EXPECT_EQ(static_cast<BYTE*>(desc.lpSurface) - soft::Surface::From(c.surface)->pixels(), c.offset);
    EXPECT_EQ(desc.lPitch, 32);
    EXPECT_EQ(c.surface->Unlock(nullptr), DD_OK);
  }
  EXPECT_EQ(video->ReleaseDC(dc), DD_OK);
  // After the loop nothing is locked, which shows that none of the refused requests left a lock
  // behind.
  EXPECT_EQ(managed->Unlock(nullptr), DDERR_NOTLOCKED);

  // Losing video memory loses a texture in it, not a managed one.
  soft::LoseAllSurfaces();
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // The device context was given back before the loss, so the answer is that the surface is lost
  // and not that it is busy.
  EXPECT_EQ(video->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  ASSERT_EQ(managed->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(managed->Unlock(nullptr), DD_OK);
}

// Blocks of 4 x 4 pixels: the description tells their size instead of a
// pitch, locks start at a block, and the platform blits none of them.
TEST_F(TextureSurfaceTest, BlockCompressedTexturesHoldBlocksOfFourByFour) {
  IDirectDrawSurface7* top = Create(MipChain(10, 6, 3, Dxt1()));
  ASSERT_NE(top, nullptr);
  const std::vector<IDirectDrawSurface7*> levels = Levels(top);
  ASSERT_EQ(levels.size(), 3u);
  // Sizes round up to whole blocks of 8 bytes: 10 x 6 takes 3 by 2 blocks, or 48 bytes, 5 x 3
  // takes 16, and 2 x 1 still takes a full block of 8.
  const DWORD linearSizes[] = {3 * 2 * 8, 2 * 1 * 8, 1 * 1 * 8};  // 10 x 6, 5 x 3, 2 x 1 in blocks
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(i);
    const DDSURFACEDESC2 desc = DescOf(levels[i]);
    // Pitch and linear size share one field of the description, so exactly one of the two flags
    // may be set to tell which it holds.
    EXPECT_EQ(desc.dwFlags & (DDSD_LINEARSIZE | DDSD_PITCH), DWORD{DDSD_LINEARSIZE});
    EXPECT_EQ(desc.dwLinearSize, linearSizes[i]);
  }
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // The bottom edge at 6 is not a multiple of 4, but it is the edge of the texture, so the
  // rectangle still covers whole blocks.
  RECT secondBlock{4, 4, 8, 6};
  ASSERT_EQ(top->Lock(&secondBlock, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  auto* blocks = static_cast<BYTE*>(desc.lpSurface);
  blocks[7] = 0x5A;  // the last byte of the fifth block: second row, second column
  ASSERT_EQ(top->Unlock(nullptr), DD_OK);
  // The block lies one row of 3 * 8 bytes and one block of 8 further on, so its last byte is at 24
  // + 8 + 7 = 39.
  EXPECT_EQ(soft::Surface::From(top)->pixels()[3 * 8 + 8 + 7], 0x5A);
  // The left edge at 2 falls inside a block, and no address could stand for that pixel.
  RECT inside{2, 0, 6, 4};
  EXPECT_EQ(top->Lock(&inside, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);

  // Copies are refused in each direction: from block to block even at equal size, from blocks to
  // RGB, and from RGB to blocks.
  IDirectDrawSurface7* other = Create(Managed(10, 6, Dxt1()));
  IDirectDrawSurface7* rgb = Create(Managed(10, 6));
  EXPECT_EQ(other->Blt(nullptr, top, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
  EXPECT_EQ(rgb->BltFast(0, 0, top, nullptr, DDBLTFAST_WAIT), DDERR_UNSUPPORTED);
  EXPECT_EQ(top->BltFast(0, 0, rgb, nullptr, DDBLTFAST_WAIT), DDERR_UNSUPPORTED);
  HDC dc = nullptr;
  EXPECT_EQ(top->GetDC(&dc), DDERR_CANTCREATEDC);
  EXPECT_EQ(soft::TraceLinesContaining("format=DXT1").front(),
            "IDirectDraw7#1.CreateSurface(caps=DDSCAPS_COMPLEX|DDSCAPS_TEXTURE|DDSCAPS_MIPMAP, "
            "caps2=DDSCAPS2_D3DTEXTUREMANAGE, width=10, height=6, mipLevels=3, format=DXT1, "
            "surface=IDirectDrawSurface7#1) -> DD_OK");
}

// A draw samples a DXT1 texture as its blocks decode: a block whose first
// colour is above its second has two colours between them, any other block
// one colour halfway and transparent black.
TEST_F(TextureSurfaceTest, BlockCompressedTexturesAreSampledAsTheirBlocksDecode) {
  IDirectDrawSurface7* target = MakeTarget(Xrgb8888());  // 16 x 8
  IDirect3DDevice7* device = MakeDevice(target);
  IDirectDrawSurface7* texture = Create(Managed(8, 4, Dxt1()));
  ASSERT_NE(device, nullptr);
  ASSERT_NE(texture, nullptr);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(texture->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // Each row of each block chooses colours 0, 1, 2 and 3 from left to right.
  const BYTE blocks[16] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4,   // red above blue
                           0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};  // blue below red
  // An 8 x 4 texture is a single row of two blocks, so its 16 bytes lie together and one copy
  // fills it without stepping by a pitch.
  std::memcpy(desc.lpSurface, blocks, sizeof blocks);
  ASSERT_EQ(texture->Unlock(nullptr), DD_OK);

  struct Vertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
  };
  // The corners run bottom left, top left, bottom right, top right, as a strip needs them. The
  // texture is stretched over the 16 x 8 target, two pixels to a texel each way, and the white
  // diffuse colour leaves the texels unchanged when the stage multiplies them.
  Vertex quad[] = {{0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                   {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                   {16, 8, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                   {16, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0}};
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  // Point sampling keeps each texel's colour whole; a linear filter would mix neighbours and the
  // exact values below would not hold.
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT), D3D_OK);
  // The grey is none of the expected colours, so a pixel the draw missed cannot pass for a texel.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad, 4, 0),
            D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // Texel t covers target columns 2t and 2t + 1.
  const uint32_t expected[8] = {0xFF0000, 0x0000FF, 0xAA0055, 0x5500AA, 0x0000FF, 0xFF0000, 0x7F007F, 0x000000};
  // In the first block the colours between are thirds: 0xAA is 170, two thirds of 255, and 0x55 is
  // 85. In the second the halfway colour is 255 / 2 = 127, or 0x7F, and the transparent texel
  // shows as black because no blending is turned on.
  for (DWORD texel = 0; texel < 8; ++texel) {
    SCOPED_TRACE(texel);
    // The two checks take the odd column near the top and the even one near the bottom, so both
    // pixels of a texel and both triangles of the strip are sampled.
    EXPECT_EQ(PixelAt(target, 2 * texel + 1, 1), expected[texel]);
    EXPECT_EQ(PixelAt(target, 2 * texel, 6), expected[texel]);
  }
  // The stage holds a reference of its own, which has to be dropped so that the texture can go
  // when the fixture releases it.
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

// A key given at creation must read back the same through GetColorKey and through the description,
// and SetColorKey must be able to replace it later.
TEST_F(TextureSurfaceTest, SourceColourKeyOfTheRequestIsTheSurfaces) {
  Request keyed = Managed(4, 4, Argb1555());
  // In 1-5-5-5 this is full red and full blue, 0x7C00 | 0x001F, with the alpha bit clear. DescFor
  // uses it for both ends of the range.
  keyed.colorKey = 0x7C1F;
  IDirectDrawSurface7* texture = Create(keyed);
  ASSERT_NE(texture, nullptr);
  DDCOLORKEY key{};
  ASSERT_EQ(texture->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceLowValue, 0x7C1Fu);
  EXPECT_EQ(key.dwColorSpaceHighValue, 0x7C1Fu);
  const DDSURFACEDESC2 desc = DescOf(texture);
  EXPECT_TRUE(desc.dwFlags & DDSD_CKSRCBLT);
  EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceLowValue, 0x7C1Fu);

  DDCOLORKEY changed{0x03E0, 0x03E0};
  ASSERT_EQ(texture->SetColorKey(DDCKEY_SRCBLT, &changed), DD_OK);
  ASSERT_EQ(texture->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // The structure still held the first key before this read, so the new value can only come from
  // the surface.
  EXPECT_EQ(key.dwColorSpaceLowValue, 0x03E0u);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDrawSurface7#1.GetColorKey(flags=DDCKEY_SRCBLT, key={0x3E0,0x3E0}) -> DD_OK");
}

// Usage hints are taken on any texture, one at a time.
TEST_F(TextureSurfaceTest, UsageHintsAreTakenOneAtATime) {
  struct Case {
    const char* what;
    DWORD caps2;
    HRESULT result;
  };
  const Case cases[] = {
      {"managed, dynamic", DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC, DD_OK},
      {"managed, static", DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTSTATIC, DD_OK},
      {"video memory, static", DDSCAPS2_HINTSTATIC, DD_OK},
      {"both", DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC | DDSCAPS2_HINTSTATIC, DDERR_INVALIDCAPS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // MipChain asks for a managed texture, but the next line replaces caps2 as a whole, so the
    // video-memory case really loses the managing flag.
    Request request = MipChain(8, 8, 2);
    request.caps2 = c.caps2;
    IDirectDrawSurface7* texture = nullptr;
    EXPECT_EQ(TryCreate(request, &texture), c.result);
    if (texture != nullptr) {
      // The flags must come back exactly as asked, with nothing added to the top level, not even
      // the mark that sublevels carry.
      EXPECT_EQ(DescOf(texture).ddsCaps.dwCaps2, c.caps2);
    }
  }
  // The refused request with both hints matches this text too, so the first match is taken. The
  // names follow the order of their bits, not the order in which the table combines them.
  EXPECT_EQ(soft::TraceLinesContaining("HINTDYNAMIC").front(),
            "IDirectDraw7#1.CreateSurface(caps=DDSCAPS_COMPLEX|DDSCAPS_TEXTURE|DDSCAPS_MIPMAP, "
            "caps2=DDSCAPS2_HINTDYNAMIC|DDSCAPS2_D3DTEXTUREMANAGE, width=8, height=8, mipLevels=2, "
            "format=R5G6B5, surface=IDirectDrawSurface7#1) -> DD_OK");
}

}  // namespace

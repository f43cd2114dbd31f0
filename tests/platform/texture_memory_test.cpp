// Texture memory as GetAvailableVidMem(DDSCAPS_TEXTURE) reports it: what
// video-memory textures take while they live and what managed textures take
// while resident, PreLoad and eviction, and managed textures surviving the
// loss of video memory.
#include <cstdint>
#include <string>

#include "tests/platform/texture_fixture.h"

namespace {

// Each test works by difference: it notes the free texture memory, then creates, preloads, evicts,
// loses or releases textures and compares the figure again. A test that changes the pool calls
// UseTextureMemory before Device(), because that call releases the DirectDraw objects and does not
// reset device_.
class TextureMemoryTest : public TextureFixture {
 protected:
  static bool Resident(IDirectDrawSurface7* texture) { return soft::Surface::From(texture)->IsResident(); }

  // A device to preload with; made once per test.
  IDirect3DDevice7* Device() {
    // The target is made before the device and only on the first call, so later calls add no
    // surface that would disturb a count.
    if (device_ == nullptr) device_ = MakeDevice(MakeTarget());
    return device_;
  }

  IDirect3DDevice7* device_ = nullptr;
};

// 64 x 64 X8R8G8B8 down to 1 x 1: 4 bytes a pixel, rows of at least 4 bytes.
constexpr DWORD kChainBytes = 4 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1);

TEST_F(TextureMemoryTest, ManagedTexturesTakeTextureMemoryOnlyWhileResident) {
  IDirect3DDevice7* device = Device();
  ASSERT_NE(device, nullptr);
  // The baseline is taken once the target and device exist, so the differences below come from the
  // chain alone.
  const DWORD free = FreeTextureMemory();
  IDirectDrawSurface7* top = nullptr;
  ASSERT_EQ(TryCreate(MipChain(64, 64, 7, Xrgb8888()), &top), DD_OK);
  // The test releases top itself at the end. TryCreate pushed it last, so popping it here keeps
  // TearDown from releasing it a second time.
  made_.pop_back();
  const std::vector<IDirectDrawSurface7*> levels = Levels(top);
  ASSERT_EQ(levels.size(), 7u);
  EXPECT_EQ(FreeTextureMemory(), free) << "made in system memory";
  EXPECT_FALSE(Resident(top));

  ASSERT_EQ(device->PreLoad(top), D3D_OK);
  // The trace is read before the next FreeTextureMemory, which would add a line of its own. The
  // chain's top is surface 2 because Device() made the render target first.
  EXPECT_EQ(soft::TraceLines().back(), "IDirect3DDevice7#1.PreLoad(texture=IDirectDrawSurface7#2) -> D3D_OK");
  // The pixels of the seven levels add up to 5461, so 4 * 5461 = 21844 bytes are gone although
  // only the top was named.
  EXPECT_EQ(FreeTextureMemory(), free - kChainBytes) << "the whole chain";
  EXPECT_TRUE(Resident(levels[6]));
  ASSERT_EQ(device->PreLoad(levels[3]), D3D_OK);
  EXPECT_EQ(FreeTextureMemory(), free - kChainBytes) << "resident once";

  // The write happens while the chain is resident, so reading it back after the eviction proves
  // that the change did not live in video memory alone.
  SetPixelOf(levels[2], 0x00123456);
  ASSERT_EQ(direct3d_->EvictManagedTextures(), D3D_OK);
  EXPECT_EQ(FreeTextureMemory(), free);
  EXPECT_FALSE(Resident(top));
  EXPECT_EQ(PixelAt(levels[2], 0, 0), 0x00123456u) << "the pixels stay";

  // A level brings its whole chain back.
  ASSERT_EQ(device->PreLoad(levels[5]), D3D_OK);
  EXPECT_EQ(FreeTextureMemory(), free - kChainBytes);
  EXPECT_TRUE(Resident(top));

  // The chain is resident again at this point, so the loss has something to take. Without the
  // preload above, the next check would pass trivially.
  soft::LoseAllSurfaces();
  EXPECT_EQ(FreeTextureMemory(), free) << "video memory was lost";
  for (IDirectDrawSurface7* level : levels) EXPECT_EQ(level->IsLost(), DD_OK) << "managed textures are never lost";
  EXPECT_EQ(PixelAt(levels[2], 0, 0), 0x00123456u);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // A lost surface would refuse the lock with DDERR_SURFACELOST, so success shows that no Restore
  // is needed first.
  ASSERT_EQ(levels[2]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(levels[2]->Unlock(nullptr), DD_OK);

  // The chain must be resident when it is released, or there would be no memory for the release to
  // give back.
  ASSERT_EQ(device->PreLoad(top), D3D_OK);
  EXPECT_EQ(top->Release(), 0u);
  EXPECT_EQ(FreeTextureMemory(), free) << "a resident texture gives its memory back when it goes";
}

// When the pool is full, PreLoad evicts the textures resident longest (a
// preload counts as a use); a texture that cannot fit even then evicts
// nothing.
TEST_F(TextureMemoryTest, PreLoadMakesRoomByEvictingTheLongestResident) {
  // 32 * 32 * 4 is 4096 bytes, so the pool of 12288 holds exactly three of these textures.
  constexpr DWORD kTextureBytes = 32 * 32 * 4;
  UseTextureMemory(3 * kTextureBytes);
  IDirect3DDevice7* device = Device();
  ASSERT_NE(device, nullptr);
  IDirectDrawSurface7* textures[4] = {};
  for (IDirectDrawSurface7*& texture : textures) {
    texture = Create(Managed(32, 32, Argb8888()));
    ASSERT_NE(texture, nullptr);
  }
  // The second preload of texture 0 moves it behind 1 and 2 in the order of eviction, leaving 1 as
  // the next to go.
  for (int i : {0, 1, 2, 0}) ASSERT_EQ(device->PreLoad(textures[i]), D3D_OK) << i;
  EXPECT_EQ(FreeTextureMemory(), 0u);

  ASSERT_EQ(device->PreLoad(textures[3]), D3D_OK);
  const bool residentAfter[] = {true, false, true, true};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Resident(textures[i]), residentAfter[i]) << i;
  EXPECT_EQ(FreeTextureMemory(), 0u);

  // The large texture needs 64 * 32 * 4 = 8192 bytes, which is two small ones. The order of use is
  // now 2, 0, 3, so 2 and 0 make way and 3 stays.
  IDirectDrawSurface7* large = Create(Managed(64, 32, Argb8888()));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(device->PreLoad(large), D3D_OK) << "two textures make room for it";
  EXPECT_FALSE(Resident(textures[2]));
  EXPECT_FALSE(Resident(textures[0]));
  EXPECT_TRUE(Resident(textures[3]));

  // 64 * 64 * 4 is 16384 bytes, more than the whole pool of 12288. The size has to be judged
  // before the first eviction, or the resident textures would be lost for nothing.
  IDirectDrawSurface7* tooLarge = Create(Managed(64, 64, Argb8888()));
  ASSERT_NE(tooLarge, nullptr);
  EXPECT_EQ(device->PreLoad(tooLarge), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_TRUE(Resident(large)) << "nothing was evicted for it";
  EXPECT_TRUE(Resident(textures[3]));
  EXPECT_EQ(FreeTextureMemory(), 0u);

  // A video-memory texture does not evict managed ones.
  EXPECT_EQ(TryCreate(InVideoMemory(Managed(8, 8, Argb8888()))), DDERR_OUTOFVIDEOMEMORY);
  // With the managed textures out, the same 8 x 8 request that was just refused finds its 256
  // bytes.
  ASSERT_EQ(direct3d_->EvictManagedTextures(), D3D_OK);
  EXPECT_EQ(FreeTextureMemory(), 3 * kTextureBytes);
  EXPECT_EQ(TryCreate(InVideoMemory(Managed(8, 8, Argb8888()))), DD_OK);
}

// A texture in video memory takes its chain's bytes at creation and gives
// them back at release; one that does not fit is refused before any memory
// is made.
TEST_F(TextureMemoryTest, VideoMemoryTexturesTakeTheirBytesFromCreationToRelease) {
  UseTextureMemory(100000);
  DDSCAPS2 caps{DDSCAPS_TEXTURE, 0, 0, {0}};
  DWORD total = 0, free = 0;
  ASSERT_EQ(directDraw_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  // UseTextureMemory sets only the free amount, so the total is still the default machine's.
  EXPECT_EQ(total, soft::CurrentMachine().adapters[0].memory.textureTotal);
  EXPECT_EQ(free, 100000u);

  IDirectDrawSurface7* top = nullptr;
  ASSERT_EQ(TryCreate(InVideoMemory(MipChain(64, 64, 7)), &top), DD_OK);
  made_.pop_back();
  // 5-6-5 rows of 128, 64, 32, 16, 8, 4 and 4 bytes.
  constexpr DWORD kBytes = 128 * 64 + 64 * 32 + 32 * 16 + 16 * 8 + 8 * 4 + 4 * 2 + 4 * 1;
  // The levels add up to 10924 bytes, which leaves 89076. The 1 x 1 level counts 4 bytes, not 2,
  // because its row is padded. This query also writes the trace line checked next.
  EXPECT_EQ(FreeTextureMemory(), 100000u - kBytes);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirectDraw7#1.GetAvailableVidMem(caps=DDSCAPS_TEXTURE, total=" + std::to_string(total) +
                ", free=" + std::to_string(100000u - kBytes) + ") -> DD_OK");
  EXPECT_EQ(top->Release(), 0u);
  EXPECT_EQ(FreeTextureMemory(), 100000u);

  // The count is compared after the loop, so a refused chain that left even one level behind would
  // show.
  const int surfaces = soft::LiveObjectCount("IDirectDrawSurface7");
  for (const bool memoryFails : {false, true}) {
    SCOPED_TRACE(memoryFails ? "pixel memory fails" : "pixel memory available");
    if (memoryFails) soft::FailResourceMemory(0);
    // The top level alone needs 256 * 128 * 4 = 131072 bytes. Getting the same error with and
    // without the injected failure shows that the pool is checked before pixel memory is asked
    // for.
    EXPECT_EQ(TryCreate(InVideoMemory(MipChain(256, 128, 0, Argb8888()))), DDERR_OUTOFVIDEOMEMORY);
    // A refused request does not use up the injected failure, so it is cleared before it can hit a
    // later creation.
    soft::ClearFaults();
  }
  EXPECT_EQ(soft::LiveObjectCount("IDirectDrawSurface7"), surfaces);
  EXPECT_EQ(FreeTextureMemory(), 100000u);
  EXPECT_EQ(TryCreate(Managed(256, 128)), DD_OK) << "a managed texture is made whatever the pool holds";
}

// PreLoad separates two kinds of refusal: a null or a surface that is not a managed texture is an
// invalid parameter, while a pointer to some other kind of object is an invalid object.
TEST_F(TextureMemoryTest, PreLoadTakesManagedTexturesOnly) {
  IDirect3DDevice7* device = Device();
  ASSERT_NE(device, nullptr);
  struct Case {
    const char* what;
    IDirectDrawSurface7* surface;
    HRESULT result;
  };
  const Case cases[] = {
      {"a managed texture", Create(Managed(8, 8)), D3D_OK},
      {"a texture in video memory", Create(InVideoMemory(Managed(8, 8))), DDERR_INVALIDPARAMS},
      {"a system-memory image", Create(Image(8, 8)), DDERR_INVALIDPARAMS},
      {"the render target", MakeTarget(), DDERR_INVALIDPARAMS},
      {"null", nullptr, DDERR_INVALIDPARAMS},
      {"an object that is no surface", reinterpret_cast<IDirectDrawSurface7*>(device), DDERR_INVALIDOBJECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(device->PreLoad(c.surface), c.result);
  }
  // The trace names the last argument by what it really is, a device, and not by the surface type
  // it was cast to.
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DDevice7#1.PreLoad(texture=IDirect3DDevice7#1) -> DDERR_INVALIDOBJECT");
}

}  // namespace

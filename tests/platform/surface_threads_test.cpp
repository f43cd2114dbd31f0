// Clears, fills and blits large enough to go in bands of rows over the
// renderer's threads write the same bytes with one thread and with many,
// and the bytes a single thread writes are those of the operation.
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/platform/device3d_fixture.h"

namespace {

// Larger than the size from which fills and copies take more threads.
constexpr DWORD kLargeWidth = 1024;
constexpr DWORD kLargeHeight = 600;
constexpr unsigned kManyThreads = 8;

class SurfaceThreadsTest : public Device3DFixture {
 protected:
  void TearDown() override {
    soft::SetRenderThreads(0);
    Device3DFixture::TearDown();
  }

  IDirectDrawSurface7* Large(const DDPIXELFORMAT& format, DWORD width = kLargeWidth, DWORD height = kLargeHeight) {
    return MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, format, width, height);
  }

  IDirectDrawSurface7* LargeDepth(IDirectDrawSurface7* target, DWORD depthBits, DWORD stencilBits) {
    IDirectDrawSurface7* depth = MakeSurface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY,
                                             soft::MakeDepthFormat(depthBits, stencilBits), kLargeWidth, kLargeHeight);
    if (depth != nullptr) {
      EXPECT_EQ(target->AddAttachedSurface(depth), DD_OK);
    }
    return depth;
  }

  // Every byte of a surface's memory set from a hash of its place and a seed,
  // so that kept bits and misplaced rows show.
  static void Scramble(IDirectDrawSurface7* surface, uint32_t seed) {
    soft::Surface* behind = soft::Surface::From(surface);
    const std::size_t bytes = static_cast<std::size_t>(behind->pitch()) * behind->height();
    for (std::size_t i = 0; i < bytes; ++i) behind->pixels()[i] = static_cast<BYTE>((i + seed) * 2654435761u >> 13);
  }

  static std::vector<BYTE> BytesOf(IDirectDrawSurface7* surface) {
    soft::Surface* behind = soft::Surface::From(surface);
    const std::size_t bytes = static_cast<std::size_t>(behind->pitch()) * behind->height();
    return std::vector<BYTE>(behind->pixels(), behind->pixels() + bytes);
  }

  // The surfaces' bytes after `operation` on scrambled surfaces with one
  // thread and with many: they must be the same. Answers the one-thread bytes.
  static std::vector<std::vector<BYTE>> SameWithOneThreadAndMany(const std::vector<IDirectDrawSurface7*>& surfaces,
                                                                 const std::function<HRESULT()>& operation) {
    std::vector<std::vector<BYTE>> results[2];
    const unsigned threads[2] = {1, kManyThreads};
    for (int run = 0; run < 2; ++run) {
      for (std::size_t i = 0; i < surfaces.size(); ++i) Scramble(surfaces[i], static_cast<uint32_t>(i));
      soft::SetRenderThreads(threads[run]);
      EXPECT_EQ(operation(), DD_OK) << threads[run] << " threads";
      for (IDirectDrawSurface7* surface : surfaces) results[run].push_back(BytesOf(surface));
    }
    soft::SetRenderThreads(0);
    for (std::size_t i = 0; i < surfaces.size(); ++i)
      EXPECT_TRUE(results[0][i] == results[1][i]) << "surface " << i << " differs between 1 and " << kManyThreads
                                                  << " threads";
    return results[0];
  }
};

struct ClearCase {
  const char* what;
  DDPIXELFORMAT format;
  DWORD depthBits, stencilBits;
  DWORD flags;
  std::vector<D3DRECT> rects;  // none: the whole viewport
};

TEST_F(SurfaceThreadsTest, LargeClearsWriteTheSameBytesWithOneThreadAndMany) {
  const ClearCase cases[] = {
      {"colour and depth of 5-6-5 and D16", Rgb565(), 16, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, {}},
      {"colour, depth and stencil of X8R8G8B8 and D24S8", Xrgb8888(), 24, 8,
       D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, {}},
      {"depth alone keeps the stencil", Xrgb8888(), 24, 8, D3DCLEAR_ZBUFFER, {}},
      {"stencil alone keeps the depth", Rgb565(), 24, 8, D3DCLEAR_STENCIL, {}},
      {"overlapping rectangles, one reaching out of the viewport", Xrgb8888(), 24, 8,
       D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
       {{{10}, {20}, {900}, {500}}, {{300}, {100}, {2000}, {700}}, {{-50}, {590}, {40}, {900}}}},
  };
  const D3DCOLOR colour = 0x80C0A030;
  const float z = 0.25f;
  const DWORD stencil = 0x5A;
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* target = Large(c.format);
    IDirectDrawSurface7* depth = LargeDepth(target, c.depthBits, c.stencilBits);
    IDirect3DDevice7* device = MakeDevice(target);
    ASSERT_NE(device, nullptr);
    std::vector<D3DRECT> rects = c.rects;
    const std::vector<std::vector<BYTE>> cleared = SameWithOneThreadAndMany({target, depth}, [&] {
      return device->Clear(static_cast<DWORD>(rects.size()), rects.empty() ? nullptr : rects.data(), c.flags,
                           colour, z, stencil);
    });

    // Inside a rectangle each surface holds the cleared bits and its own
    // other bits; outside, what it held.
    soft::Surface* surfaces[2] = {soft::Surface::From(target), soft::Surface::From(depth)};
    const DDPIXELFORMAT& depthFormat = surfaces[1]->pixelFormat();
    const uint32_t masks[2] = {(c.flags & D3DCLEAR_TARGET) ? 0xFFFFFFFFu : 0u,
                               ((c.flags & D3DCLEAR_ZBUFFER) ? depthFormat.dwZBitMask : 0u) |
                                   ((c.flags & D3DCLEAR_STENCIL) ? depthFormat.dwStencilBitMask : 0u)};
    const uint32_t values[2] = {soft::PackColor(surfaces[0]->pixelFormat(), colour),
                                soft::PackDepthStencil(depthFormat, z, stencil)};
    auto inside = [&](LONG x, LONG y) {
      if (c.rects.empty()) return true;
      for (const D3DRECT& r : c.rects)
        if (x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2) return true;
      return false;
    };
    for (int s = 0; s < 2; ++s) {
      Scramble(s == 0 ? target : depth, static_cast<uint32_t>(s));
      const DWORD bytes = surfaces[s]->bytesPerPixel();
      const uint32_t pixelBits = bytes >= 4 ? 0xFFFFFFFFu : (uint32_t{1} << (8 * bytes)) - 1;
      std::size_t wrong = 0;
      for (DWORD y = 0; y < kLargeHeight; ++y)
        for (DWORD x = 0; x < kLargeWidth; ++x) {
          const std::size_t offset = static_cast<std::size_t>(y) * surfaces[s]->pitch() + x * bytes;
          const uint32_t before = soft::ReadPixel(surfaces[s]->PixelAddress(x, y), bytes);
          const uint32_t after = soft::ReadPixel(cleared[s].data() + offset, bytes);
          const uint32_t mask = inside(static_cast<LONG>(x), static_cast<LONG>(y)) ? masks[s] & pixelBits : 0;
          if (after != ((before & ~mask) | (values[s] & mask))) ++wrong;
        }
      EXPECT_EQ(wrong, 0u) << (s == 0 ? "target" : "depth buffer") << " pixels that are not the clear's";
    }
  }
}

struct BlitCase {
  const char* what;
  DDPIXELFORMAT sourceFormat, destFormat;
  DWORD sourceWidth, sourceHeight;
  RECT destRect;  // into a kLargeWidth x kLargeHeight destination
  DWORD flags;
};

TEST_F(SurfaceThreadsTest, LargeBlitsWriteTheSameBytesWithOneThreadAndMany) {
  const BlitCase cases[] = {
      {"a plain copy", Xrgb8888(), Xrgb8888(), kLargeWidth, kLargeHeight, {0, 0, 1024, 600}, DDBLT_WAIT},
      {"a copy to an offset", Rgb565(), Rgb565(), 1000, 580, {3, 7, 1003, 587}, DDBLT_WAIT},
      {"a stretch with conversion", Rgb565(), Xrgb8888(), 333, 250, {5, 2, 1020, 599}, DDBLT_WAIT},
      {"a colour-keyed copy", Xrgb8888(), Xrgb8888(), kLargeWidth, kLargeHeight, {0, 0, 1024, 600},
       DDBLT_KEYSRC | DDBLT_WAIT},
  };
  for (const BlitCase& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* source = Large(c.sourceFormat, c.sourceWidth, c.sourceHeight);
    IDirectDrawSurface7* dest = Large(c.destFormat);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(dest, nullptr);
    DDCOLORKEY key{0x40000000, 0xBFFFFFFF};  // about half of the scrambled pixels
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &key), DD_OK);
    RECT to = c.destRect;
    const std::vector<std::vector<BYTE>> copied =
        SameWithOneThreadAndMany({source, dest}, [&] { return dest->Blt(&to, source, nullptr, c.flags, nullptr); });
    EXPECT_TRUE(copied[0] == BytesOf(source)) << "the source is left as it was";

    // Each destination pixel of the rectangle is its nearest source pixel in
    // the destination's format unless the key leaves it out; the others are
    // as they were.
    Scramble(dest, 1);
    soft::Surface* from = soft::Surface::From(source);
    soft::Surface* into = soft::Surface::From(dest);
    const DWORD sourceBytes = from->bytesPerPixel(), destBytes = into->bytesPerPixel();
    const LONG destWidth = to.right - to.left, destHeight = to.bottom - to.top;
    std::size_t wrong = 0;
    for (LONG y = 0; y < LONG(kLargeHeight); ++y)
      for (LONG x = 0; x < LONG(kLargeWidth); ++x) {
        const uint32_t before = soft::ReadPixel(into->PixelAddress(x, y), destBytes);
        uint32_t expected = before;
        if (x >= to.left && x < to.right && y >= to.top && y < to.bottom) {
          const auto sourceX = static_cast<DWORD>(int64_t{x - to.left} * LONG(c.sourceWidth) / destWidth);
          const auto sourceY = static_cast<DWORD>(int64_t{y - to.top} * LONG(c.sourceHeight) / destHeight);
          const uint32_t pixel = soft::ReadPixel(from->PixelAddress(sourceX, sourceY), sourceBytes);
          const bool keyed = (c.flags & DDBLT_KEYSRC) && pixel >= key.dwColorSpaceLowValue &&
                             pixel <= key.dwColorSpaceHighValue;
          if (!keyed)
            expected = soft::SameFormat(c.sourceFormat, c.destFormat)
                           ? pixel
                           : soft::PackColor(c.destFormat, soft::UnpackColor(c.sourceFormat, pixel));
        }
        const std::size_t offset =
            static_cast<std::size_t>(y) * into->pitch() + static_cast<std::size_t>(x) * destBytes;
        if (soft::ReadPixel(copied[1].data() + offset, destBytes) != expected) ++wrong;
      }
    EXPECT_EQ(wrong, 0u) << "destination pixels that are not the blit's";
  }
}

TEST_F(SurfaceThreadsTest, LargeSelfCopiesAndFillsWriteTheSameBytesWithOneThreadAndMany) {
  IDirectDrawSurface7* surface = Large(Xrgb8888());
  ASSERT_NE(surface, nullptr);
  soft::Surface* behind = soft::Surface::From(surface);

  // Down and to the right by (3, 5) over itself: every pixel of the
  // destination is the source pixel as it was before the copy.
  RECT from{0, 0, 1000, 590};
  RECT to{3, 5, 1003, 595};
  Scramble(surface, 0);
  const std::vector<BYTE> before = BytesOf(surface);
  const std::vector<std::vector<BYTE>> shifted =
      SameWithOneThreadAndMany({surface}, [&] { return surface->Blt(&to, surface, &from, DDBLT_WAIT, nullptr); });
  std::size_t wrong = 0;
  for (LONG y = to.top; y < to.bottom; ++y)
    for (LONG x = to.left; x < to.right; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * behind->pitch() + 4 * static_cast<std::size_t>(x);
      const std::size_t was = static_cast<std::size_t>(y - 5) * behind->pitch() + 4 * static_cast<std::size_t>(x - 3);
      if (soft::ReadPixel(shifted[0].data() + at, 4) != soft::ReadPixel(before.data() + was, 4)) ++wrong;
    }
  EXPECT_EQ(wrong, 0u) << "pixels that are not the source's before the copy";

  RECT part{17, 9, 1011, 597};
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x00123456;
  const std::vector<std::vector<BYTE>> filled = SameWithOneThreadAndMany(
      {surface}, [&] { return surface->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); });
  wrong = 0;
  for (DWORD y = 0; y < kLargeHeight; ++y)
    for (DWORD x = 0; x < kLargeWidth; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * behind->pitch() + 4 * static_cast<std::size_t>(x);
      const bool in = LONG(x) >= part.left && LONG(x) < part.right && LONG(y) >= part.top && LONG(y) < part.bottom;
      const uint32_t expected = in ? fx.dwFillColor : soft::ReadPixel(before.data() + at, 4);
      if (soft::ReadPixel(filled[0].data() + at, 4) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0u) << "pixels that are not the fill colour inside the rectangle or as they were outside";
}

}  // namespace

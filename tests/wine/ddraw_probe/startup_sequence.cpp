// The sequence the library runs for Configure(3D, 1 buffer, window) and a
// StartDevice at the desktop depth, then one frame and Shutdown: every call
// of it, with the arguments the library passes.
#include <iterator>

#include "probe_sections.h"

namespace {

constexpr DWORD kWindowCooperation = DDSCL_NORMAL | DDSCL_ALLOWREBOOT;
constexpr D3DCOLOR kMarkColour = 0x00FF0000;
// Drops the top byte of a 32-bit pixel, which holds no colour on a screen surface, so whatever a
// driver leaves there cannot spoil the comparison with the mark.
constexpr DWORD kColourBits = 0x00FFFFFF;

struct Point {
  const char* where;
  LONG x;
  LONG y;
  bool marked;  // the clear of the viewport reaches it
};

// The pixels at the points of a 16- or 32-bit surface, read under one lock.
HRESULT read_pixels(IDirectDrawSurface7* surface, const Point* points, size_t count, DWORD* pixels) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // A null rectangle locks the whole surface, so the points count from its top left corner; on the
  // primary that makes them screen coordinates.
  const HRESULT result = surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
  // Nothing was locked, so there is nothing to unlock; the caller's array keeps the values it had.
  if (FAILED(result)) return result;
  for (size_t i = 0; i < count; ++i) {
    // lPitch is the length of a row in bytes and may exceed the visible pixels, so the row is
    // found in bytes before the cast to the pixel type. With a pitch of 4096 and 32 bits, point
    // (5,5) starts at byte 5 * 4096 + 5 * 4 = 20500.
    const auto* row = static_cast<const BYTE*>(desc.lpSurface) + points[i].y * desc.lPitch;
    pixels[i] = desc.ddpfPixelFormat.dwRGBBitCount == 32 ? reinterpret_cast<const DWORD*>(row)[points[i].x]
                                                         : reinterpret_cast<const WORD*>(row)[points[i].x];
  }
  surface->Unlock(nullptr);
  return result;
}

}  // namespace

// Each step is logged against the result expected of it. A failure that leaves later steps without
// an object they need ends the run through give_up; other mismatches are logged and the run goes
// on, so true means the end was reached, not that each expectation held. The reference counts are
// absolute: a new call that takes or drops a reference shifts the numbers expected after it.
bool probe_startup_sequence(ProbeContext& probe) {
  ProbeLog& log = probe.log;
  log.section("windowed single-buffer 3D start-up, the library's calls in its order");
  const Size client = probe.client;
  const DWORD modeBits = probe.screenBits;
  log.note(format("mode given to StartDevice: %lux%lux%lu; window client area %lux%lu", client.width, client.height,
                  modeBits, client.width, client.height));

  // These start null and are declared ahead of give_up, which captures them by reference and must
  // tell at any stage what has been made so far.
  IDirectDraw7* directDraw = nullptr;
  IDirectDrawSurface7* primary = nullptr;
  IDirectDrawSurface7* backBuffer = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirectDrawSurface7* zBuffer = nullptr;
  // When a call the rest needs fails: what exists goes, the probe stops.
  auto give_up = [&] {
    // An attached depth buffer is also held by the primary, so it is detached before our own
    // reference goes. The answer is ignored, since the attach may itself have failed.
    if (zBuffer != nullptr && primary != nullptr) primary->DeleteAttachedSurface(0, zBuffer);
    release(zBuffer);
    // From the AddRef below on, this is the same surface as the primary with a reference of its
    // own, so both releases are needed; before that it is still null.
    release(backBuffer);
    release(primary);
    release(direct3D);
    release(directDraw);
    return false;
  };
  // Nothing exists yet if this fails, so it returns without give_up.
  if (!log.expect("DirectDrawCreateEx(null driver, IID_IDirectDraw7)",
                  DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), DD_OK))
    return false;
  // The start of a running count: 1 here, 2 with the primary, 3 with Direct3D, 4 with the depth
  // buffer, and back down to 0 in the shutdown.
  log.expect_value("  IDirectDraw7 references", references(directDraw), 1);

  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  const HRESULT capsRead = directDraw->GetCaps(&caps, nullptr);
  log.expect("IDirectDraw7::GetCaps(driver caps, null)", capsRead, DD_OK, format("dwCaps2 0x%08lX", caps.dwCaps2));
  log.expect_value("DDCAPS2_CANRENDERWINDOWED set: the start stays in the window",
                   (caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) != 0, 1);

  DDSURFACEDESC2 desktop{};
  desktop.dwSize = sizeof desktop;
  const HRESULT modeRead = directDraw->GetDisplayMode(&desktop);
  log.expect("IDirectDraw7::GetDisplayMode", modeRead, DD_OK,
             format("%lux%lux%lu: the mode's depth, no forced full screen", desktop.dwWidth, desktop.dwHeight,
                    desktop.ddpfPixelFormat.dwRGBBitCount));

  // DirectDraw refuses CreateSurface until a cooperative level is set, so this comes before the
  // primary is made.
  log.expect("IDirectDraw7::SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_ALLOWREBOOT)",
             directDraw->SetCooperativeLevel(probe.window, kWindowCooperation), DD_OK);

  // The library adds the anti-aliasing hint at 640x480 and below when the
  // device sorts independently.
  const bool antialias = (probe.chosen->desc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) != 0 &&
                         client.width <= 640 && client.height <= 480;
  // With the raster cap present, a 640x480 client area gets the hint and an 800x600 one gets 0;
  // both dimensions must fit.
  const DWORD primaryCaps2 = antialias ? DDSCAPS2_HINTANTIALIASING : 0;
  const HRESULT created = create_primary(directDraw, DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE, primaryCaps2, &primary);
  if (!log.expect(
          format("IDirectDraw7::CreateSurface(DDSD_CAPS, PRIMARYSURFACE | 3DDEVICE, caps2 0x%lX)", primaryCaps2),
          created, DD_OK))
    return give_up();
  // A surface keeps the DirectDraw object that made it alive.
  log.expect_value("  IDirectDraw7 references: ours and the primary's", references(directDraw), 2);
  // Shared by the surface_desc calls below, each of which overwrites it. Each description is read
  // in a statement of its own, because the order in which the arguments of a single log call are
  // evaluated is not fixed.
  HRESULT described = DD_OK;
  const DDSURFACEDESC2 primaryDesc = surface_desc(primary, described);
  log.expect("  primary GetSurfaceDesc", described, DD_OK, describe(primaryDesc));
  // The primary is the whole screen, not the window; the points checked after the frame depend on
  // this.
  log.expect_value("  primary width is the screen's", primaryDesc.dwWidth, probe.screen.width);
  log.expect_value("  primary height is the screen's", primaryDesc.dwHeight, probe.screen.height);
  log.expect_value("  primary keeps DDSCAPS_3DDEVICE", (primaryDesc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) != 0, 1);

  IDirectDrawClipper* clipper = nullptr;
  log.expect("IDirectDraw7::CreateClipper(0)", directDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
  log.expect("IDirectDrawClipper::SetHWnd(0, window)", clipper->SetHWnd(0, probe.window), DD_OK);
  log.expect("IDirectDrawSurface7::SetClipper(clipper) on the primary", primary->SetClipper(clipper), DD_OK);
  // Our reference is dropped at once and the count left is 1, so from here the clipper lives as
  // long as the primary.
  log.expect_value("IDirectDrawClipper::Release: the primary holds the clipper", release(clipper), 1);
  // The second reference lets the back buffer and the primary be released separately at shutdown,
  // answering 1 and then 0.
  log.expect_value("IDirectDrawSurface7::AddRef on the primary: it is the back buffer too", primary->AddRef(), 2);
  backBuffer = primary;

  if (!log.expect("IDirectDraw7::QueryInterface(IID_IDirect3D7)",
                  directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)), DD_OK))
    return give_up();
  // Direct3D is an interface of the DirectDraw object: one count for both.
  log.expect_value("  IDirectDraw7 references: ours, the primary's, Direct3D's", references(directDraw), 3);
  HRESULT enumerated = DD_OK;
  const std::vector<DDPIXELFORMAT> formats = enumerate_depth_formats(direct3D, probe.chosen->guid, enumerated);
  log.expect(format("IDirect3D7::EnumZBufferFormats(%s)", probe.chosen->name.c_str()), enumerated, DD_OK,
             format("%u formats", static_cast<unsigned>(formats.size())));
  for (size_t i = 0; i < formats.size(); ++i)
    log.note(format("depth format [%u] %s", unsigned(i), describe(formats[i]).c_str()));
  DDPIXELFORMAT depthFormat{};
  // This check is also a gate: without a fitting format there is no depth buffer to create, and
  // the probe stops.
  if (!log.expect_value("a depth format fits the library's rule",
                        choose_depth_format(formats, probe.chosen->desc, modeBits, depthFormat), 1))
    return give_up();
  log.note("chosen depth format: " + describe(depthFormat));

  if (!log.expect(
          format("IDirectDraw7::CreateSurface(zbuffer %lux%lu, ZBUFFER | VIDEOMEMORY)", client.width, client.height),
          create_zbuffer(directDraw, client, depthFormat, &zBuffer), DD_OK))
    return give_up();
  const DDSURFACEDESC2 zDesc = surface_desc(zBuffer, described);
  log.expect("  zbuffer GetSurfaceDesc", described, DD_OK, describe(zDesc));
  log.expect_value("  IDirectDraw7 references: the zbuffer's added", references(directDraw), 4);

  // The attach comes before CreateDevice, because a Direct3D 7 device takes up the depth buffer it
  // finds attached to its target when it is made.
  const HRESULT attached = backBuffer->AddAttachedSurface(zBuffer);
  log.expect(format("IDirectDrawSurface7::AddAttachedSurface(zbuffer %lux%lu) on the %lux%lu primary", zDesc.dwWidth,
                    zDesc.dwHeight, primaryDesc.dwWidth, primaryDesc.dwHeight),
             attached, DD_OK);
  log.expect_value("  zbuffer references after the attach (ours and the primary's)", references(zBuffer), 2);

  IDirect3DDevice7* device = nullptr;
  const HRESULT made = direct3D->CreateDevice(probe.chosen->guid, backBuffer, &device);
  log.expect(format("IDirect3D7::CreateDevice(%s, primary)", probe.chosen->name.c_str()), made, DD_OK);
  if (FAILED(made)) return give_up();
  log.expect_value("  primary references: ours, the back buffer's, the device's", references(primary), 3);
  log.expect_value("  zbuffer references: the device takes none", references(zBuffer), 2);
  log.expect_value("  IDirectDraw7 references: the device takes none", references(directDraw), 4);

  D3DVIEWPORT7 viewport{0, 0, client.width, client.height, 0.0f, 1.0f};
  // D3DRECT holds two corners where the viewport holds an origin and a size. The numbers agree
  // only because the origin is (0,0): 640x480 gives {0, 0, 640, 480} in both.
  D3DRECT whole{0, 0, static_cast<LONG>(client.width), static_cast<LONG>(client.height)};
  log.expect(format("IDirect3DDevice7::SetViewport {0, 0, %lu, %lu, 0, 1}", client.width, client.height),
             device->SetViewport(&viewport), DD_OK);
  D3DVIEWPORT7 readBack{};
  const HRESULT viewportRead = device->GetViewport(&readBack);
  log.expect("IDirect3DDevice7::GetViewport", viewportRead, DD_OK,
             format("{%lu, %lu, %lu, %lu}", readBack.dwX, readBack.dwY, readBack.dwWidth, readBack.dwHeight));
  log.expect_value(
      "  it answers the viewport set",
      readBack.dwX == 0 && readBack.dwY == 0 && readBack.dwWidth == client.width && readBack.dwHeight == client.height,
      1);
  log.expect("IDirect3DDevice7::Clear(1 rect = viewport, ZBUFFER, 0, 1.0, 0)",
             device->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
  // Starts at 0 so that a read that fills in nothing shows up as a mismatch with TRUE.
  DWORD lighting = 0;
  const HRESULT lightingRead = device->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting);
  log.expect("IDirect3DDevice7::GetRenderState(LIGHTING)", lightingRead, DD_OK);
  log.expect_value("  a new device lights: the library's lighting flag starts set", lighting, TRUE);

  log.section("one frame: BeginFrame, ClearFrame, EndFrame");
  // Clearing stencil on a depth buffer without stencil bits is an error, so the flag depends on
  // the chosen format: 0x7 with stencil bits, 0x3 without.
  const DWORD frameClear =
      D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (depthFormat.dwStencilBitDepth != 0 ? D3DCLEAR_STENCIL : 0);
  log.expect("IDirect3DDevice7::BeginScene", device->BeginScene(), DD_OK);
  // A count of 0 with null rectangles clears the whole viewport, the same area the explicit
  // rectangle names in the clear after EndScene.
  log.expect(format("IDirect3DDevice7::Clear(0, null, flags 0x%lX, 0, 1.0, 0)", frameClear),
             device->Clear(0, nullptr, frameClear, 0, 1.0f, 0), DD_OK);
  log.expect("IDirect3DDevice7::EndScene", device->EndScene(), DD_OK);
  log.expect("IDirect3DDevice7::Clear(1 rect = viewport, TARGET | ZBUFFER, 0, 1.0, 0)",
             device->Clear(1, &whole, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);

  // Where a clear of the viewport lands on a primary surface that is the
  // whole screen while the window sits elsewhere on it: at the screen's
  // origin, whatever the window's place and its clipper.
  const RECT window = client_on_screen(probe.window);
  const LONG width = static_cast<LONG>(client.width);
  const LONG height = static_cast<LONG>(client.height);
  // With a 640x480 client area at screen (100,50) the points are (5,5), (105,55), (635,475),
  // (735,525) and (645,5). The viewport covers x 0 to 639 and y 0 to 479, so the first three are
  // marked and the last two are not. The expectations need a window set off from the screen's
  // origin by more than 5 pixels, but not so far that its client (5,5) leaves the viewport.
  const Point points[] = {
      {"screen (5,5): in the viewport, outside the window", 5, 5, true},
      {"client (5,5): in the viewport and the window", window.left + 5, window.top + 5, true},
      {"screen (w-5,h-5): the viewport's last corner", width - 5, height - 5, true},
      {"client (w-5,h-5): in the window, past the viewport", window.right - 5, window.bottom - 5, false},
      {"screen (w+5,5): past the viewport, outside the window", width + 5, 5, false},
  };
  log.note(format("window client area on the screen (%ld,%ld)-(%ld,%ld)", window.left, window.top, window.right,
                  window.bottom));
  DWORD before[std::size(points)] = {};
  DWORD after[std::size(points)] = {};
  // These values are only shown in the log beside the later ones; the verdict rests on the second
  // read alone.
  log.expect("IDirectDrawSurface7::Lock(primary) before the mark",
             read_pixels(primary, points, std::size(points), before), DD_OK);
  log.expect(format("IDirect3DDevice7::Clear(1 rect = viewport, TARGET, 0x%08lX, 1.0, 0)", kMarkColour),
             device->Clear(1, &whole, D3DCLEAR_TARGET, kMarkColour, 1.0f, 0), DD_OK);
  log.expect("IDirectDrawSurface7::Lock(primary) after the mark",
             read_pixels(primary, points, std::size(points), after), DD_OK);
  for (size_t i = 0; i < std::size(points); ++i) {
    log.expect_value(format("  marked at (%ld,%ld), %s: 0x%08lX -> 0x%08lX", points[i].x, points[i].y, points[i].where,
                            before[i], after[i]),
                     (after[i] & kColourBits) == kMarkColour, points[i].marked);
  }

  DDSCAPS2 zCaps{};
  zCaps.dwCaps = DDSCAPS_ZBUFFER;
  IDirectDrawSurface7* found = nullptr;
  log.expect("IDirectDrawSurface7::GetAttachedSurface(ZBUFFER) on the primary",
             primary->GetAttachedSurface(&zCaps, &found), DD_OK);
  if (found != nullptr) {
    log.expect_value("  it is the attached zbuffer", found == zBuffer, 1);
    const DDSURFACEDESC2 foundDesc = surface_desc(found, described);
    log.expect("  its GetSurfaceDesc", described, DD_OK, describe(foundDesc));
    // Release answers the count that is left, 2, so adding 1 gives the count while the surface was
    // held. It also gives back the reference GetAttachedSurface took, without which the depth
    // buffer could not reach 0 at shutdown.
    log.expect_value("  zbuffer references while held (ours, the primary's, GetAttachedSurface's)", release(found) + 1,
                     3);
  }
  const DDSURFACEDESC2 primaryAfter = surface_desc(primary, described);
  log.expect("primary GetSurfaceDesc after the device", described, DD_OK, describe(primaryAfter));
  const DDSURFACEDESC2 zAfter = surface_desc(zBuffer, described);
  log.expect("zbuffer GetSurfaceDesc after the device", described, DD_OK, describe(zAfter));
  log.expect_value("  zbuffer keeps the window's width", zAfter.dwWidth, client.width);
  log.expect_value("  zbuffer keeps the window's height", zAfter.dwHeight, client.height);
  log.expect("IDirectDrawSurface7::IsLost(primary)", primary->IsLost(), DD_OK);

  log.section("Shutdown, the library's releases in its order");
  log.expect("IDirect3D7::EvictManagedTextures", direct3D->EvictManagedTextures(), DD_OK);
  // Detaching drops the primary's reference to the depth buffer, leaving ours as the last, so its
  // release below answers 0.
  log.expect("IDirectDrawSurface7::DeleteAttachedSurface(0, zbuffer) on the primary",
             backBuffer->DeleteAttachedSurface(0, zBuffer), DD_OK);
  // The device's reference on the primary goes with it, taking that count from 3 to 2 before the
  // back buffer's release answers 1.
  log.expect_value("IDirect3DDevice7::Release answers", release(device), 0);
  log.expect_value("IDirectDrawSurface7::Release(zbuffer) answers", release(zBuffer), 0);
  log.expect_value("IDirectDrawSurface7::Release(back buffer = primary) answers", release(backBuffer), 1);
  // The last reference frees the surface and with it the hold on the DirectDraw object. With the
  // depth buffer gone too, the shared count is down from 4 to 2: ours and Direct3D's.
  log.expect_value("IDirectDrawSurface7::Release(primary) answers", release(primary), 0);
  log.expect_value("IDirect3D7::Release answers the shared count", release(direct3D), 1);
  log.expect_value("IDirectDraw7::Release answers", release(directDraw), 0);
  return true;
}

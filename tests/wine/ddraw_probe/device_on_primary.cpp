// IDirect3D7::CreateDevice on the primary surface: asked for with and
// without DDSCAPS_3DDEVICE, with and without a window-sized depth buffer
// attached, for each 3D device the module keeps.
#include "probe_sections.h"
#include "result_names.h"

namespace {

// Both start as null, so the releases at the end of the section also work after a setup step that
// failed.
struct Interfaces {
  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
};

// Runs one combination of caps, depth buffer and device on a primary of its own, which is released
// at the end so that the next combination can create one with other caps.
void probe_one(ProbeContext& probe, Interfaces& objects, const DDPIXELFORMAT& depthFormat, DWORD caps, bool withDepth,
               const OfferedDevice& device) {
  ProbeLog& log = probe.log;
  // Decides two expectations below: whether the surface reports the 3D cap, and whether
  // CreateDevice succeeds.
  const bool asked3D = (caps & DDSCAPS_3DDEVICE) != 0;
  log.note(format("primary %s, %s, %s", asked3D ? "PRIMARYSURFACE | 3DDEVICE" : "PRIMARYSURFACE",
                  withDepth ? "window-sized zbuffer attached" : "no zbuffer", device_name(device.guid).c_str()));
  IDirectDrawSurface7* primary = nullptr;
  if (!log.expect("  CreateSurface(primary)", create_primary(objects.directDraw, caps, 0, &primary), DD_OK)) return;
  HRESULT described = DD_OK;
  const DDSURFACEDESC2 desc = surface_desc(primary, described);
  // The mask test is reduced to 0 or 1 before it is compared with asked3D; the raw bit would not
  // equal 1.
  log.expect_value("  DDSCAPS_3DDEVICE in its caps as asked: " + describe(desc),
                   (desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) != 0, asked3D);
  IDirectDrawSurface7* zBuffer = nullptr;
  if (withDepth) {
    log.expect("  CreateSurface(zbuffer of the window's size)",
               create_zbuffer(objects.directDraw, probe.client, depthFormat, &zBuffer), DD_OK);
    // The primary has the display's size and the depth buffer only the window's, so the two
    // usually differ here.
    log.expect("  AddAttachedSurface(zbuffer) on the primary", primary->AddAttachedSurface(zBuffer), DD_OK);
  }
  // A 3D device needs a target asked for as one; a depth buffer it does not need.
  IDirect3DDevice7* device3D = nullptr;
  log.expect("  CreateDevice(" + device_name(device.guid) + ", primary)",
             objects.direct3D->CreateDevice(device.guid, primary, &device3D), asked3D ? DD_OK : DDERR_INVALIDCAPS);
  // After the expected DDERR_INVALIDCAPS there is no device, and the viewport and clears are
  // skipped.
  if (device3D != nullptr) {
    // Starts at the corner of the primary, not at the window's place on it, which keeps the
    // viewport and the clears inside the window-sized depth buffer.
    D3DVIEWPORT7 viewport{0, 0, probe.client.width, probe.client.height, 0.0f, 1.0f};
    D3DRECT whole{0, 0, static_cast<LONG>(probe.client.width), static_cast<LONG>(probe.client.height)};
    log.expect("  SetViewport(window size)", device3D->SetViewport(&viewport), DD_OK);
    // Without a depth buffer a depth clear is expected to be refused, while the target clear after
    // it has to work either way.
    log.expect("  Clear(viewport, ZBUFFER)", device3D->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
               withDepth ? DD_OK : kInvalidCallResult);
    log.expect("  Clear(viewport, TARGET)", device3D->Clear(1, &whole, D3DCLEAR_TARGET, 0, 1.0f, 0), DD_OK);
    release(device3D);
  }
  // Set only when a depth buffer was asked for and created; the device is already gone when it is
  // detached.
  if (zBuffer != nullptr) {
    log.expect("  DeleteAttachedSurface(0, zbuffer)", primary->DeleteAttachedSurface(0, zBuffer), DD_OK);
    release(zBuffer);
  }
  release(primary);
}

}  // namespace

// Tries two sets of caps, each with and without depth, on every device in probe.devices: two kept
// devices give 2 x 2 x 2 = 8 runs. The enumeration section must have filled that list and
// probe.chosen. The result tells whether the setup succeeded; broken facts are only counted.
bool probe_primary_devices(ProbeContext& probe) {
  ProbeLog& log = probe.log;
  log.section("3D devices on the primary surface");
  Interfaces objects;
  if (!log.expect("DirectDrawCreateEx",
                  DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&objects.directDraw), IID_IDirectDraw7, nullptr),
                  DD_OK))
    return false;
  bool ready =
      log.expect("SetCooperativeLevel(DDSCL_NORMAL | DDSCL_ALLOWREBOOT)",
                 objects.directDraw->SetCooperativeLevel(probe.window, DDSCL_NORMAL | DDSCL_ALLOWREBOOT), DD_OK);
  ready = ready &&
          log.expect("QueryInterface(IID_IDirect3D7)",
                     objects.directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&objects.direct3D)),
                     DD_OK);
  HRESULT enumerated = DD_OK;
  DDPIXELFORMAT depthFormat{};
  // Chosen once from the formats and caps of probe.chosen, then used for the other devices as
  // well.
  ready = ready && choose_depth_format(enumerate_depth_formats(objects.direct3D, probe.chosen->guid, enumerated),
                                       probe.chosen->desc, probe.screenBits, depthFormat);
  if (ready) {
    for (const DWORD caps : {DWORD{DDSCAPS_PRIMARYSURFACE}, DWORD{DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE}}) {
      for (const bool withDepth : {false, true}) {
        for (const OfferedDevice& device : probe.devices)
          probe_one(probe, objects, depthFormat, caps, withDepth, device);
      }
    }
  }
  release(objects.direct3D);
  release(objects.directDraw);
  return ready;
}

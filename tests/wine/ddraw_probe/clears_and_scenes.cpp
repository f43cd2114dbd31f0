// What the 3D device answers to a stencil clear on depth buffers with and
// without stencil bits, and to scenes opened or closed twice and a draw
// outside any scene: ClearFrame asks for stencil whenever the device
// reports stencil bits, and the test quad opens a scene of its own. Wine
// takes the stencil clear without stencil bits and the draw outside a
// scene; the software platform refuses both.
#include "probe_sections.h"

namespace {

constexpr DWORD kDepthAndTarget = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
constexpr DWORD kEveryBuffer = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

struct TransformedVertex {
  float x, y, z, rhw;
  DWORD diffuse;
};
constexpr DWORD kTransformedFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The first format of at least 16 depth bits with stencil, or without:
// the formats start-up and a rebuild without stencil would take.
bool first_depth_format(const std::vector<DDPIXELFORMAT>& formats, bool stencil, DDPIXELFORMAT& out) {
  for (const DDPIXELFORMAT& format : formats) {
    const bool hasStencil = format.dwStencilBitDepth > 0;
    const bool fits = stencil ? hasStencil && format.dwZBufferBitDepth >= 16
                              : format.dwFlags == DDPF_ZBUFFER && format.dwZBufferBitDepth >= 16;
    if (fits) {
      out = format;
      return true;
    }
  }
  return false;
}

void probe_scenes(ProbeLog& log, IDirect3DDevice7* device) {
  TransformedVertex triangle[] = {
      {10, 10, 0.5f, 1, 0xFFFFFFFF}, {60, 10, 0.5f, 1, 0xFFFFFFFF}, {10, 60, 0.5f, 1, 0xFFFFFFFF}};
  log.expect("    BeginScene", device->BeginScene(), DD_OK);
  log.expect("    BeginScene again, inside the scene", device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  log.expect("    DrawPrimitive(triangle list, XYZRHW | DIFFUSE) inside the scene",
             device->DrawPrimitive(D3DPT_TRIANGLELIST, kTransformedFormat, triangle, 3, 0), DD_OK);
  log.expect("    EndScene", device->EndScene(), DD_OK);
  log.expect("    EndScene again, outside any scene", device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  log.expect("    DrawPrimitive outside any scene",
             device->DrawPrimitive(D3DPT_TRIANGLELIST, kTransformedFormat, triangle, 3, 0), DD_OK);
}

// A window-sized target with the depth buffer attached and a 3D device on
// it; the clears, then the scenes when asked.
void probe_depth_buffer(ProbeContext& probe, IDirectDraw7* directDraw, IDirect3D7* direct3D,
                        const DDPIXELFORMAT& format, bool withScenes) {
  ProbeLog& log = probe.log;
  log.note("depth buffer: " + describe(format));
  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* depth = nullptr;
  IDirect3DDevice7* device = nullptr;
  bool ready = log.expect("  CreateSurface(window-sized OFFSCREENPLAIN | 3DDEVICE)",
                          create_offscreen(directDraw, probe.client, DDSCAPS_3DDEVICE, &target), DD_OK) &&
               log.expect("  CreateSurface(window-sized depth buffer)",
                          create_zbuffer(directDraw, probe.client, format, &depth), DD_OK) &&
               log.expect("  AddAttachedSurface(depth buffer)", target->AddAttachedSurface(depth), DD_OK) &&
               log.expect("  IDirect3D7::CreateDevice(" + device_name(probe.chosen->guid) + ", target)",
                          direct3D->CreateDevice(probe.chosen->guid, target, &device), DD_OK);
  if (ready) {
    log.expect("    Clear(0, null, TARGET | ZBUFFER)", device->Clear(0, nullptr, kDepthAndTarget, 0, 1.0f, 0), DD_OK);
    log.expect("    Clear(0, null, TARGET | ZBUFFER | STENCIL)", device->Clear(0, nullptr, kEveryBuffer, 0, 1.0f, 0),
               DD_OK);
    if (withScenes) probe_scenes(log, device);
  }
  release(device);
  if (target != nullptr && depth != nullptr) target->DeleteAttachedSurface(0, depth);
  release(depth);
  release(target);
}

}  // namespace

bool probe_clears_and_scenes(ProbeContext& probe) {
  ProbeLog& log = probe.log;
  log.section("stencil clears by depth format, nested and missing scenes");
  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
  if (!log.expect("DirectDrawCreateEx",
                  DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), DD_OK))
    return false;
  bool ready = log.expect("SetCooperativeLevel(DDSCL_NORMAL | DDSCL_ALLOWREBOOT)",
                          directDraw->SetCooperativeLevel(probe.window, DDSCL_NORMAL | DDSCL_ALLOWREBOOT), DD_OK);
  ready = ready && log.expect("QueryInterface(IID_IDirect3D7)",
                              directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)), DD_OK);
  HRESULT enumerated = DD_OK;
  const std::vector<DDPIXELFORMAT> formats =
      ready ? enumerate_depth_formats(direct3D, probe.chosen->guid, enumerated) : std::vector<DDPIXELFORMAT>{};
  DDPIXELFORMAT plain{};
  DDPIXELFORMAT withStencil{};
  ready = ready &&
          log.expect_value("a plain depth format of at least 16 bits", first_depth_format(formats, false, plain), 1);
  ready = ready && log.expect_value("a depth format with stencil", first_depth_format(formats, true, withStencil), 1);
  if (ready) {
    probe_depth_buffer(probe, directDraw, direct3D, plain, false);
    probe_depth_buffer(probe, directDraw, direct3D, withStencil, true);
  }
  release(direct3D);
  release(directDraw);
  return ready;
}

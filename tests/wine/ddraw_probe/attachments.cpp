// Which surfaces AddAttachedSurface takes onto a render target, by kind and
// by size against the target, and whether a 3D device then works on it.
#include <iterator>

#include "probe_sections.h"

namespace {

enum class Target { Primary, WindowSizedOffscreen };
enum class Kind { DepthBuffer, PlainOffscreen };
// A side of the attached surface against the same side of the target.
enum class Side { Smaller, Same, Larger };

// Taken from or added to each side of the target, so a 640x480 target is tried with sides of
// 512x352 and 768x608.
constexpr DWORD kStep = 128;

// One row of the table: the sides are relative because the target's real size is known only once
// it exists, and side_length then turns them into pixels.
struct AttachCase {
  Target target;
  Kind kind;
  Side width;
  Side height;
  HRESULT attach;  // what AddAttachedSurface answers
};

// A depth buffer of any size is taken, and a 3D device then works on the
// target; a surface that is no depth buffer is refused whatever its size.
constexpr AttachCase kAttachCases[] = {
    {Target::Primary, Kind::DepthBuffer, Side::Smaller, Side::Smaller, DD_OK},
    {Target::Primary, Kind::DepthBuffer, Side::Same, Side::Same, DD_OK},
    {Target::Primary, Kind::DepthBuffer, Side::Larger, Side::Larger, DD_OK},
    {Target::Primary, Kind::DepthBuffer, Side::Smaller, Side::Larger, DD_OK},
    {Target::Primary, Kind::DepthBuffer, Side::Larger, Side::Smaller, DD_OK},
    {Target::Primary, Kind::PlainOffscreen, Side::Smaller, Side::Smaller, DDERR_CANNOTATTACHSURFACE},
    {Target::Primary, Kind::PlainOffscreen, Side::Same, Side::Same, DDERR_CANNOTATTACHSURFACE},
    {Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Smaller, Side::Smaller, DD_OK},
    {Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Same, Side::Same, DD_OK},
    {Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Larger, Side::Larger, DD_OK},
    {Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Smaller, Side::Larger, DD_OK},
    {Target::WindowSizedOffscreen, Kind::DepthBuffer, Side::Larger, Side::Smaller, DD_OK},
    {Target::WindowSizedOffscreen, Kind::PlainOffscreen, Side::Smaller, Side::Smaller, DDERR_CANNOTATTACHSURFACE},
    {Target::WindowSizedOffscreen, Kind::PlainOffscreen, Side::Same, Side::Same, DDERR_CANNOTATTACHSURFACE},
};

// The subtraction is unsigned, so target has to be larger than kStep for Smaller to give a usable
// length: 640 becomes 512.
DWORD side_length(DWORD target, Side side) {
  switch (side) {
    case Side::Smaller:
      return target - kStep;
    case Side::Same:
      return target;
    case Side::Larger:
      return target + kStep;
  }
  // Reached only by a value outside the enumerators; it gives the function a result on that path
  // too.
  return target;
}

const char* side_name(Side side) {
  switch (side) {
    case Side::Smaller:
      return "smaller";
    case Side::Same:
      return "same";
    case Side::Larger:
      return "larger";
  }
  return "?";
}

// Runs one row from creation to release. The target is made anew for each row, so no attachment
// carries over to the next. Mismatches are counted by the log and are not returned to the caller.
void probe_case(ProbeContext& probe, IDirectDraw7* directDraw, IDirect3D7* direct3D, const DDPIXELFORMAT& depthFormat,
                const AttachCase& c) {
  ProbeLog& log = probe.log;
  IDirectDrawSurface7* target = nullptr;
  // The primary takes no size and covers the display, while the offscreen target takes the
  // window's client size. Both ask for DDSCAPS_3DDEVICE, because CreateDevice below needs it on
  // its target.
  const HRESULT targetMade = c.target == Target::Primary
                                 ? create_primary(directDraw, DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE, 0, &target)
                                 : create_offscreen(directDraw, probe.client, DDSCAPS_3DDEVICE, &target);
  const char* targetName = c.target == Target::Primary ? "primary | 3DDEVICE" : "offscreen | 3DDEVICE";
  if (!log.expect(format("CreateSurface(%s)", targetName), targetMade, DD_OK)) return;
  HRESULT described = DD_OK;
  const DDSURFACEDESC2 targetDesc = surface_desc(target, described);
  // Measured from the target itself and not from probe.client, since the primary has the display's
  // size. For a 640x480 target, width Smaller and height Larger give 512x608.
  const Size size{side_length(targetDesc.dwWidth, c.width), side_length(targetDesc.dwHeight, c.height)};

  IDirectDrawSurface7* attached = nullptr;
  const HRESULT attachedMade = c.kind == Kind::DepthBuffer ? create_zbuffer(directDraw, size, depthFormat, &attached)
                                                           : create_offscreen(directDraw, size, 0, &attached);
  const char* kindName = c.kind == Kind::DepthBuffer ? "zbuffer" : "plain offscreen";
  // Built once and used in both rows below, so the creation and the attachment of one case can be
  // matched in the output.
  const std::string what =
      format("%s %lux%lu on %s %lux%lu (width %s, height %s)", kindName, size.width, size.height, targetName,
             targetDesc.dwWidth, targetDesc.dwHeight, side_name(c.width), side_name(c.height));
  if (log.expect("  CreateSurface(" + what + ")", attachedMade, DD_OK)) {
    const HRESULT attach = target->AddAttachedSurface(attached);
    log.expect("  AddAttachedSurface(" + what + ")", attach, c.attach);
    // Goes by the real answer and not by c.attach, so a surface that was taken against expectation
    // is still tried with a device and detached again.
    if (SUCCEEDED(attach)) {
      IDirect3DDevice7* device = nullptr;
      // CreateDevice runs while the arguments are evaluated, so device is filled in by the time
      // the test after this statement reads it.
      log.expect("    CreateDevice(" + device_name(probe.chosen->guid) + ", target)",
                 direct3D->CreateDevice(probe.chosen->guid, target, &device), DD_OK);
      if (device != nullptr) {
        // The viewport and the clear cover the whole target, also where the
        // depth buffer is smaller.
        D3DVIEWPORT7 viewport{0, 0, targetDesc.dwWidth, targetDesc.dwHeight, 0.0f, 1.0f};
        // D3DRECT holds signed corners and brace initialization refuses the narrowing from DWORD,
        // hence the casts.
        D3DRECT whole{0, 0, static_cast<LONG>(targetDesc.dwWidth), static_cast<LONG>(targetDesc.dwHeight)};
        log.expect("    SetViewport(target size)", device->SetViewport(&viewport), DD_OK);
        log.expect("    Clear(target size, ZBUFFER)", device->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
        // A count of 0 with no rectangles clears the whole viewport, which was set to the target's
        // size above; the clear before it names the same area as a rectangle.
        log.expect("    Clear(0, null, TARGET | ZBUFFER)",
                   device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
        // The device goes first, so that the depth buffer is not detached from a target a device
        // is still using.
        release(device);
      }
      // Ends the attachment and the reference it held on the surface; the release below gives back
      // the one from creation.
      log.expect("    DeleteAttachedSurface(0, it)", target->DeleteAttachedSurface(0, attached), DD_OK);
    }
    release(attached);
  }
  release(target);
}

}  // namespace

// Answers whether the setup succeeded, not whether every case held: a broken case only raises the
// log's count, while false makes main stop the run. Needs probe.chosen and probe.screenBits, which
// the enumeration section fills in.
bool probe_attachments(ProbeContext& probe) {
  ProbeLog& log = probe.log;
  log.section("AddAttachedSurface by kind and size");
  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
  if (!log.expect("DirectDrawCreateEx",
                  DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), DD_OK))
    return false;
  bool ready = log.expect("SetCooperativeLevel(DDSCL_NORMAL | DDSCL_ALLOWREBOOT)",
                          directDraw->SetCooperativeLevel(probe.window, DDSCL_NORMAL | DDSCL_ALLOWREBOOT), DD_OK);
  // Each step runs only if the ones before it held, so direct3D may still be null at the end,
  // which release accepts.
  ready = ready && log.expect("QueryInterface(IID_IDirect3D7)",
                              directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)), DD_OK);
  HRESULT enumerated = DD_OK;
  DDPIXELFORMAT depthFormat{};
  // An empty format list makes choose_depth_format answer false, and then no case is run.
  ready = ready && choose_depth_format(enumerate_depth_formats(direct3D, probe.chosen->guid, enumerated),
                                       probe.chosen->desc, probe.screenBits, depthFormat);
  if (ready) {
    for (const AttachCase& c : kAttachCases) probe_case(probe, directDraw, direct3D, depthFormat, c);
  }
  // Released in the reverse order of creation, since direct3D was queried from directDraw.
  release(direct3D);
  release(directDraw);
  return ready;
}

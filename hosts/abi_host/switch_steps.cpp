#include "switch_steps.h"

#include "descriptions.h"
#include "frame_pixels.h"
#include "lifecycle_steps.h"
#include "texture_pixels.h"
#include "win32_imports.h"

namespace {

constexpr uint32 kFillPattern = 0xA5A5A5A5;
constexpr int32 kBufferCount = 2;
constexpr int32 kFirstClientWidth = 640;
constexpr int32 kFirstClientHeight = 480;
constexpr int32 kResizedClientWidth = 800;
constexpr int32 kResizedClientHeight = 600;
constexpr uint32 kRoundTrips = 100;
// Wine's time for the switches; the loop stops after the round trip that
// passes it.
constexpr uint32 kSwitchTimeBudgetMs = 60000;
constexpr uint32 kTextureSide = 16;

// Inside every client area the device is given here.
constexpr DrawnTriangle kResizedFrameTriangle{
    "triangle in the resized window", {{500, 300}, {760, 300}, {500, 560}}, {0xFF20A0FF, 0xFF20A0FF, 0xFF20A0FF}};
constexpr DrawnTriangle kLastFrameTriangle{"triangle from the buffer kept through the switches",
                                           {{100, 100}, {300, 100}, {100, 300}},
                                           {0xFFFF8040, 0xFFFF8040, 0xFFFF8040}};

// check_kept_records compares carried and type with this constant after the switches; the other
// fields are not compared.
const LightDesc kKeptLight{1, {0, 0, -1}, {0, 0, 10}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0, 0, 1, 0, 0x5EED};

// "WxH".
Line& describe_size(Line& line, const RECT& rect) {
  return line.number(rect.right - rect.left).text("x").number(rect.bottom - rect.top);
}

// Leaves the reserved word out, since check_current_mode holds that one to its own fill pattern
// instead of to the expected mode.
bool same_format(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel && a.redMask == b.redMask &&
         a.greenMask == b.greenMask && a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

// The first 3D-device mode of the depth, or -1; with `other`, the first of
// another depth.
int32 mode_of_depth(const DisplayModeList& list, uint32 bitsPerPixel, bool other) {
  for (int32 i = 0; i < list.count; ++i) {
    // The != works as an exclusive or, turning the match round when other is set. For entries of
    // 16 and 32 bits and a wanted depth of 32, other = false gives index 1 and other = true gives
    // index 0.
    if ((list.entries[i].bitsPerPixel == bitsPerPixel) != other) return i;
  }
  // An empty list ends here too, so callers have to test for -1 before they index the entries.
  return -1;
}

// GetCurrentDisplayMode answers the display's mode with the masks of the
// 3D-device mode of that depth; it leaves the reserved word alone.
void check_current_mode(Session& session, const char* when, const DisplayMode& expected,
                        const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  DisplayMode got;
  // Filling the struct first keeps a call that writes nothing from passing on leftover stack
  // contents, and gives the reserved word a known value to keep.
  __builtin_memset(&got, kFillPattern & 0xFF, sizeof got);
  const bool read = session.device->GetCurrentDisplayMode(&got);
  Line what = Line().text("GetCurrentDisplayMode ").text(when).text(" answers ").text(yes_no(read)).text(": ");
  describe(what, got).text(", reserved ").hex(got.reserved);
  // The expected mode is added only on a mismatch, which keeps the passing line short.
  if (!same_format(got, expected)) describe(what.text(", expected "), expected);
  // The file and line come from default arguments evaluated at the call site, so a failure points
  // at the step that called and not at this helper.
  session.report.check(read && same_format(got, expected) && got.reserved == kFillPattern, what, file, line);
}

// One frame with one triangle, read back through the back-buffer record,
// then presented. The record describes a back buffer of the client size.
void draw_and_read_back(Session& session, const DrawnTriangle& triangle, VertexBufferRecord* buffer,
                        const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  ScreenVertex vertices[3];
  screen_vertices(triangle, vertices);
  const bool began = device->BeginFrame();
  const bool cleared = device->ClearFrame();
  const bool drawn =
      buffer != nullptr
          ? device->DrawIndexedVertexBuffer(kTriangleList, buffer, kListIndices, 3, -1, -1, 0)
          : draw_triangle_list(device, kScreenVertexFormat, vertices, 3);
  const bool ended = device->EndFrame();
  report.check(began && cleared && drawn && ended,
               Line()
                   .text("BeginFrame ")
                   .text(yes_no(began))
                   .text(", ClearFrame ")
                   .text(yes_no(cleared))
                   .text(buffer != nullptr ? ", DrawIndexedVertexBuffer " : ", DrawIndexedVertices ")
                   .text(yes_no(drawn))
                   .text(", EndFrame ")
                   .text(yes_no(ended)),
               file, line);

  const RECT client = client_area_on_screen(session.window);
  {
    const LockedBackBuffer backBuffer(report, device, file, line);
    if (backBuffer.locked()) {
      const TextureDesc& frame = backBuffer.frame();
      Line size = Line().text("the back buffer is ").unsigned_number(frame.width).text("x");
      size.unsigned_number(frame.height).text(", the client area ");
      report.check(frame.width == static_cast<uint32>(client.right - client.left) &&
                       frame.height == static_cast<uint32>(client.bottom - client.top),
                   describe_size(size, client), file, line);
      check_drawn_frame(report, frame, &triangle, 1, file, line);
    }
  }
  present_frame(report, device, file, line);
}

// Gives neighbouring pixels different values and cuts the sum to the 16 bits a pixel holds. Pixel
// (1, 0) is 0x0841, (0, 1) is 0x1003, and (15, 15) is 0x7BCF + 0xF02D = 0x16BFC, cut to 0x6BFC.
uint32 texture_pattern(uint32 x, uint32 y) { return (x * 0x0841 + y * 0x1003) & 0xFFFF; }

// Writes or compares the pattern; answers the pixels that match it.
uint32 texture_pixels(CGFXDevice* device, TextureRecord* texture, bool write) {
  // A failed lock counts as no matching pixels, which fails in both callers since they ask for all
  // 16 x 16 = 256.
  if (!device->LockTexture(texture)) return 0;
  const TextureDesc locked = device->GetTextureDesc(texture);
  uint32 matching = 0;
  for (uint32 y = 0; y < kTextureSide; ++y) {
    for (uint32 x = 0; x < kTextureSide; ++x) {
      if (write) write_pixel(locked, x, y, texture_pattern(x, y));
      // The comparison adds 0 or 1. When writing, the pixel just stored is read back here, so the
      // count also shows that the write took.
      matching += read_pixel(locked, x, y) == texture_pattern(x, y);
    }
  }
  device->UnlockTexture(texture);
  return matching;
}

const TextureFormat* sixteen_bit_format(const TextureFormatList* list) {
  // The null test sits in the loop condition, so a missing list and a list without a 16-bit format
  // both end in nullptr.
  for (uint32 i = 0; list != nullptr && i < list->count; ++i) {
    if (list->entries[i].bitsPerPixel == 16) return &list->entries[i];
  }
  return nullptr;
}

// What lives through the switches.
struct KeptRecords {
  // The three pointers start as null, which destroy_kept_records takes to mean that there is
  // nothing to destroy.
  TextureRecord* texture = nullptr;
  VertexBufferRecord* buffer = nullptr;
  LightRecord* light = nullptr;
  // The host's own copy of what went into the buffer, kept to compare byte by byte after the
  // switches.
  ScreenVertex vertices[3];
};

// Carries on after a failed creation so that each of the three is reported, and answers true only
// when all exist. The caller has to destroy the set in either case.
bool make_kept_records(Session& session, KeptRecords& kept) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const TextureFormat* format = sixteen_bit_format(device->GetTextureFormats());
  if (format != nullptr) {
    // The masks come from the device's own format list, so the texture is asked for in a layout
    // the device offers.
    const TextureDesc asked{
        kTextureSide, kTextureSide, 16,      format->redMask, format->greenMask, format->blueMask, format->alphaMask,
        kNoColorKey,  -1,           nullptr, nullptr};
    kept.texture = device->CreateTexture(&asked, 0, 1);
  }
  // Without a texture the count stays 0, so the check below fails without a lock being tried.
  const uint32 written = kept.texture != nullptr ? texture_pixels(device, kept.texture, true) : 0;
  report.check(written == kTextureSide * kTextureSide,
               Line().text("a 16-bit texture ").pointer(kept.texture).text(" with a pattern written"));

  // The same triangle has to be passed to draw_and_read_back when this buffer is drawn, or the
  // pixel check would look in the wrong place.
  screen_vertices(kLastFrameTriangle, kept.vertices);
  const VertexBufferDesc desc{0, 0, 3, nullptr, kScreenVertexFormat};
  kept.buffer = device->CreateVertexBufferWithData(&desc, kept.vertices);
  report.check(kept.buffer != nullptr, Line().text("a vertex buffer with a triangle ").pointer(kept.buffer));

  kept.light = device->CreateLight(&kKeptLight, 1);
  report.check(kept.light != nullptr, Line().text("a point light, enabled ").pointer(kept.light));
  return kept.texture != nullptr && kept.buffer != nullptr && kept.light != nullptr;
}

// Needs all three records to exist, so it may run only after make_kept_records has answered true.
void check_kept_records(Session& session, const KeptRecords& kept) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const uint32 keptPixels = texture_pixels(device, kept.texture, false);
  report.check(keptPixels == kTextureSide * kTextureSide,
               Line().text("the texture still holds its pattern: ").unsigned_number(keptPixels).text(" of 256 pixels"));
  VertexBufferDesc locked;
  const bool bufferLocked = device->LockVertexBuffer(kept.buffer, &locked);
  uint32 equal = 0;
  const byte* got = static_cast<const byte*>(locked.vertices);
  const byte* given = reinterpret_cast<const byte*>(kept.vertices);
  for (uint32 i = 0; bufferLocked && i < sizeof kept.vertices; ++i) equal += got[i] == given[i];
  const bool unlocked = device->UnlockVertexBuffer(kept.buffer);
  // The test uses sizeof while the message spells out 72 bytes, so the text has to follow a change
  // to ScreenVertex.
  report.check(
      bufferLocked && unlocked && equal == sizeof kept.vertices,
      Line().text("the vertex buffer locks, holds ").unsigned_number(equal).text(" of its 72 bytes and unlocks"));
  LightDesc light;
  const bool described = device->GetLightDesc(kept.light, &light);
  report.check(described && device->IsLightEnabled(kept.light) && light.carried == kKeptLight.carried &&
                   light.type == kKeptLight.type,
               Line().text("the light is still enabled, its description as given"));
}

// Each record is tested for null, so a half-made set can be passed. The pointers in kept are not
// reset, and the set must not be used afterwards.
void destroy_kept_records(Session& session, const KeptRecords& kept) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  if (kept.texture != nullptr) {
    device->DestroyTexture(kept.texture);
    report.note(Line().text("DestroyTexture returned"));
  }
  if (kept.buffer != nullptr) {
    report.check(device->DestroyVertexBuffer(kept.buffer), Line().text("DestroyVertexBuffer answers true"));
  }
  if (kept.light != nullptr) report.check(device->DestroyLight(kept.light), Line().text("DestroyLight answers true"));
}

// The first switch to full screen, looked at closely: the display, the
// desktop mode the device reads, the full-screen-only vertical sync switch
// and a flipped frame.
void check_full_screen(Session& session, const DisplayMode& mode) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  Line display = Line().text("in full screen the display is ");
  describe(display, current_desktop_mode()).text(", the window's client area ");
  report.check(shows(current_desktop_mode(), mode), describe_size(display, client_area_on_screen(session.window)));
  check_current_mode(session, "in full screen", mode);
  report.check(device->SetVSyncEnabled(1) && device->IsVSyncEnabled(),
               Line().text("SetVSyncEnabled(1) answers true in full screen"));
  const bool began = device->BeginFrame();
  const bool cleared = device->ClearFrame();
  const bool ended = device->EndFrame();
  const bool flipped = device->Present();
  report.check(began && cleared && ended && flipped,
               Line().text("a cleared frame in full screen, flipped: Present answers ").text(yes_no(flipped)));
}

struct SwitchTally {
  uint32 switches = 0;
  uint32 answeredTrue = 0;
  uint32 displayAsAsked = 0;
  uint32 fullScreenMs = 0;
  uint32 windowMs = 0;
  // Counts from 0 and stays -1 while nothing has failed. Even numbers are switches to full screen
  // and odd ones back, so 3 is the return to the window in the second round trip.
  int32 firstFailure = -1;

  void count(bool answered, bool shown, uint32 started, uint32& total) {
    // The caller takes started just before SwitchMode, so the time includes pumping messages and
    // reading the display mode. The unsigned subtraction stays right when the tick count wraps
    // round to 0.
    total += GetTickCount() - started;
    // Has to come before the increment, which makes the recorded number zero-based, and keeps the
    // first failure only.
    if ((!answered || !shown) && firstFailure < 0) firstFailure = static_cast<int32>(switches);
    ++switches;
    answeredTrue += answered;
    displayAsAsked += shown;
  }
};

}  // namespace

bool current_mode_then_start(Session& session) {
  Report& report = session.report;
  session.device = session.exports.crearDevice(0);
  if (!report.check(session.device != nullptr, Line().text("CrearDevice(0) = ").pointer(session.device))) return false;
  CGFXDevice* device = session.device;

  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  const int32 index = mode_of_depth(*modes, session.desktop.bitsPerPixel, false);
  if (!report.check(index >= 0, Line().text("a 3D-device mode at the desktop's depth"))) return false;
  // The entry supplies depth and masks, the desktop supplies the size. With an entry of 640x480x32
  // on a desktop of 1024x768x32, the expected answer is 1024x768x32 with the entry's masks.
  DisplayMode desktop = modes->entries[index];
  desktop.width = session.desktop.width;
  desktop.height = session.desktop.height;
  check_current_mode(session, "before start-up, through a DirectDraw object of its own", desktop);

  // Configure and SetWindow come before the start, which takes only the mode index and so relies
  // on the buffer count and window given here.
  report.check(device->Configure(true, kBufferCount, false, session.window),
               Line().text("Configure(3D, 2 buffers, window) answers true"));
  device->SetWindow(session.window);
  const bool started = device->StartDeviceWithMode(index);
  pump_messages();
  if (!report.check(started, Line().text("StartDeviceWithMode(").number(index).text(") in the window answers true"))) {
    return false;
  }
  check_current_mode(session, "after start-up, through the device's DirectDraw", desktop);
  return true;
}

bool window_resized_and_rebuilt(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const bool resized = resize_client_area(session.window, kResizedClientWidth, kResizedClientHeight);
  const RECT client = client_area_on_screen(session.window);
  Line what = Line().text("SetWindowPos to a client area of 800x600: ").text(yes_no(resized)).text(", now ");
  report.check(resized && client.right - client.left == kResizedClientWidth &&
                   client.bottom - client.top == kResizedClientHeight,
               describe_size(what, client));

  device->RecreateWindowSurfaces(session.window);
  pump_messages();
  report.check(device->IsStarted(), Line().text("IsStarted is still true after RecreateWindowSurfaces"));
  report.check(!device->CheckSurfacesLost(), Line().text("CheckSurfacesLost is false: the rebuild keeps the flag"));
  ViewportDesc viewport;
  __builtin_memset(&viewport, kFillPattern & 0xFF, sizeof viewport);
  device->GetViewport(&viewport);
  report.check(viewport.x == 0 && viewport.y == 0 && viewport.width == static_cast<uint32>(kResizedClientWidth) &&
                   viewport.height == static_cast<uint32>(kResizedClientHeight),
               Line()
                   .text("the viewport has the new client size: ")
                   .unsigned_number(viewport.width)
                   .text("x")
                   .unsigned_number(viewport.height));
  draw_and_read_back(session, kResizedFrameTriangle, nullptr);
  return true;
}

bool switches_to_full_screen_and_back(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  const int32 windowIndex = mode_of_depth(*modes, session.desktop.bitsPerPixel, false);
  int32 fullIndex = mode_of_depth(*modes, session.desktop.bitsPerPixel, true);
  if (fullIndex < 0) fullIndex = windowIndex;
  if (!report.check(windowIndex >= 0, Line().text("a 3D-device mode at the desktop's depth"))) return false;
  const DisplayMode windowMode = modes->entries[windowIndex];
  const DisplayMode fullMode = modes->entries[fullIndex];
  Line chosen = Line().text("full screen at ");
  describe(chosen, fullMode).text(", back to the window with ");
  report.note(describe(chosen, windowMode));

  KeptRecords kept;
  if (!make_kept_records(session, kept)) {
    destroy_kept_records(session, kept);
    return false;
  }

  SwitchTally tally;
  const uint32 began = GetTickCount();
  uint32 roundTrips = 0;
  while (roundTrips < kRoundTrips && GetTickCount() - began < kSwitchTimeBudgetMs && tally.firstFailure < 0) {
    uint32 started = GetTickCount();
    const bool toFullScreen = device->SwitchMode(session.window, true, &fullMode);
    pump_messages();
    tally.count(toFullScreen, shows(current_desktop_mode(), fullMode), started, tally.fullScreenMs);
    if (roundTrips == 0 && toFullScreen) check_full_screen(session, fullMode);

    started = GetTickCount();
    const bool toWindow = device->SwitchMode(session.window, false, &windowMode);
    pump_messages();
    tally.count(toWindow, shows(current_desktop_mode(), windowMode), started, tally.windowMs);
    ++roundTrips;
  }
  const uint32 elapsed = GetTickCount() - began;

  report.check(roundTrips == kRoundTrips, Line()
                                              .text("round trips window -> full screen -> window: ")
                                              .unsigned_number(roundTrips)
                                              .text(" of 100 in ")
                                              .unsigned_number(elapsed)
                                              .text(" ms (to full screen ")
                                              .unsigned_number(tally.fullScreenMs)
                                              .text(" ms, to the window ")
                                              .unsigned_number(tally.windowMs)
                                              .text(" ms)"));
  Line answers = Line().text("SwitchMode answered true ").unsigned_number(tally.answeredTrue).text(" of ");
  answers.unsigned_number(tally.switches).text(" times, the display as asked after ");
  answers.unsigned_number(tally.displayAsAsked).text(" of them");
  if (tally.firstFailure >= 0) answers.text("; first miss at switch ").number(tally.firstFailure);
  report.check(tally.answeredTrue == tally.switches && tally.displayAsAsked == tally.switches, answers);

  Line back = Line().text("after the last switch the display is ");
  describe(back, current_desktop_mode()).text(", the window's client area ");
  report.check(shows(current_desktop_mode(), windowMode), describe_size(back, client_area_on_screen(session.window)));
  report.check(device->IsStarted(), Line().text("IsStarted is true"));
  report.check(!device->CheckSurfacesLost(), Line().text("CheckSurfacesLost is false: SwitchMode clears it"));
  DisplayMode desktop = windowMode;
  desktop.width = session.desktop.width;
  desktop.height = session.desktop.height;
  check_current_mode(session, "after the switches", desktop);
  check_kept_records(session, kept);
  draw_and_read_back(session, kLastFrameTriangle, kept.buffer);
  destroy_kept_records(session, kept);
  return true;
}

bool shut_down_after_switches(Session& session) {
  Report& report = session.report;
  session.device->Shutdown();
  pump_messages();
  check_shut_down(session, "after the mode switches");
  session.exports.destruirDevice(&session.device);
  report.check(session.device == nullptr, Line().text("DestruirDevice leaves the pointer null"));
  const bool resized = resize_client_area(session.window, kFirstClientWidth, kFirstClientHeight);
  const RECT client = client_area_on_screen(session.window);
  Line what = Line().text("the window back to a client area of 640x480: ").text(yes_no(resized)).text(", now ");
  report.check(
      resized && client.right - client.left == kFirstClientWidth && client.bottom - client.top == kFirstClientHeight,
      describe_size(what, client));
  return true;
}

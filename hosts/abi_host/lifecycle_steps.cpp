#include "lifecycle_steps.h"

#include "descriptions.h"
#include "win32_imports.h"
#include "x87_control.h"

namespace {

// The client size asked of the window; create_window checks that the window really got it, and the
// single-buffer start uses it as the mode's size.
constexpr int32 kClientWidth = 640;
constexpr int32 kClientHeight = 480;
constexpr int32 kBufferCount = 2;

// What a Windows process starts with: 53-bit precision, round to nearest,
// every exception masked. BeginFrame turns it into single precision.
constexpr uint16 kProcessControlWord = 0x027F;
// The process word with precision bits 8 and 9 cleared: 0x027F without 0x0200 is 0x007F. Rounding
// and the exception masks stay as they were.
constexpr uint16 kFrameControlWord = 0x007F;

bool same_mode(const DesktopMode& a, const DesktopMode& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

// The first entry of the list that fits, or -1.
template <typename Fits>
int32 find_mode(const DisplayModeList& list, Fits fits) {
  for (int32 i = 0; i < list.count; ++i) {
    if (fits(list.entries[i])) return i;
  }
  return -1;
}

// 640x480 when offered; else a mode other than the desktop's, so that the
// mode change and its restore can be seen; else the desktop's own.
int32 choose_full_screen_mode(const DisplayModeList& list, const DesktopMode& desktop) {
  // Only the size is compared here, so the first 640x480 entry wins whatever its depth. If the
  // desktop is 1024x768x32 and the list holds 1024x768x32 and then 800x600x16, this search finds
  // nothing and the next one answers 1. An empty list falls through all three and gives -1.
  int32 index = find_mode(list, [](const DisplayMode& mode) { return mode.width == 640 && mode.height == 480; });
  if (index < 0) index = find_mode(list, [&](const DisplayMode& mode) { return !shows(desktop, mode); });
  if (index < 0) index = find_mode(list, [&](const DisplayMode& mode) { return shows(desktop, mode); });
  return index;
}

bool same_rect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// BeginFrame leaves the frame's control word; the line shows what it
// started from and what it found.
void check_frame_control_word(Report& report, const char* when, uint16 before, uint16 after,
                              const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  // The verdict rests on the word found afterwards; the earlier word is only printed. The default
  // file and line are evaluated where the function is called, so a failure is reported at the
  // caller's line and not here.
  report.check(after == kFrameControlWord,
               Line()
                   .text("x87 control word ")
                   .text(when)
                   .text(": ")
                   .hex(before)
                   .text(" -> ")
                   .hex(after)
                   .text(", expected ")
                   .hex(kFrameControlWord),
               file, line);
}

// A start in a window leaves the window where it was and the display in the
// desktop's mode: exclusive full screen would stretch the window over it.
void check_stayed_in_window(Session& session, const RECT& clientBefore, const char* file = __builtin_FILE(),
                            uint32 line = __builtin_LINE()) {
  // The caller must have measured the window before the start, and session.desktop must hold the
  // mode from before any device ran. Both the rectangle and the mode have to match, since a
  // full-screen start could change either.
  const RECT clientAfter = client_area_on_screen(session.window);
  const DesktopMode display = current_desktop_mode();
  Line stayed = Line().text("the start stayed in the window: client area ");
  describe(stayed, clientAfter).text(", display ");
  describe(stayed, display);
  session.report.check(same_rect(clientBefore, clientAfter) && same_mode(display, session.desktop), stayed, file, line);
}

// One frame as the engine draws it, then its presentation. With one colour
// buffer the frame is drawn straight into the primary surface: there is
// nothing to present, and both present operations answer false.
void draw_and_present(Session& session, int32 bufferCount) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  // Loading a word that differs from the frame's makes the change visible: had the frame word been
  // in place already, a BeginFrame that did nothing would pass the check.
  load_x87_control_word(kProcessControlWord);
  report.check(device->BeginFrame(), Line().text("BeginFrame answers true"));
  check_frame_control_word(report, "after BeginFrame", kProcessControlWord, read_x87_control_word());
  report.check(device->ClearFrame(), Line().text("ClearFrame answers true"));
  report.check(device->EndFrame(), Line().text("EndFrame answers true"));
  // The buffer count must be the one the device was configured with, because it decides which
  // answer from Present counts as right.
  if (bufferCount > 1) {
    report.check(device->Present(), Line().text("Present flips and answers true"));
  } else {
    report.check(!device->Present(), Line().text("Present answers false: the frame is already on the screen"));
    // The left upper quarter of the client area, 320x240. The rectangle is a valid one, so a false
    // answer is not owed to an empty or reversed area.
    const RECT part{0, 0, kClientWidth / 2, kClientHeight / 2};
    report.check(!device->PresentRect(&part), Line().text("PresentRect answers false for the same reason"));
  }
  pump_messages();
  // Asked after the pump, so that messages raised by the presentation have been handled before the
  // surfaces are judged.
  report.check(!device->CheckSurfacesLost(),
               Line().text("CheckSurfacesLost is false after the frame: nothing was lost"));
}

}  // namespace

bool create_window(Session& session) {
  Report& report = session.report;
  // Read before this step makes the window and before later steps start a device: it is the
  // baseline for every check that the display was left alone or given back.
  session.desktop = current_desktop_mode();
  Line desktop = Line().text("desktop ");
  report.note(describe(desktop, session.desktop));

  session.window = create_host_window(kClientWidth, kClientHeight);
  Line created = Line().text("window created: ").pointer(session.window);
  // The error code is added only on failure, as GetLastError means nothing after a successful
  // creation.
  if (session.window == nullptr) created.text(", error ").unsigned_number(GetLastError());
  if (!report.check(session.window != nullptr, created)) return false;

  const RECT client = client_area_on_screen(session.window);
  Line area = Line().text("client area ");
  describe(area, client)
      .text(" on the screen, ")
      .number(client.right - client.left)
      .text("x")
      .number(client.bottom - client.top);
  // A wrong client size is recorded but does not stop the step, unlike a missing window, without
  // which nothing later could run.
  report.check(client.right - client.left == kClientWidth && client.bottom - client.top == kClientHeight, area);
  return true;
}

bool start_in_window(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  report.check(device->Configure(true, kBufferCount, false, session.window),
               Line().text("Configure(3D, 2 buffers, window) answers true"));
  device->SetWindow(session.window);

  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  const uint32 desktopDepth = session.desktop.bitsPerPixel;
  // Only the depth has to match, as the window keeps its own size. At 32 bits, a list of
  // 640x480x16 and then 640x480x32 gives index 1.
  const int32 index = find_mode(*modes, [&](const DisplayMode& mode) { return mode.bitsPerPixel == desktopDepth; });
  Line chosen = Line().text("a 3D-device mode at the desktop depth ").unsigned_number(session.desktop.bitsPerPixel);
  // The entry is described only when one was found; -1 must not be used as an index.
  if (index >= 0) describe(chosen.text(": [").number(index).text("] "), modes->entries[index]);
  if (!report.check(index >= 0, chosen)) return false;

  // Measured right before the start, so that a later difference can be put down to the start
  // itself.
  const RECT clientBefore = client_area_on_screen(session.window);
  const bool started = device->StartDeviceWithMode(index);
  pump_messages();
  if (!report.check(started, Line().text("StartDeviceWithMode(").number(index).text(") in a window answers true"))) {
    return false;
  }
  report.check(device->IsStarted(), Line().text("IsStarted is true"));
  check_stayed_in_window(session, clientBefore);
  report.check(!device->CheckSurfacesLost(), Line().text("CheckSurfacesLost is false after a fresh start"));

  const uint32 total = device->GetTextureMemory(true);
  const uint32 available = device->GetTextureMemory(false);
  // The total must be above zero, but no free memory at all is accepted. Free may equal the total
  // and must not exceed it.
  report.check(total > 0 && available <= total, Line()
                                                    .text("GetTextureMemory from DirectDraw: total ")
                                                    .unsigned_number(total)
                                                    .text(", free ")
                                                    .unsigned_number(available));
  return true;
}

// Each case is a scene of its own. The frame step after it starts from the
// word every Windows process starts with.
bool x87_rule(Session& session) {
  // The word to load, the word BeginFrame must leave, and the text for the report. 0x0F7F has the
  // precision and rounding bits all set, and both fields must be cleared. 0x0070 leaves the four
  // lowest exception masks clear, and they must be set. 0x107F differs from the frame's word only
  // in bit 12, which must survive.
  struct Case {
    uint16 loaded;
    uint16 expected;
    const char* what;
  };
  static const Case kCases[] = {
      {0x0F7F, kFrameControlWord, "extended precision, round toward zero"},
      {0x0070, kFrameControlWord, "four exceptions unmasked"},
      {0x107F, 0x107F, "already as wanted, infinity bit set: left bit for bit"},
  };
  Report& report = session.report;
  CGFXDevice* device = session.device;
  for (const Case& c : kCases) {
    load_x87_control_word(c.loaded);
    // Read back to prove that the processor really held the loaded word; otherwise a case could
    // pass without having tested its starting point.
    const uint16 held = read_x87_control_word();
    const bool began = device->BeginFrame();
    // Taken straight after BeginFrame and kept, so that no reporting code runs between the call
    // and the reading.
    const uint16 after = read_x87_control_word();
    report.check(began && held == c.loaded && after == c.expected,
                 Line()
                     .text("BeginFrame, ")
                     .text(c.what)
                     .text(": ")
                     .hex(held)
                     .text(" -> ")
                     .hex(after)
                     .text(", expected ")
                     .hex(c.expected)
                     .text(began ? "" : "; BeginFrame answered false"));
    // Closes the scene before the next case opens one. Its answer is not checked here, as the
    // frame steps check it.
    device->EndFrame();
  }
  return true;
}

bool frame_in_window(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  // Sets the starting point afresh, so the result does not depend on the word an earlier step left
  // behind; the last case of x87_rule expects 0x107F to remain.
  load_x87_control_word(kProcessControlWord);
  const bool began = device->BeginFrame();
  const uint16 inFrame = read_x87_control_word();
  report.check(began, Line().text("BeginFrame answers true"));
  check_frame_control_word(report, "after BeginFrame", kProcessControlWord, inFrame);
  report.check(device->ClearFrame(), Line().text("ClearFrame answers true"));
  report.check(device->EndFrame(), Line().text("EndFrame answers true"));
  // EndFrame is not to bring back the process word: the frame's 0x007F must still be in force, so
  // the word read inside the frame is now the one to start from.
  check_frame_control_word(report, "still after EndFrame", inFrame, read_x87_control_word());
  report.check(device->Present(), Line().text("Present in a window answers true"));
  pump_messages();
  return true;
}

// Needs a device that has been shut down but not yet destroyed, because every question goes
// through the object. Callers pump the messages first, so the display is read after the window has
// handled the change.
void check_shut_down(Session& session, const char* mode) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  report.check(!device->IsStarted(), Line().text("IsStarted is false after Shutdown (").text(mode).text(")"));
  // The order of the two calls matters: the first must report the loss and the second must find it
  // already reported. Separate locals keep both answers for the check and its text.
  const bool lostOnce = device->CheckSurfacesLost();
  const bool lostAgain = device->CheckSurfacesLost();
  report.check(lostOnce && !lostAgain, Line()
                                           .text("CheckSurfacesLost after Shutdown answers true once: ")
                                           .number(lostOnce)
                                           .text(", then ")
                                           .number(lostAgain));
  const uint32 available = device->GetTextureMemory(false);
  // An exact match is asked for, not merely a plausible figure; the session must already hold the
  // load-time value when this runs.
  report.check(available == session.loadTimeTextureMemory, Line()
                                                               .text("GetTextureMemory(false) after Shutdown = ")
                                                               .unsigned_number(available)
                                                               .text(", the load-time figure again"));
  const DesktopMode display = current_desktop_mode();
  Line restored = Line().text("the display after Shutdown is ");
  describe(restored, display).text(", the desktop's");
  report.check(same_mode(display, session.desktop), restored);
}

// Shuts the device down but does not destroy it, so session.device still points to it when the
// step ends. Failed checks go to the report and do not alter the true answer.
bool shut_down_window_device(Session& session) {
  session.device->Shutdown();
  pump_messages();
  check_shut_down(session, "window");
  return true;
}

// Under a virtual X server the platform may refuse exclusive mode or the
// mode change. Then the start must fail cleanly: a false result, and a
// Shutdown that releases what was made and gives the desktop back.
namespace {

// A full-screen start with the given number of colour buffers: with two the
// frame is flipped; with one the 3D device renders into the primary surface
// and there is nothing to present.
bool full_screen_with(Session& session, int32 bufferCount) {
  Report& report = session.report;
  // Overwrites the session's pointer, so no device may still be held there when this step begins.
  session.device = session.exports.crearDevice(0);
  if (!report.check(session.device != nullptr, Line().text("CrearDevice(0) = ").pointer(session.device))) return false;
  CGFXDevice* device = session.device;
  report.check(device->Configure(true, bufferCount, true, session.window),
               Line().text("Configure(3D, ").number(bufferCount).text(" buffer(s), full screen) answers true"));

  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  const int32 index = choose_full_screen_mode(*modes, session.desktop);
  Line chosen = Line().text("a full-screen mode: 640x480, else one unlike the desktop's, else the desktop's");
  if (index >= 0) describe(chosen.text(": [").number(index).text("] "), modes->entries[index]);
  if (!report.check(index >= 0, chosen)) return false;
  // A reference into the device's list, not a copy: the entry has to stay valid past the start, as
  // the display is compared with it afterwards.
  const DisplayMode& mode = modes->entries[index];

  const bool started = device->StartDevice(&mode);
  pump_messages();
  // Read before the branch, so the report shows the display and the window's area whether the
  // start succeeded or was refused.
  const DesktopMode display = current_desktop_mode();
  Line outcome =
      Line().text("StartDevice in full screen answered ").text(started ? "true" : "false").text("; the display is ");
  describe(outcome, display).text(", the window's client area ");
  report.note(describe(outcome, client_area_on_screen(session.window)));

  // A refusal is noted and is not a failure by itself; what is checked then is that the device
  // does not claim to be started. Only a successful start must show the requested mode and draw a
  // frame.
  if (started) {
    report.check(device->IsStarted(), Line().text("IsStarted is true"));
    report.check(shows(display, mode), Line().text("the display shows the requested mode"));
    report.check(!device->CheckSurfacesLost(), Line().text("CheckSurfacesLost is false after a fresh start"));
    draw_and_present(session, bufferCount);
  } else {
    report.note(Line().text("full screen refused: checking that the refusal is clean"));
    report.check(!device->IsStarted(), Line().text("IsStarted is false after the refused start"));
  }

  // Runs after a refused start too, and the same checks follow: the desktop's mode and the
  // load-time memory figure must be back either way.
  device->Shutdown();
  pump_messages();
  check_shut_down(session, "full screen");
  // Takes the address of the session's pointer so that it can be set to null, which the next check
  // confirms. It comes after check_shut_down, which still needs the object.
  session.exports.destruirDevice(&session.device);
  report.check(session.device == nullptr, Line().text("DestruirDevice leaves the pointer null"));
  return true;
}

}  // namespace

// The primary surface is the whole screen and becomes the render target; the
// depth buffer has the window's client size. DirectDraw takes a depth buffer
// of another size than its target, so the start succeeds, and it must stay
// in the window.
bool window_single_buffer(Session& session) {
  Report& report = session.report;
  session.device = session.exports.crearDevice(0);
  if (!report.check(session.device != nullptr, Line().text("CrearDevice(0) = ").pointer(session.device))) return false;
  CGFXDevice* device = session.device;
  report.check(device->Configure(true, 1, false, session.window),
               Line().text("Configure(3D, 1 buffer, window) answers true"));
  device->SetWindow(session.window);

  // The engine asks for the window's size at the desktop depth; the masks
  // come from the 3D device's mode at that depth.
  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  const uint32 desktopDepth = session.desktop.bitsPerPixel;
  const int32 index = find_mode(*modes, [&](const DisplayMode& mode) { return mode.bitsPerPixel == desktopDepth; });
  if (!report.check(index >= 0, Line().text("a 3D-device mode at the desktop depth ").unsigned_number(desktopDepth))) {
    return false;
  }
  // A copy, since its size is changed while the list's entry must stay as it is. If the match is
  // 800x600x32, the start asks for 640x480x32 and keeps the other fields of that entry.
  DisplayMode mode = modes->entries[index];
  mode.width = kClientWidth;
  mode.height = kClientHeight;

  const RECT clientBefore = client_area_on_screen(session.window);
  const bool started = device->StartDevice(&mode);
  pump_messages();
  Line start = Line().text("StartDevice(");
  describe(start, mode).text(") in a window with one buffer answers true");
  // Only the checks that need a running device are skipped when the start fails; shutdown and
  // destruction below happen in both cases.
  if (report.check(started, start)) {
    report.check(device->IsStarted(), Line().text("IsStarted is true"));
    check_stayed_in_window(session, clientBefore);
    report.check(!device->CheckSurfacesLost(), Line().text("CheckSurfacesLost is false after a fresh start"));
    draw_and_present(session, 1);
    // Checked a second time, because drawing, the two present calls and the message pump have run
    // since the first check and must not have moved the window or changed the mode.
    check_stayed_in_window(session, clientBefore);
  }

  device->Shutdown();
  pump_messages();
  check_shut_down(session, "window, one buffer");
  session.exports.destruirDevice(&session.device);
  report.check(session.device == nullptr, Line().text("DestruirDevice leaves the pointer null"));
  return true;
}

// Two colour buffers, so the frame check expects Present to answer true; the single-buffer step
// below expects false from both present operations.
bool full_screen(Session& session) { return full_screen_with(session, kBufferCount); }

bool full_screen_single_buffer(Session& session) { return full_screen_with(session, 1); }

// Belongs after every step that uses the window. The handle is cleared even when the destruction
// fails, and that failure shows in the report only, as the step still answers true.
bool destroy_window(Session& session) {
  session.report.check(destroy_host_window(session.window), Line().text("DestroyWindow"));
  session.window = nullptr;
  return true;
}

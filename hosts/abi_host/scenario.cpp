#include "scenario.h"

#include "descriptions.h"
#include "destructor_spy.h"
#include "geometry_steps.h"
#include "lifecycle_steps.h"
#include "raw_call.h"
#include "rebuild_state_steps.h"
#include "state_steps.h"
#include "switch_steps.h"
#include "texture_steps.h"
#include "win32_imports.h"

namespace {

constexpr uint32 kMaxDeviceModeWidth = 1280;
// Given as maxWidth to leave out the width check, as for the adapter's own list.
constexpr uint32 kAnyWidth = 0xFFFFFFFF;
// Not zero, so a result word that the callee never wrote cannot pass all_zero.
constexpr uint32 kFillPattern = 0xA5A5A5A5;

// The channel masks of a real pixel format are disjoint and fit in its bits.
bool masks_plausible(const DisplayMode& mode) {
  const uint32 masks[] = {mode.redMask, mode.greenMask, mode.blueMask, mode.alphaMask};
  // The bits claimed so far. Masks F800, 07E0, 001F and 0 fill it to FFFF without an overlap; a
  // zero mask never collides.
  uint32 taken = 0;
  for (uint32 mask : masks) {
    if ((taken & mask) != 0) return false;
    taken |= mask;
  }
  // Shifting a 32-bit value by 32 or more is undefined, so such depths skip the test. At 16 bits
  // FFFF >> 16 is 0 and passes; at 15 bits the same masks leave 1 and fail.
  return mode.bitsPerPixel >= 32 || (taken >> mode.bitsPerPixel) == 0;
}

// The masks are not compared: entries of equal size and depth count as one mode even when their
// channels are laid out differently.
bool same_mode(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

bool list_contains(const DisplayModeList& list, const DisplayMode& mode) {
  for (int32 i = 0; i < list.count; ++i) {
    if (same_mode(list.entries[i], mode)) return true;
  }
  return false;
}

// Checks shared by both mode lists; answers whether the list has entries.
bool check_mode_list(Report& report, const char* name, const DisplayModeList* list, uint32 maxWidth) {
  if (!report.check(list != nullptr, Line().text(name).text(" returns a list ").pointer(list))) return false;
  if (!report.check(list->count > 0 && list->entries != nullptr,
                    Line().text(name).text(" lists ").number(list->count).text(" modes"))) {
    return false;
  }
  // Each pointer keeps the first offending mode, which its check below then names; null means that
  // the check passes.
  const DisplayMode* shallow = nullptr;
  const DisplayMode* wide = nullptr;
  const DisplayMode* implausible = nullptr;
  for (int32 i = 0; i < list->count; ++i) {
    const DisplayMode& mode = list->entries[i];
    Line line;
    report.note(describe(line.text(name).text(" [").number(i).text("] "), mode));
    if (mode.bitsPerPixel <= 8 && shallow == nullptr) shallow = &mode;
    if (mode.width > maxWidth && wide == nullptr) wide = &mode;
    if ((mode.width == 0 || mode.height == 0 || !masks_plausible(mode)) && implausible == nullptr) implausible = &mode;
  }
  Line deep = Line().text(name).text(": every mode deeper than 8 bits");
  if (shallow != nullptr) describe(deep.text(", not "), *shallow);
  report.check(shallow == nullptr, deep);
  if (maxWidth != kAnyWidth) {
    Line narrow = Line().text(name).text(": every mode at most ").unsigned_number(maxWidth).text(" wide");
    if (wide != nullptr) describe(narrow.text(", not "), *wide);
    report.check(wide == nullptr, narrow);
  }
  Line plausible = Line().text(name).text(": sizes and channel masks plausible");
  if (implausible != nullptr) describe(plausible.text(", not "), *implausible);
  report.check(implausible == nullptr, plausible);
  // True even when a check on the modes failed: it promises only that the entries can be read.
  return true;
}

// An export of the engine's C calling convention leaves its arguments on
// the stack for the caller to remove.
RawCall call_export(Report& report, const char* name, const void* function, const uint32* arguments, uint32 count) {
  // The null goes into ECX, which carries no argument in cdecl. raw_call restores the stack
  // pointer from its own frame, so even a callee that pops its arguments returns here intact; with
  // one argument it would show 4 bytes.
  RawCall call{function, nullptr, arguments, count, 0, 0};
  raw_call(&call);
  report.check(call.bytesPopped == 0,
               Line().text(name).text(" is cdecl: callee removed ").unsigned_number(call.bytesPopped).text(" bytes"));
  return call;
}

template <typename Function>
bool resolve(Session& session, const char* name, Function& out) {
  // The function type comes from the field passed as out, and the cast verifies nothing: the
  // declaration there has to match the export.
  out = reinterpret_cast<Function>(GetProcAddress(static_cast<HMODULE>(session.module), name));
  return session.report.check(out != nullptr, Line().text("export ").text(name).text(" found"));
}

bool load_library(Session& session) {
  session.module = LoadLibraryA(session.libraryFile);
  Line loaded = Line().text("LoadLibraryA ").text(session.libraryFile);
  if (session.module == nullptr) loaded.text(" failed, error ").unsigned_number(GetLastError());
  if (!session.report.check(session.module != nullptr, loaded)) return false;
  LibraryExports& e = session.exports;
  // Counts the finds instead of stopping at the first miss, so the report names every export that
  // is absent.
  int found = 0;
  found += resolve(session, "CrearDevice", e.crearDevice);
  found += resolve(session, "DestruirDevice", e.destruirDevice);
  found += resolve(session, "NumeroDispositivos", e.numeroDispositivos);
  found += resolve(session, "DescripcionDispositivo", e.descripcionDispositivo);
  return found == 4;
}

// Runs before any call through the engine's own declarations: a callee that
// removed its arguments itself would unbalance the host's stack there.
bool exports_use_cdecl(Session& session) {
  const LibraryExports& e = session.exports;
  Report& report = session.report;
  int cdeclExports = 0;

  const RawCall count =
      call_export(report, "NumeroDispositivos", reinterpret_cast<const void*>(e.numeroDispositivos), nullptr, 0);
  cdeclExports += count.bytesPopped == 0;
  // Kept for adapters, which expects the same answer from an ordinary call, and for
  // index_out_of_range.
  session.adapterCount = static_cast<int32>(count.eax);

  const uint32 first[] = {0};
  cdeclExports +=
      call_export(report, "DescripcionDispositivo", reinterpret_cast<const void*>(e.descripcionDispositivo), first, 1)
          .bytesPopped == 0;

  // DestruirDevice takes the address of the caller's device pointer, so the null device is a
  // variable whose address is passed, not a null argument.
  CGFXDevice* none = nullptr;
  const uint32 pointerToNull[] = {address_of(&none)};
  cdeclExports +=
      call_export(report, "DestruirDevice", reinterpret_cast<const void*>(e.destruirDevice), pointerToNull, 1)
          .bytesPopped == 0;
  report.check(none == nullptr, Line().text("DestruirDevice of a null device leaves it null"));

  // Indexes start at 0, so the count itself is the first one past the end: with 2 adapters this
  // asks for index 2 and expects null in EAX.
  const uint32 pastTheEnd[] = {count.eax};
  const RawCall created =
      call_export(report, "CrearDevice", reinterpret_cast<const void*>(e.crearDevice), pastTheEnd, 1);
  cdeclExports += created.bytesPopped == 0;
  report.check(created.eax == 0, Line().text("CrearDevice(").unsigned_number(count.eax).text(") = ").hex(created.eax));
  // Only the calling conventions decide whether the run goes on; a wrong answer from an export is
  // reported but does not stop it.
  return cdeclExports == 4;
}

bool adapters(Session& session) {
  const int32 count = session.exports.numeroDispositivos();
  session.report.check(count == session.adapterCount, Line().text("NumeroDispositivos answers the same again"));
  // Without an adapter the run ends here, because create_device asks for adapter 0.
  if (!session.report.check(count > 0, Line().text("NumeroDispositivos = ").number(count))) return false;
  for (int32 i = 0; i < count; ++i) {
    const char* description = session.exports.descripcionDispositivo(i);
    session.report.check(description != nullptr && description[0] != '\0',
                         Line().text("DescripcionDispositivo(").number(i).text(") = \"").text(description).text("\""));
  }
  return true;
}

bool create_device(Session& session) {
  session.device = session.exports.crearDevice(0);
  return session.report.check(session.device != nullptr, Line().text("CrearDevice(0) = ").pointer(session.device));
}

bool display_modes(Session& session) {
  Report& report = session.report;
  DisplayModeList* adapterModes = session.device->GetDisplayModes();
  const bool adapterListed = check_mode_list(report, "GetDisplayModes", adapterModes, kAnyWidth);
  // Compares addresses, not contents: both calls have to answer the same list object.
  report.check(session.device->GetDisplayModes() == adapterModes,
               Line().text("GetDisplayModes answers the same list again"));

  DisplayModeList* deviceModes = session.device->GetDeviceDisplayModes();
  const bool deviceListed = check_mode_list(report, "GetDeviceDisplayModes", deviceModes, kMaxDeviceModeWidth);
  // The comparison reads both lists, so it runs only when each is known to have entries. The loop
  // ends at the first stray mode.
  if (adapterListed && deviceListed) {
    const DisplayMode* stray = nullptr;
    for (int32 i = 0; i < deviceModes->count && stray == nullptr; ++i) {
      if (!list_contains(*adapterModes, deviceModes->entries[i])) stray = &deviceModes->entries[i];
    }
    Line contained = Line().text("every 3D-device mode is an adapter mode");
    if (stray != nullptr) describe(contained.text(", not "), *stray);
    report.check(stray == nullptr, contained);
  }
  return true;
}

bool idle_state(Session& session) {
  session.report.check(!session.device->IsStarted(), Line().text("IsStarted is false before start-up"));
  return true;
}

bool texture_memory(Session& session) {
  Report& report = session.report;
  const uint32 total = session.device->GetTextureMemory(true);
  const uint32 available = session.device->GetTextureMemory(false);
  // Saved while the device has not been started, as the figure that a shutdown has to bring back.
  session.loadTimeTextureMemory = total;
  report.check(total > 0, Line().text("GetTextureMemory(true) = ").unsigned_number(total));
  report.check(available == total, Line()
                                       .text("GetTextureMemory(false) = ")
                                       .unsigned_number(available)
                                       .text(", the adapter figure before start-up"));

  // The 1 is the argument true as a stack word. The object travels in ECX, so a thiscall callee
  // removes just these 4 bytes, and EAX has to repeat the total read above.
  const uint32 wantTotal[] = {1};
  RawCall call{virtual_slot(session.device, 6), session.device, wantTotal, 1, 0, 0};
  raw_call(&call);
  report.check(call.bytesPopped == 4 && call.eax == total, Line()
                                                               .text("GetTextureMemory is thiscall: callee removed ")
                                                               .unsigned_number(call.bytesPopped)
                                                               .text(" bytes, EAX ")
                                                               .unsigned_number(call.eax));
  return true;
}

bool all_zero(const SurfaceInfo& info) {
  for (uint32 word : info.words) {
    if (word != 0) return false;
  }
  return true;
}

Line& describe(Line& line, const SurfaceInfo& info) {
  for (uint32 word : info.words) line.text(" ").hex(word);
  return line;
}

bool surface_info(Session& session) {
  // Ties a slot to the member pointer of the same method. The slot numbers depend on the order of
  // the virtual methods in CGFXDevice; if that changes, the raw call reaches another function than
  // get does.
  struct Query {
    const char* name;
    int slot;
    SurfaceInfo (CGFXDevice::*get)();
  };
  static const Query kQueries[] = {
      {"GetSurfaceInfoA", 32, &CGFXDevice::GetSurfaceInfoA},
      {"GetSurfaceInfoB", 33, &CGFXDevice::GetSurfaceInfoB},
      {"GetSurfaceInfoC", 34, &CGFXDevice::GetSurfaceInfoC},
  };
  Report& report = session.report;
  for (const Query& query : kQueries) {
    // The engine's compiler hands the callee the result's address as the
    // first stack argument and expects it back in EAX. Checked first at the
    // register level, where a callee that breaks it cannot crash the host.
    SurfaceInfo result;
    for (uint32& word : result.words) word = kFillPattern;
    const uint32 arguments[] = {address_of(&result)};
    RawCall call{virtual_slot(session.device, query.slot), session.device, arguments, 1, 0, 0};
    raw_call(&call);
    Line written;
    const bool contractKept =
        report.check(call.eax == address_of(&result) && call.bytesPopped == 4 && all_zero(result),
                     Line()
                         .text(query.name)
                         .text(" fills the result space: EAX ")
                         .hex(call.eax)
                         .text(call.eax == address_of(&result) ? " (the result)" : " (not the result)")
                         .text(", callee removed ")
                         .unsigned_number(call.bytesPopped)
                         .text(" bytes, words")
                         .append(describe(written, result)));
    // A callee that took the result address for the object may have
    // overwritten the device: nothing after this can be trusted.
    if (!contractKept) return false;

    // The same method through the compiler's own call, made only after the raw call has shown that
    // the callee keeps the contract.
    const SurfaceInfo byValue = (session.device->*query.get)();
    Line words;
    report.check(all_zero(byValue), Line().text(query.name).text(" by value:").append(describe(words, byValue)));
  }
  return true;
}

bool destroy_device(Session& session) {
  Report& report = session.report;
  // A copy, because DestruirDevice is expected to null the session's pointer. After that call it
  // serves only for comparing addresses. The spy has to be in place before the call, or slot 0
  // would run unrecorded.
  CGFXDevice* device = session.device;
  spy_on_destructor(device);
  session.exports.destruirDevice(&session.device);
  const DestructorCall& seen = destructor_calls();
  report.check(seen.calls == 1 && seen.self == device,
               Line().text("DestruirDevice calls slot 0 once: ").number(seen.calls).text(" calls"));
  // In the Microsoft C++ ABI bit 0 of the flags asks the deleting destructor to free the memory as
  // well, so an ordinary delete passes 1.
  report.check(seen.flags == 1, Line().text("slot 0 flags = ").unsigned_number(seen.flags));
  report.check(seen.answer == device, Line().text("slot 0 answers the object: ").pointer(seen.answer));
  report.check(session.device == nullptr, Line().text("DestruirDevice leaves the pointer null"));
  // Also cleared when the check above failed, so that no later step picks up the destroyed device.
  session.device = nullptr;
  return true;
}

bool index_out_of_range(Session& session) {
  // One index just past the end and one below the start: with 2 adapters, 2 and -1.
  const int32 outside[] = {session.adapterCount, -1};
  for (int32 index : outside) {
    CGFXDevice* device = session.exports.crearDevice(index);
    session.report.check(device == nullptr, Line().text("CrearDevice(").number(index).text(") = ").pointer(device));
  }
  return true;
}

bool unload_library(Session& session) {
  session.report.check(FreeLibrary(static_cast<HMODULE>(session.module)) != 0, Line().text("FreeLibrary"));
  // The function pointers in session.exports may now lead into an unloaded module, so no step that
  // calls an export can follow this one.
  session.module = nullptr;
  return true;
}

const NamedStep kSteps[] = {
    {"load the library", load_library},
    {"exports use cdecl", exports_use_cdecl},
    {"adapters", adapters},
    {"create a device", create_device},
    {"display modes", display_modes},
    {"idle state", idle_state},
    {"texture memory", texture_memory},
    {"surface info by value", surface_info},
    {"create a window", create_window},
    {"start in the window", start_in_window},
    {"x87 control word", x87_rule},
    {"a frame in the window", frame_in_window},
    {"texture formats", texture_formats},
    {"mipmapped textures", mipmapped_textures},
    {"image blits onto the back buffer", image_blits},
    {"palette-indexed images", palette_indexed_images},
    {"texture binding and filters", binding_and_filters},
    {"the back-buffer record given up and made again", back_buffer_record_remade},
    {"vertex buffers", vertex_buffers},
    {"viewport, camera and projected points", viewport_camera_and_projection},
    {"a drawn frame read back", drawn_frame_read_back},
    {"what the 3D device can do", state_capabilities},
    {"the cached states as start-up left them", start_up_states},
    {"render states set and read back", render_states},
    {"render states seen in frames", render_states_seen_in_frames},
    {"lights and ambient light", lights_and_ambient_light},
    {"materials", materials},
    {"fog", fog},
    {"shut down", shut_down_window_device},
    {"destroy the device", destroy_device},
    {"a window with one buffer", window_single_buffer},
    {"full screen", full_screen},
    {"full screen with one buffer", full_screen_single_buffer},
    {"the desktop's mode, then a start in the window", current_mode_then_start},
    {"the window resized and its surfaces rebuilt", window_resized_and_rebuilt},
    {"the engine's states through a rebuild and a switch", states_through_rebuild_and_switch},
    {"switches to full screen and back", switches_to_full_screen_and_back},
    {"shut down after the switches", shut_down_after_switches},
    {"index out of range", index_out_of_range},
    {"destroy the window", destroy_window},
    {"unload the library", unload_library},
};

}  // namespace

void run_scenario(Session& session) {
  for (const NamedStep& step : kSteps) {
    // Printed before the step runs, so that after a crash the last heading names the step that was
    // under way.
    Line().text("-- ").text(step.name).print();
    if (!step.run(session)) {
      // Adds a failure even if the step reported none, so host_main exits with 1. The remaining
      // steps, teardown included, are skipped.
      session.report.check(false, Line().text("scenario stopped after: ").text(step.name));
      return;
    }
  }
}

// Runs the library's windowed single-buffer 3D start-up against the real
// DirectDraw and Direct3D with raw calls, prints every call's result code
// and checks the facts the software platform follows. Exit code 0 when
// every fact held.
#include <cstdio>

#include "probe_sections.h"

namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

using Section = bool (*)(ProbeContext& probe);

struct NamedSection {
  const char* name;
  Section run;
};

// Each section after the first needs what the ones before it found.
constexpr NamedSection kSections[] = {
    {"enumeration", probe_enumeration},
    {"start-up sequence", probe_startup_sequence},
    {"3D devices on the primary", probe_primary_devices},
    {"attachments", probe_attachments},
    {"texture formats", probe_texture_formats},
    {"clears and scenes", probe_clears_and_scenes},
};

}  // namespace

int main() {
  ProbeContext probe;
  probe.window = create_probe_window(kClientWidth, kClientHeight);
  if (!probe.log.expect_value("window created", probe.window != nullptr, 1)) return 1;
  const RECT client = client_on_screen(probe.window);
  probe.client = Size{static_cast<DWORD>(client.right - client.left), static_cast<DWORD>(client.bottom - client.top)};
  probe.log.expect_value("window client width", probe.client.width, kClientWidth);
  probe.log.expect_value("window client height", probe.client.height, kClientHeight);

  for (const NamedSection& section : kSections) {
    if (!section.run(probe)) {
      probe.log.expect_value(format("the probe went on after: %s", section.name).c_str(), 0, 1);
      break;
    }
    pump_messages();
  }
  DestroyWindow(probe.window);
  probe.log.summary();
  return probe.log.broken() == 0 ? 0 : 1;
}

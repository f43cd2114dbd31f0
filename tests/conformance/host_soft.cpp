// The conformance program on the software platform: its default machine,
// its test windows, and its count of live objects. Strict mode stays off:
// the platform answers as Windows does.
#include "platform/soft/control.h"
#include "tests/conformance/conformance_host.h"

namespace conformance {

bool StartHost() {
  soft::SetMachine(soft::DefaultMachine());
  soft::SetStrictMode(false);
  return true;
}

HWND OpenHostWindow(int clientWidth, int clientHeight) { return soft::CreateTestWindow(clientWidth, clientHeight); }

void CloseHostWindow(HWND window) { soft::DestroyTestWindow(window); }

int LiveObjects() { return soft::LiveObjectCount(); }

const char* HostName() { return "software platform"; }

}  // namespace conformance

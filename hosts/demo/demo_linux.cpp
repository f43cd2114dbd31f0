// The demo on the software platform's default machine: the module linked in,
// a window of the platform's own, the steady clock; the rest is the shared
// run (demo_run.h).
#include <chrono>
#include <cstdio>
#include <string>

#include "hosts/demo/demo_run.h"
#include "module/adapter_table.h"
#include "platform/soft/control.h"

namespace {

std::string GuidText(const GUID& guid) {
  if (guid == IID_IDirect3DTnLHalDevice) return "T&L HAL";
  if (guid == IID_IDirect3DHALDevice) return "HAL";
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X}", static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3);
  return text;
}

// The module is linked in, so its adapter table can be read beyond the exports.
void DescribeAdapter(int32_t index) {
  const AdapterRecord& adapter = AdapterTable[index];
  if (adapter.isPrimary) std::printf("  the primary display\n");
  for (int32_t d = 0; d < adapter.devices.count; ++d) {
    const DeviceRecord& device = adapter.devices[d];
    std::printf("  3D device %d: %s, %s, texture memory %u bytes, %d modes\n", d,
                device.description ? device.description : "(no description)", GuidText(device.deviceGuid).c_str(),
                device.textureMemory, device.modes.count);
  }
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  DemoOptions options;
  int status = 0;
  if (!ReadCommandLine(argc, argv, options, status)) return status;

  soft::SetTraceRecording(false);  // nothing here reads the trace
  soft::SetRenderThreads(static_cast<unsigned>(options.renderThreads));
  std::printf("software renderer: %u thread(s)\n", soft::RenderThreads());

  const DemoModule module{&CrearDevice, &DestruirDevice, &NumeroDispositivos, &DescripcionDispositivo};
  DemoHost host;
  host.window = soft::CreateTestWindow(options.width, options.height, 100, 100);
  host.seconds = SteadySeconds;
  host.describeAdapter = DescribeAdapter;
  status = RunDemo(module, host, options);
  soft::DestroyTestWindow(host.window);
  return status;
}

#include "module/adapter_log.h"

#include <cstdio>
#include <string>

#include "diagnostics/log.h"
#include "diagnostics/mode_log.h"
#include "diagnostics/names/readable.h"

void LogAdapterTable(AdapterTableArray& table) {
  if (!LogEnabled(LogLevel::Info)) return;
  WriteLogLine(LogLevel::Info, "%d adapter(s) found", static_cast<int>(table.count));
  for (int32_t adapterIndex = 0; adapterIndex < table.count; ++adapterIndex) {
    AdapterRecord& adapter = table[adapterIndex];
    const std::string driver = adapter.isPrimary ? std::string("primary") : soft::GuidText(&adapter.driverGuid);
    WriteLogLine(LogLevel::Info, "adapter %d: \"%s\" (%s), %d accepted 3D device(s)", static_cast<int>(adapterIndex),
                 adapter.description != nullptr ? adapter.description : "", driver.c_str(),
                 static_cast<int>(adapter.devices.count));
    const DeviceRecord* chosen = ChooseDeviceRecord(&table, adapterIndex);
    for (int32_t deviceIndex = 0; deviceIndex < adapter.devices.count; ++deviceIndex) {
      const DeviceRecord& device = adapter.devices[deviceIndex];
      WriteLogLine(LogLevel::Info, "adapter %d device %d: %s \"%s\", texture memory %u bytes, %d mode(s)%s",
                   static_cast<int>(adapterIndex), static_cast<int>(deviceIndex),
                   soft::GuidText(&device.deviceGuid).c_str(), device.description != nullptr ? device.description : "",
                   static_cast<unsigned>(device.textureMemory), static_cast<int>(device.modes.count),
                   &device == chosen ? ", chosen" : "");
      char subject[48];
      std::snprintf(subject, sizeof subject, "adapter %d device %d", static_cast<int>(adapterIndex),
                    static_cast<int>(deviceIndex));
      LogDisplayModes(subject, device.modes);
    }
    if (chosen == nullptr) WriteLogLine(LogLevel::Info, "adapter %d: no 3D device accepted", static_cast<int>(adapterIndex));
  }
}

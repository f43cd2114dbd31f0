#include "module/logging_device.h"

#include "diagnostics/slot_log.h"

CGFXDevice* WithLogging(CGFXDevice* device) {
  if (!LogEnabled(LogLevel::Error)) return device;
  CGFXDevice* logging = diagnostics::LoggingDevice::Create(device);
  return logging != nullptr ? logging : device;
}

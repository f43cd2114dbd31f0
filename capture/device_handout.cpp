#include "capture/device_handout.h"

#include <string>
#include <vector>

#include "capture/capture_settings.h"
#include "capture/recorder.h"

namespace capture {

namespace {

#if defined(_WIN32)
constexpr const char* kPlatform = "windows-ddraw7";
#else
constexpr const char* kPlatform = "linux-software";
#endif

}  // namespace

CGFXDevice* DeviceForEngine(CGFXDevice* device, int32_t adapterIndex, AdapterCountExport adapterCount,
                            AdapterDescriptionExport adapterDescription) {
  if (device == nullptr) return nullptr;
  const std::optional<CaptureSettings> settings = ReadCaptureSettings();
  if (!settings) return device;
  RecordingDevice* recording = RecordingDevice::Create(device, *settings, kPlatform);
  if (recording == nullptr) return device;
  const int32_t count = adapterCount();
  std::vector<const char*> descriptions;
  for (int32_t i = 0; i < count; ++i) descriptions.push_back(adapterDescription(i));
  recording->observer().Start(device, count, descriptions.data(), adapterIndex);
  return recording;
}

}  // namespace capture

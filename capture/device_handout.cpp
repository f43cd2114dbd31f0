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
  // Capture is a help for finding faults: when it cannot be set up, the
  // engine gets the device as if it were off.
  RecordingDevice* recording = nullptr;
  try {
    recording = RecordingDevice::Create(device, *settings, kPlatform);
  } catch (...) {
    return device;
  }
  if (recording == nullptr) return device;
  try {
    const int32_t count = adapterCount();
    std::vector<const char*> descriptions;
    for (int32_t i = 0; i < count; ++i) descriptions.push_back(adapterDescription(i));
    recording->observer().Start(device, count, descriptions.data(), adapterIndex);
  } catch (...) {
  }
  return recording;
}

}  // namespace capture

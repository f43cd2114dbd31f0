#include "tests/capture/capture_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "hosts/replay/software_host.h"

namespace test {

void CaptureTest::SetUp() {
  ModuleTest::SetUp();
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  path_ = ::testing::TempDir() + name + ".gfxcap";
  std::remove(path_.c_str());
}

void CaptureTest::TearDown() {
  StopCapturing();
  ModuleTest::TearDown();
}

void CaptureTest::CaptureNextDevice(const char* frames) {
  setenv("GFXD3D7_CAPTURE", path_.c_str(), 1);
  if (frames != nullptr) setenv("GFXD3D7_CAPTURE_FRAMES", frames, 1);
}

void CaptureTest::StopCapturing() {
  unsetenv("GFXD3D7_CAPTURE");
  unsetenv("GFXD3D7_CAPTURE_FRAMES");
}

std::vector<uint8_t> CaptureTest::CaptureBytes() const {
  std::ifstream file(path_, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<CapturedFrame> CaptureTest::RunDemo(int frames, int width, int height) {
  std::vector<CapturedFrame> shown;
  HWND window = soft::CreateTestWindow(width, height, 100, 100);
  CGFXDevice* device = CrearDevice(0);
  EXPECT_NE(device, nullptr);
  if (device == nullptr) return shown;
  device->Configure(true, 2, false, window);
  device->SetWindow(window);
  const DisplayMode mode{32, 0, 0, 0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0};
  EXPECT_TRUE(device->StartDevice(&mode));
  {
    DemoScene scene(*device, true);
    std::string reason;
    EXPECT_TRUE(scene.Create(width, height, reason)) << reason;
    for (int frame = 0; frame < frames; ++frame) {
      EXPECT_TRUE(scene.Draw(frame));
      CapturedFrame pixels;
      EXPECT_TRUE(scene.Capture(pixels));
      shown.push_back(std::move(pixels));
      device->Present();
    }
  }
  device->Shutdown();
  DestruirDevice(&device);
  soft::DestroyTestWindow(window);
  return shown;
}

replay::ReplayResult CaptureTest::Replay(std::vector<uint8_t> bytes, std::vector<replay::ReplayFrame>* frames,
                                         replay::ReplayOptions options) {
  StopCapturing();
  capture::CaptureReader reader;
  if (!reader.Open(std::move(bytes))) {
    replay::ReplayResult failed;
    failed.error = reader.error()->Message();
    return failed;
  }
  const replay::ReplayModule module{&CrearDevice, &DestruirDevice, &NumeroDispositivos, &DescripcionDispositivo};
  if (frames != nullptr) {
    options.everyFrame = true;
    options.onFrame = [frames](const replay::ReplayFrame& frame) { frames->push_back(frame); };
  }
  replay::ReplaySession session(module, replay::SoftwarePlatformHost(), options);
  return session.Run(reader);
}

std::string Listed(const std::vector<std::string>& differences) {
  std::string text;
  for (const std::string& line : differences) text += "  " + line + "\n";
  return text;
}

}  // namespace test

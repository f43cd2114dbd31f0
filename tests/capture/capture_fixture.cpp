#include "tests/capture/capture_fixture.h"

#include <cstdlib>
#include <cstring>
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

std::vector<CapturedFrame> CaptureTest::RunDemo(int frames, int width, int height, bool paletteTexture) {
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
    DemoScene scene(*device, paletteTexture);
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

void CaptureTest::RunSmallSession(std::vector<soft::Frame>* shown) {
  HWND window = soft::CreateTestWindow(32, 24, 10, 10);
  CGFXDevice* device = CrearDevice(0);
  ASSERT_NE(device, nullptr);
  device->Configure(true, 2, false, window);
  device->SetWindow(window);
  const DisplayMode mode{32, 0, 0, 0, 0, 32, 24, 0};
  ASSERT_TRUE(device->StartDevice(&mode));
  const TextureFormatList* formats = device->GetTextureFormats();
  ASSERT_NE(formats, nullptr);
  const TextureFormat* chosen = nullptr;
  for (uint32_t i = 0; i < formats->count; ++i)
    if (formats->entries[i].bitsPerPixel == 32) chosen = &formats->entries[i];
  ASSERT_NE(chosen, nullptr);
  const TextureDesc desc{8, 8, 32, chosen->redMask, chosen->greenMask, chosen->blueMask, chosen->alphaMask,
                         0xFFFFFFFF, -1, nullptr, nullptr};
  TextureRecord* texture = device->CreateTexture(&desc, 0, 1);
  ASSERT_NE(texture, nullptr);
  for (uint32_t pass = 0; pass < 2; ++pass) {
    TextureDesc locked{};
    ASSERT_TRUE(device->LockAndDescribeTexture(texture, &locked));
    for (uint32_t y = pass * 4; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        const uint32_t texel = 0xFF000000u | (x * 32) << 16 | (y * 32) << 8 | pass * 0xFF;
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &texel, 4);
      }
    device->UnlockTexture(texture);
  }
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
  };
  const Vertex corners[3] = {{2, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {30, 4, 0.5f, 1, 0xFFFF8080, 1, 0},
                             {6, 22, 0.5f, 1, 0xFF8080FF, 0, 1}};
  const uint16_t indices[3] = {0, 1, 2};
  const uint32_t format = VertexFormat::kTransformedPosition | VertexFormat::kDiffuse | VertexFormat::kTextures;
  const VertexBufferDesc bufferDesc{7, 0, 3, nullptr, format};
  VertexBufferRecord* buffer = device->CreateVertexBufferWithData(&bufferDesc, corners);
  ASSERT_NE(buffer, nullptr);
  VertexBufferDesc lockedBuffer{};
  if (device->LockVertexBuffer(buffer, &lockedBuffer)) {
    static_cast<Vertex*>(lockedBuffer.vertices)[1].x = 28;
    device->UnlockVertexBuffer(buffer);
  }
  for (int frame = 0; frame < 2; ++frame) {
    device->BeginFrame();
    device->ClearFrame();
    device->BindTexture(texture);
    device->DrawIndexedVertices(static_cast<int32_t>(PrimitiveType::TriangleList), format, corners, 3, indices, 3, 0);
    device->DrawIndexedVertexBuffer(static_cast<int32_t>(PrimitiveType::TriangleList), buffer, indices, 3, 0, 3, 0);
    device->EndFrame();
    device->Present();
    if (shown != nullptr) shown->push_back(soft::ReadWindowFrame(window));
  }
  device->BindTexture(nullptr);
  device->DestroyVertexBuffer(buffer);
  device->DestroyTexture(texture);
  device->Shutdown();
  DestruirDevice(&device);
  soft::DestroyTestWindow(window);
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

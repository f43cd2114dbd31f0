// The engine-sized scene (hosts/heavy_scene/) drawn through the render
// device's interface: thousands of batches a frame, half from a vertex
// buffer and half from memory, 64 textures in three layouts, state changes
// between the draws, eight lights, geometry streamed through write-only
// locks, projected points and pre-transformed sprites.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "device/gfx_device.h"
#include "hosts/demo/demo_scene.h"
#include "hosts/heavy_scene/heavy_scene_data.h"

class HeavyScene : public FrameScene {
 public:
  HeavyScene(CGFXDevice& device, int draws) : device_(device), batches_(heavy::Batches(draws)) {}
  HeavyScene(const HeavyScene&) = delete;
  HeavyScene& operator=(const HeavyScene&) = delete;
  ~HeavyScene() override;

  bool Create(int width, int height, std::string& reason) override;
  bool Draw(int frame) override;
  bool Capture(CapturedFrame& out) override { return CaptureBackBuffer(device_, out); }
  std::string Description() const override;

 private:
  bool CreateTextures(std::string& reason);
  void DrawBatches();
  void DrawDynamicGeometry(int frame);
  void DrawSprites(int frame);

  CGFXDevice& device_;
  std::vector<heavy::Batch> batches_;
  int width_ = 0;
  int height_ = 0;
  std::array<TextureRecord*, heavy::kTextureCount> textures_{};
  VertexBufferRecord* patch_ = nullptr;
  VertexBufferRecord* dynamic_ = nullptr;
  std::array<LightRecord*, heavy::kLightCount> lights_{};
  MaterialRecord* material_ = nullptr;
  std::vector<heavy::ScreenVertex> sprites_;
  std::vector<float> points_;
  std::vector<float> projected_;
};

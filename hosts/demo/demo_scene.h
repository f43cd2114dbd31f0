// The demo scene, drawn through the render device's interface only, as the
// engine draws: a textured, lit and fogged ground plane, a turning lit mesh
// in a vertex buffer with specular, colour-keyed and alpha-blended sprites,
// a palette texture, an image blitted onto the back buffer, and the test
// quad.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/gfx_device.h"
#include "hosts/demo/back_buffer_frame.h"


// A scene the frame loop draws.
class FrameScene {
 public:
  virtual ~FrameScene() = default;
  // Resources on a started device; false (with a reason) when something the
  // scene needs is missing.
  virtual bool Create(int width, int height, std::string& reason) = 0;
  // One frame at a time step; false when a frame operation failed.
  virtual bool Draw(int frame) = 0;
  // The back buffer, before it is presented.
  virtual bool Capture(CapturedFrame& out) = 0;
  // A line about what the scene draws, or nothing.
  virtual std::string Description() const { return ""; }
};

class DemoScene : public FrameScene {
 public:
  // Without the palette texture when asked: Wine's Direct3D offers no
  // palette format, so a picture to compare with it leaves the quad out.
  DemoScene(CGFXDevice& device, bool withPaletteTexture) : device_(device), withPaletteTexture_(withPaletteTexture) {}
  DemoScene(const DemoScene&) = delete;
  DemoScene& operator=(const DemoScene&) = delete;
  ~DemoScene() override;

  // Textures, vertex buffer, lights, material and fog on a started device.
  bool Create(int width, int height, std::string& reason) override;
  bool Draw(int frame) override;
  bool Capture(CapturedFrame& out) override { return CaptureBackBuffer(device_, out); }
  std::string Description() const override;
  // Whether the palette-texture quad is drawn: asked for and offered.
  bool DrawsPaletteTexture() const { return paletteTexture_ != nullptr; }

 private:
  bool CreateTextures(std::string& reason);
  void CreateLighting();
  void DrawGround();
  void DrawMesh(int frame);
  void DrawSprites();
  void BlitImage();

  CGFXDevice& device_;
  bool withPaletteTexture_ = true;
  int width_ = 0;
  int height_ = 0;
  TextureRecord* ground_ = nullptr;
  TextureRecord* keyedSprite_ = nullptr;
  TextureRecord* blendedSprite_ = nullptr;
  TextureRecord* paletteTexture_ = nullptr;   // null when the device offers no palette format
  TextureRecord* image_ = nullptr;
  VertexBufferRecord* mesh_ = nullptr;
  LightRecord* sun_ = nullptr;
  LightRecord* lamp_ = nullptr;
  MaterialRecord* groundMaterial_ = nullptr;
  MaterialRecord* meshMaterial_ = nullptr;
};

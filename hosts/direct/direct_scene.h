// The demo scene drawn with DirectDraw 7 and Direct3D 7 directly, no render
// device between: the calls gfxd3d7 makes for hosts/demo/demo_scene.cpp, in
// its order and with its arguments, so that the two programs' frame rates
// measure what the device adds. Start-up makes the device's choices (3D
// device, depth format, mipmap levels, stencil clear) from what the driver
// reports, as the device does; the per-frame calls are those the device
// sends once its state caches are warm, with the extra states of the first
// frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/heavy_scene/heavy_scene_data.h"
#include "platform/platform.h"

struct DirectFrameCapture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row
};

class DirectScene {
 public:
  DirectScene() = default;
  DirectScene(const DirectScene&) = delete;
  DirectScene& operator=(const DirectScene&) = delete;
  ~DirectScene();

  // DirectDraw in a window of the client size, the surfaces, the 3D device,
  // its initial state and the scene's resources; false with a reason.
  // With draws > 0, the engine-sized scene of that many batches
  // (hosts/heavy_scene/) instead of the demo scene.
  bool Start(HWND window, int width, int height, std::string& reason, int draws = 0);
  // One frame drawn into the back buffer; false when a frame call failed.
  bool Draw(int frame);
  // The back buffer copied into the window, as the device presents.
  bool Present();
  bool Capture(DirectFrameCapture& out);
  // Platform calls the last Draw and Present made.
  int CallsLastFrame() const { return callsLastFrame_; }
  const char* DeviceName() const { return deviceName_; }

 private:
  bool StartDirectDraw(HWND window, std::string& reason);
  bool StartDirect3D(std::string& reason);
  void ApplyInitialState();
  bool CreateTextures(std::string& reason);
  bool CreateMesh(std::string& reason);
  void CreateLighting();
  void DrawGround(bool firstFrame);
  void DrawMesh(int frame);
  void DrawSprites();
  void DrawTestQuad();
  void Shutdown();
  HRESULT Count(HRESULT result);

  // The engine-sized scene (direct_heavy_scene.cpp), with the states the
  // device caches and sends only when they change.
  bool CreateHeavyScene(int draws, std::string& reason);
  bool DrawHeavy(int frame);
  void DrawHeavyBatches();
  void DrawHeavyDynamicGeometry(int frame);
  void DrawHeavySprites(int frame);
  void BindHeavyTexture(IDirectDrawSurface7* texture);
  void SendWorldAndDraw();
  void SetCachedState(D3DRENDERSTATETYPE state, DWORD value, DWORD& cached);
  void SetFog(bool enabled);
  void ReleaseHeavyScene();
  bool heavy_ = false;
  std::vector<heavy::Batch> batches_;
  std::vector<IDirectDrawSurface7*> heavyTextures_;
  IDirect3DVertexBuffer7* patch_ = nullptr;
  IDirect3DVertexBuffer7* dynamic_ = nullptr;
  IDirect3DVertexBuffer7* projectSource_ = nullptr;
  IDirect3DVertexBuffer7* projectResult_ = nullptr;
  std::vector<heavy::ScreenVertex> sprites_;
  std::vector<float> points_, projected_;
  IDirectDrawSurface7* boundTexture_ = nullptr;
  bool filterSent_ = false;
  DWORD mipFilter_ = 0;        // the engine's filter as last set
  DWORD mipFilterSent_ = 0;    // and as last sent with a texture
  DWORD alphaBlend_ = 0, zWrite_ = 1, cull_ = 0, fog_ = 0;
  bool worldPending_ = false;
  D3DMATRIX world_{};

  int width_ = 0;
  int height_ = 0;
  RECT windowRect_{};  // the client area on the screen
  RECT renderRect_{};
  IDirectDraw7* directDraw_ = nullptr;
  IDirectDrawSurface7* primary_ = nullptr;
  IDirectDrawSurface7* backBuffer_ = nullptr;
  IDirectDrawSurface7* zBuffer_ = nullptr;
  IDirect3D7* direct3D_ = nullptr;
  IDirect3DDevice7* device_ = nullptr;
  D3DDEVICEDESC7 deviceDesc_{};
  const char* deviceName_ = "none";
  bool stencil_ = false;
  IDirectDrawSurface7* ground_ = nullptr;
  IDirectDrawSurface7* keyedSprite_ = nullptr;
  IDirectDrawSurface7* blendedSprite_ = nullptr;
  IDirectDrawSurface7* image_ = nullptr;
  IDirect3DVertexBuffer7* mesh_ = nullptr;
  D3DMATRIX projection_{};
  D3DMATRIX view_{};
  bool lightingOn_ = true;
  int calls_ = 0;
  int callsLastFrame_ = 0;
};

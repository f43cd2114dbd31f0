// Feeds a capture back through a device: every call in order with its
// recorded arguments (ids turned back into this run's records and windows,
// data rebuilt in this build's layout), the memory the engine wrote into
// locked ranges, the surfaces GDI drew, the window sizes; compares every
// answer with the recorded one and counts each frame's work.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "capture/capture_reader.h"
#include "device/gfx_device.h"
#include "module/exports.h"

namespace replay {

// The module's four exports: linked in on Linux, looked up in the DLL on
// Windows.
struct ReplayModule {
  decltype(&CrearDevice) crearDevice = nullptr;
  decltype(&DestruirDevice) destruirDevice = nullptr;
  decltype(&NumeroDispositivos) numeroDispositivos = nullptr;
  decltype(&DescripcionDispositivo) descripcionDispositivo = nullptr;
};

// What the platform lends: windows of a client size, and the messages
// between frames.
struct ReplayHost {
  std::function<HWND(int width, int height)> createWindow;
  std::function<void(HWND, int width, int height)> resizeWindow;
  std::function<void(HWND)> destroyWindow;
  std::function<void()> betweenFrames;
  // Loses every surface, as another program taking the display does; null
  // where the platform cannot.
  std::function<void()> loseSurfaces;
};

// A presented frame as 0x00RRGGBB pixels, read from the back buffer just
// before its presentation.
struct ReplayFrame {
  int index = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

struct FrameCounts {
  int index = 0;
  uint64_t calls = 0;
  uint64_t draws = 0;
  uint64_t triangles = 0;
  uint64_t stateChanges = 0;
  uint64_t textureUploads = 0;
};

class ReplaySession;

struct ReplayOptions {
  int firstFrame = 0;
  int lastFrame = INT32_MAX;
  // Read back every frame in the range (true) or only keep the last.
  bool everyFrame = false;
  // Called for each frame read back, in order.
  std::function<void(const ReplayFrame&)> onFrame;
  std::function<void(const FrameCounts&)> onFrameCounts;
  // Called after each presentation has been replayed.
  std::function<void(ReplaySession&)> afterPresent;
};

struct ReplayResult {
  bool ok = false;                    // the capture was read to its end or to its last whole chunk
  std::string error;                  // why not
  std::string note;                   // a capture cut short
  uint64_t calls = 0;
  std::vector<std::string> differences;  // every call whose answer differs, described
  int framesPresented = 0;
  ReplayFrame lastFrame;
};

class ReplaySession {
 public:
  ReplaySession(const ReplayModule& module, const ReplayHost& host, const ReplayOptions& options);
  ~ReplaySession();

  ReplayResult Run(capture::CaptureReader& reader);

  // For the generated slot calls.
  CGFXDevice* device() { return device_; }
  void* RecordFor(capture::HandleKind kind, uint32_t id) const;
  HWND WindowFor(uint32_t id);
  void Bind(capture::HandleKind kind, uint32_t id, void* pointer);
  void Differ(const std::string& what);
  void OpenLock(capture::HandleKind kind, uint32_t id, uint8_t* bits, int64_t pitch, uint32_t rows, uint32_t rowBytes);
  void DestroyDevice();
  // Records the engine made and has not destroyed: a capture that ends
  // early leaves them, and the replay destroys them before its shutdown.
  void Made(capture::HandleKind kind, uint32_t id) { made_[static_cast<uint8_t>(kind)].push_back(id); }
  void Destroyed(capture::HandleKind kind, uint32_t id);
  const capture::Call* currentCall() const { return current_; }

 private:
  void ReplayCall(const capture::Call& call);
  void ApplyMemory(const capture::MemoryWrite& write);
  void ApplySurface(const capture::SurfaceContents& surface);
  void ApplyPalette(const capture::PaletteContents& palette);
  void ApplyWindowSize(const capture::WindowSizeRecord& size);
  void CompareAdapters(const capture::AdapterAnswers& adapters);
  void BeforePresent();
  void Count(const capture::Call& call);
  bool InRange() const { return frame_ >= options_.firstFrame && frame_ <= options_.lastFrame; }

  struct Lock {
    uint8_t* bits = nullptr;
    int64_t pitch = 0;
    uint32_t rows = 0;
    uint32_t rowBytes = 0;
  };

  ReplayModule module_;
  ReplayHost host_;
  ReplayOptions options_;
  CGFXDevice* device_ = nullptr;
  std::array<std::unordered_map<uint32_t, void*>, capture::kHandleKindCount> records_;
  std::unordered_map<uint32_t, HWND> windows_;
  std::unordered_map<uint64_t, Lock> locks_;  // by kind and id
  std::array<std::vector<uint32_t>, capture::kHandleKindCount> made_;
  const capture::Call* current_ = nullptr;
  ReplayResult result_;
  FrameCounts counts_;
  int frame_ = 0;
  uint64_t callNumber_ = 0;
};

}  // namespace replay

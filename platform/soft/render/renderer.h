// The renderer's entry: draws one primitive call of a 3D device into pixel
// memory as Direct3D 7's fixed-function pipeline does, and runs the vertex
// stage alone for ProcessVertices. It reads the device's state and marks
// the dirty stages clean once it has derived what they need; it owns
// nothing of the device.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "platform/soft/render/draw_state.h"

namespace soft::render {

// Pixels of a render target or a depth buffer: memory is null when there
// is none.
struct PixelView {
  BYTE* memory = nullptr;
  LONG pitch = 0;
  DWORD width = 0;
  DWORD height = 0;
  DDPIXELFORMAT format{};
};

inline constexpr int kMaxTextureLevels = 16;

struct TextureLevelView {
  const BYTE* memory = nullptr;
  LONG pitch = 0;
  DWORD width = 0;
  DWORD height = 0;
};

// A texture's mipmap chain from the largest level down, its format, its
// palette (256 colours 0xAARRGGBB, for palette-indexed formats) and its
// source colour key (raw pixel values, inclusive range).
struct TextureView {
  DDPIXELFORMAT format{};
  std::array<TextureLevelView, kMaxTextureLevels> levels{};
  int levelCount = 0;
  const uint32_t* palette = nullptr;
  bool hasColorKey = false;
  uint32_t colorKeyLow = 0;
  uint32_t colorKeyHigh = 0;
};

// Vertices of one flexible vertex format; stride 0 means the format's size.
struct VertexSource {
  const BYTE* data = nullptr;
  DWORD fvf = 0;
  DWORD stride = 0;
  DWORD count = 0;
};

struct DrawInput {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  VertexSource vertices;     // starts at the draw's first vertex
  const WORD* indices = nullptr;  // into vertices; null draws them in order
  DWORD indexCount = 0;
  DWORD flags = 0;           // D3DDP_DONOTCLIP, D3DDP_DONOTLIGHT
  PixelView target;
  PixelView depth;
  // The texture of each stage, or null.
  std::array<const TextureView*, kTextureStageCount> textures{};
};

// Where ProcessVertices writes: vertices of an XYZRHW format, and for each
// vertex its D3DCLIP_ flags when clipFlags is not null (a destination made
// with D3DVBCAPS_DONOTCLIP has none).
struct VertexDestination {
  BYTE* data = nullptr;
  DWORD fvf = 0;
  DWORD stride = 0;
  DWORD* clipFlags = nullptr;
};

struct DrawStatistics {
  uint64_t primitives = 0;  // primitives drawn (that reached the rasterizer)
  uint64_t pixels = 0;      // pixels shaded (before the depth and alpha tests)
};

struct VertexLayout;
struct ClipSpace;
struct AssemblyInput;
struct PixelPipeline;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws with the device's state. With rasterization off it derives the
  // state and returns before touching any pixel.
  void Draw(DrawState& state, const DrawInput& input);

  // The vertex stage, as a draw runs it, into destination vertices
  // (IDirect3DVertexBuffer7::ProcessVertices):
  //  - D3DVOP_TRANSFORM always: the screen position and, for an XYZRHW
  //    format, rhw (other formats take the screen x, y and z); a vertex at
  //    w = 0 has none and gets the viewport's centre and rhw 0;
  //  - D3DVOP_LIGHT, when D3DRENDERSTATE_LIGHTING is on, lights as a draw
  //    does and writes the diffuse and specular colours the destination
  //    has; the specular alpha holds the fog factor, or without fog the
  //    specular source's alpha;
  //  - vertex fog (whatever the table mode) writes the destination's
  //    specular, its alpha the fog factor and its colour the one lighting
  //    or the source gives (black without either);
  //  - D3DVOP_CLIP writes each vertex's D3DCLIP_ flags against the view
  //    volume; without it the flags written are 0.
  // What the operations do not compute (normal, colours, texture sets as far
  // as both formats have them) is copied from the source unless flags hold
  // D3DPV_DONOTCOPYDATA; the destination keeps what neither writes.
  void ProcessVertices(DrawState& state, DWORD operations, const VertexSource& source,
                       const VertexDestination& destination, DWORD flags);

  // Makes room for ProcessVertices over `count` vertices, so that it then
  // allocates nothing; throws std::bad_alloc when there is none.
  void ReserveVertices(DWORD count);

  // What the draws since the last reset reached.
  const DrawStatistics& statistics() const { return statistics_; }
  void ResetStatistics() { statistics_ = {}; }

 private:
  struct Derived;
  void DeriveDirtyStages(DrawState& state);
  void RunFrontEnd(const DrawInput& input, const VertexLayout& layout, const ClipSpace& space,
                   uint32_t refused, DWORD elements);
  uint64_t AssembleAndSetUp(D3DPRIMITIVETYPE type, const AssemblyInput& assembly, DWORD whole,
                            std::size_t& chunkCount);
  bool BindPixelPipeline(const DrawInput& input, PixelPipeline& pipeline);

  std::unique_ptr<Derived> derived_;
  const DrawState* derivedFrom_ = nullptr;  // a new state derives every stage
  DrawStatistics statistics_;
};

// The renderer the software platform's 3D devices share.
Renderer& SharedRenderer();

// Rasterization on or off for every renderer (on at start).
void SetRasterizationEnabled(bool enabled);
bool RasterizationEnabled();

}  // namespace soft::render

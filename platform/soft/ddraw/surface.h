// A DirectDraw surface with real pixel memory. Every surface the platform
// makes (primary, flip-chain buffers, off-screen plains, depth buffers,
// textures and their mipmap levels) is one Surface; it answers to
// IDirectDrawSurface7 and, on a primary surface, IDirectDrawGammaControl,
// all sharing the object's one reference count.
//
// Reference rules, as DirectDraw 7 keeps them:
//  - a surface made through IDirectDraw7 holds a reference on its DirectDraw
//    object, so the DirectDraw object lives until its last surface is gone;
//  - a surface holds a reference on every surface attached to it with
//    AddAttachedSurface, on its clipper and on its palette;
//  - the buffers of a flip chain and the levels of a mipmap chain are made
//    with their root and released through it: the root holds one reference
//    on each of them, GetAttachedSurface adds one more, and the last release
//    of the root releases the chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/core/com_object.h"
#include "platform/soft/ddraw/gamma_control.h"
#include "platform/soft/ddraw/pixel_format.h"

namespace soft {

class Clipper;
class DirectDraw;
class Palette;

// Pixel storage, zeroed when made. A flip hands storage from one buffer of a
// chain to the next, and the screen of an adapter is the storage of its
// front buffer, so storage is shared rather than owned by one surface.
struct PixelMemory {
  // Storage for a surface, made as resource memory: null when there is none
  // to give. Nothing is thrown.
  static std::shared_ptr<PixelMemory> Make(DWORD width, DWORD height, LONG pitch);

  // bytes holds height rows of pitch bytes.
  PixelMemory(DWORD width, DWORD height, LONG pitch, std::vector<BYTE> bytes);
  DWORD width;
  DWORD height;  // rows: of pixels, or of 4 x 4 blocks for block-compressed formats
  LONG pitch;  // bytes from one row to the next
  std::vector<BYTE> bytes;
};

class Surface final : public ComObject {
 public:
  static constexpr const char* kKind = "IDirectDrawSurface7";

  // The surface behind an interface pointer the platform handed out, or null
  // when the pointer is not one of a surface's interfaces.
  static Surface* From(const void* interfacePointer);

  // Makes a surface, with its flip or mipmap chain, as
  // IDirectDraw7::CreateSurface describes it. The caller has checked dwSize.
  static HRESULT Create(DirectDraw& directDraw, const DDSURFACEDESC2& desc, Surface** made);

  IDirectDrawSurface7* version7() { return &version7_; }

  // ---- What the surface is --------------------------------------------
  DWORD width() const { return width_; }
  DWORD height() const { return height_; }
  LONG pitch() const { return memory_->pitch; }
  const DDPIXELFORMAT& pixelFormat() const { return format_; }
  DWORD bytesPerPixel() const { return bytesPerPixel_; }
  const DDSCAPS2& caps() const { return caps_; }
  DirectDraw& directDraw() const { return directDraw_; }
  int adapterIndex() const;
  bool IsPrimary() const { return (caps_.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
  bool IsDepthBuffer() const { return (caps_.dwCaps & DDSCAPS_ZBUFFER) != 0; }
  // Four-character-code formats of 4 x 4 blocks: no pixel can be addressed
  // alone, so pixels(), pitch() and the blocks are all there is.
  bool IsBlockCompressed() const { return CompressedBlockBytes(format_) != 0; }
  bool IsTexture() const { return (caps_.dwCaps & DDSCAPS_TEXTURE) != 0; }
  // Managed textures (DDSCAPS2_TEXTUREMANAGE or DDSCAPS2_D3DTEXTUREMANAGE) are never lost.
  bool IsManaged() const { return (caps_.dwCaps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) != 0; }

  // ---- Pixel memory ---------------------------------------------------
  // Row y starts at pixels() + y * pitch(). The memory stays valid while the
  // surface lives; a Flip of its chain exchanges it for another buffer's.
  BYTE* pixels() { return memory_->bytes.data(); }
  const BYTE* pixels() const { return memory_->bytes.data(); }
  BYTE* PixelAddress(DWORD x, DWORD y) {
    return pixels() + static_cast<std::ptrdiff_t>(y) * pitch() +
           static_cast<std::ptrdiff_t>(x) * bytesPerPixel_;
  }
  const std::shared_ptr<PixelMemory>& memory() const { return memory_; }

  // ---- State ----------------------------------------------------------
  bool IsLost() const { return lost_; }
  // Locked, or a device context is handed out: blits, flips and other
  // locks are refused meanwhile.
  bool IsBusy() const { return locked_ || dcOut_; }
  // Marks the surface lost, as a mode change by another program does.
  // System-memory surfaces and managed textures are never lost; a managed
  // texture leaves video memory instead and keeps its pixels.
  void Lose();

  // ---- Texture memory of managed textures (texture_memory.cpp) ----------
  // A managed texture keeps its pixels in system memory and takes texture
  // memory only while resident: from MakeResident (PreLoad) until it is
  // evicted, loses its video memory or dies. A mipmap chain is resident as
  // a whole, through its root.
  bool IsResident() const { return takesVideoMemory_ && IsManaged(); }
  // Makes the texture's chain resident, evicting the managed textures of
  // the adapter resident longest when the free texture memory is short.
  // DDERR_OUTOFVIDEOMEMORY, with nothing evicted, when even that is not
  // enough.
  HRESULT MakeResident();
  // Every managed texture made through a DirectDraw object leaves texture
  // memory, as IDirect3D7::EvictManagedTextures asks.
  static void EvictManagedTextures(const DirectDraw& directDraw);

  // ---- Relations ------------------------------------------------------
  // The depth buffer attached with AddAttachedSurface, or null.
  Surface* depthSurface() const;
  // The next smaller level of a mipmap chain, or null.
  Surface* nextMipLevel() const;
  // The source colour key set with SetColorKey(DDCKEY_SRCBLT) or given at
  // creation (DDSD_CKSRCBLT), or null when none is set.
  const DDCOLORKEY* sourceColorKey() const { return hasSourceKey_ ? &sourceKey_ : nullptr; }
  Palette* palette() const { return palette_; }
  Clipper* clipper() const { return clipper_; }

  // Every live surface, for LoseAllSurfaces and the screen. Making or
  // destroying a surface changes the list, so loops over it do neither.
  static const std::vector<Surface*>& LiveSurfaces();

  // A full description, as GetSurfaceDesc and Lock fill it in.
  DDSURFACEDESC2 Describe() const;

 private:
  struct Attachment {
    Surface* surface;
    bool holdsReference;  // attached with AddAttachedSurface
  };

  Surface(DirectDraw& directDraw, const DDSURFACEDESC2& desc, const DDPIXELFORMAT& format,
          std::shared_ptr<PixelMemory> memory, bool takesVideoMemory);
  ~Surface() override;
  IUnknown* InterfaceFor(REFIID iid) override;

  static HRESULT CreateOne(DirectDraw& directDraw, const DDSURFACEDESC2& desc, const DDPIXELFORMAT& format,
                           std::shared_ptr<PixelMemory> memory, Surface** made);
  Surface* Root() { return root_ != nullptr ? root_ : this; }
  bool IsChainMember(const Surface* other) const;
  Surface* FindAttached(const DDSCAPS2& caps) const;
  DWORD VideoBytes() const;
  DWORD& VideoMemoryCounter() const;  // the adapter's count of the pool it uses
  // Visits the root of this surface's chain and every member it made.
  template <class Visit>
  void ForEachInChain(Visit visit) {
    Surface* root = Root();
    visit(*root);
    for (Surface* member : root->chain_) visit(*member);
  }
  // Takes or gives back this surface's bytes of video memory.
  void TakeVideoMemory(bool take);

  // The methods of IDirectDrawSurface7 the platform implements.
  HRESULT AddAttachedSurface(IDirectDrawSurface7* attachment);
  HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* attachment);
  HRESULT GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface7** found);
  HRESULT Blt(LPRECT destRect, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx);
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags);
  HRESULT Flip(IDirectDrawSurface7* target, DWORD flags);
  HRESULT GetCaps(LPDDSCAPS2 caps);
  HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper);
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper);
  HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key);
  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key);
  HRESULT GetDC(HDC* dc);
  HRESULT ReleaseDC(HDC dc);
  HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette);
  HRESULT SetPalette(LPDIRECTDRAWPALETTE palette);
  HRESULT GetPixelFormat(LPDDPIXELFORMAT format);
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc);
  HRESULT IsLostCall();
  HRESULT Restore();
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event);
  HRESULT Unlock(LPRECT rect);
  HRESULT GetDDInterface(LPVOID* directDraw);

  class Version7 final : public IDirectDrawSurface7 {
   public:
    explicit Version7(Surface& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE7 surface) override;
    HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT rect) override;
    HRESULT STDMETHODCALLTYPE Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect,
                                  DWORD flags, LPDDBLTFX fx) override;
    HRESULT STDMETHODCALLTYPE BltBatch(LPDDBLTBATCH batch, DWORD count, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect,
                                      DWORD flags) override;
    HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE7 surface) override;
    HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(LPVOID context,
                                                   LPDDENUMSURFACESCALLBACK7 callback) override;
    HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD flags, LPVOID context,
                                                 LPDDENUMSURFACESCALLBACK7 callback) override;
    HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* surface) override;
    HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDSCAPS2 caps) override;
    HRESULT STDMETHODCALLTYPE GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
    HRESULT STDMETHODCALLTYPE GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) override;
    HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG x, LPLONG y) override;
    HRESULT STDMETHODCALLTYPE GetPalette(LPDIRECTDRAWPALETTE* palette) override;
    HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW directDraw, LPDDSURFACEDESC2 desc) override;
    HRESULT STDMETHODCALLTYPE IsLost() override;
    HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override;
    HRESULT STDMETHODCALLTYPE Restore() override;
    HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE palette) override;
    HRESULT STDMETHODCALLTYPE Unlock(LPRECT rect) override;
    HRESULT STDMETHODCALLTYPE UpdateOverlay(LPRECT sourceRect, LPDIRECTDRAWSURFACE7 destination,
                                            LPRECT destRect, DWORD flags, LPDDOVERLAYFX fx) override;
    HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD flags, LPDIRECTDRAWSURFACE7 reference) override;
    HRESULT STDMETHODCALLTYPE GetDDInterface(LPVOID* directDraw) override;
    HRESULT STDMETHODCALLTYPE PageLock(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE PageUnlock(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetSurfaceDesc(LPDDSURFACEDESC2 desc, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID tag, LPVOID data, DWORD size, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID tag, LPVOID buffer, LPDWORD size) override;
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID tag) override;
    HRESULT STDMETHODCALLTYPE GetUniquenessValue(LPDWORD value) override;
    HRESULT STDMETHODCALLTYPE ChangeUniquenessValue() override;
    HRESULT STDMETHODCALLTYPE SetPriority(DWORD priority) override;
    HRESULT STDMETHODCALLTYPE GetPriority(LPDWORD priority) override;
    HRESULT STDMETHODCALLTYPE SetLOD(DWORD maxLOD) override;
    HRESULT STDMETHODCALLTYPE GetLOD(LPDWORD maxLOD) override;

   private:
    Surface& owner_;
  };

  DirectDraw& directDraw_;
  DWORD width_;
  DWORD height_;
  DDPIXELFORMAT format_;
  DWORD bytesPerPixel_;
  DDSCAPS2 caps_;
  DWORD mipMapCount_ = 0;      // levels from this one down, for mipmap chains
  DWORD backBufferCount_ = 0;  // on the front buffer of a flip chain
  std::shared_ptr<PixelMemory> memory_;
  // Its bytes are taken from the adapter's free video memory: for the whole
  // life of a video-memory surface, while resident for a managed texture.
  bool takesVideoMemory_;
  uint64_t residentSince_ = 0;  // when a managed texture last became resident

  bool lost_ = false;
  bool locked_ = false;
  bool dcOut_ = false;
  HDC dc_ = nullptr;
  bool hasSourceKey_ = false;
  DDCOLORKEY sourceKey_{};

  Surface* root_ = nullptr;      // the root of the chain this surface was made in
  std::vector<Surface*> chain_;  // on a root: the members it made and holds
  std::vector<Attachment> attachments_;
  Clipper* clipper_ = nullptr;
  Palette* palette_ = nullptr;

  Version7 version7_{*this};
  GammaControl gamma_{*this};

  friend class GammaControl;
};

}  // namespace soft

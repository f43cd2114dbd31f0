// Surfaces: creation of single surfaces, flip chains and mipmap chains,
// their attachments, locks, colour keys, clipper, palette, device contexts,
// loss and restoration, and flipping. Blits are in blit.cpp.
#include "platform/soft/ddraw/surface.h"

#include <algorithm>
#include <cstdint>

#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/core/machine_state.h"
#include "platform/soft/core/process_memory.h"
#include "platform/soft/ddraw/clipper.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/ddraw/palette.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/names/ddraw_names.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

// Creates and runs surfaces. Create checks a description, plans every member of a flip or mipmap
// chain, makes all the pixel memory and only then builds and links the objects. The chain's root
// keeps one reference to each member, while the links between members are attachments without one;
// depth buffers attached by hand do hold one. Pixels sit in shared PixelMemory blocks, so Flip and
// Restore move memory between surfaces that stay in place, and a primary surface's front shares
// its block with the adapter's screen. The interface methods trace the call, test their arguments,
// then loss and use, and change state last.
constexpr const char* kInterfaceName = "IDirectDrawSurface7";
// Create answers DDERR_INVALIDPARAMS for a larger count, and for a count of 0.
constexpr DWORD kMaxBackBuffers = 3;
// Either bit alone makes a texture managed.
constexpr DWORD kManagedCaps2 = DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE;

// The list is allocated once and never freed, so surfaces destroyed while the program's static
// objects go down still find it. It owns nothing: the constructor adds the pointer and the
// destructor takes it out.
std::vector<Surface*>& Live() {
  static std::vector<Surface*>& live = *new std::vector<Surface*>;
  return live;
}

// How the pixels of a surface lie in memory: rows of pixels starting on
// 4-byte boundaries, as display drivers lay them out, or for a
// block-compressed format rows of 4 x 4 blocks. In 64 bits, so that a
// width no pitch can hold shows as such.
struct RowLayout {
  // Bytes from one row to the next. Create compares it with kLargestPitch before narrowing it to a
  // LONG.
  uint64_t pitch;
  // Rows of pixels, or rows of blocks for a compressed format. This count, not the height in
  // pixels, becomes the height of the PixelMemory.
  DWORD rows;
};

// Rounds up to whole units. A 24-bit row of 10 pixels has 30 bytes, and (30 + 3) & ~3 gives a
// pitch of 32. A DXT1 surface of 10 x 10 has (10 + 3) / 4 = 3 blocks each way, so its pitch is 3 *
// 8 = 24 and it has 3 rows.
RowLayout LayoutFor(const DDPIXELFORMAT& format, DWORD width, DWORD height) {
  if (const DWORD blockBytes = CompressedBlockBytes(format))
    return RowLayout{(uint64_t{width} + 3) / 4 * blockBytes, static_cast<DWORD>((uint64_t{height} + 3) / 4)};
  return RowLayout{(uint64_t{width} * BytesPerPixel(format) + 3) & ~uint64_t{3}, height};
}

// The widest row a surface can have: lPitch is a LONG.
constexpr uint64_t kLargestPitch = 0x7FFFFFFF;

// Handles are tokens, never dereferenced.
HDC DeviceContextFor(int surfaceId) {
  // Derived from the surface's id alone, so a surface hands out the same token each time: id 3
  // gives 0x20030.
  return reinterpret_cast<HDC>(static_cast<uintptr_t>(0x20000 + 0x10 * surfaceId));
}

// Reverses DeviceContextFor for the trace: 0x20030 reads HDC#3. A value off that grid is printed
// in hex, cut to its low 32 bits, so ReleaseDC can trace whatever handle it is given.
std::string DeviceContextText(HDC dc) {
  if (dc == nullptr) return "null";
  const auto value = reinterpret_cast<uintptr_t>(dc);
  if (value >= 0x20000 && (value - 0x20000) % 0x10 == 0)
    return "HDC#" + std::to_string((value - 0x20000) / 0x10);
  return "HDC@" + Hex(static_cast<DWORD>(value));
}

std::string KeyText(const DDCOLORKEY* key) {
  if (key == nullptr) return "null";
  return "{" + Hex(key->dwColorSpaceLowValue) + "," + Hex(key->dwColorSpaceHighValue) + "}";
}

std::string CapsText(const DDSCAPS2& caps) {
  std::string text = FlagsText(caps.dwCaps, SurfaceCapsFlags());
  if (caps.dwCaps2 != 0) text += ", caps2=" + FlagsText(caps.dwCaps2, SurfaceCaps2Flags());
  return text;
}

// Compares just the depth and stencil flags, the bit depth and the two masks; other differences in
// the request do not stop a match.
bool SameDepthFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
  constexpr DWORD kKinds = DDPF_ZBUFFER | DDPF_STENCILBUFFER;
  return (a.dwFlags & kKinds) == (b.dwFlags & kKinds) && a.dwZBufferBitDepth == b.dwZBufferBitDepth &&
         a.dwZBitMask == b.dwZBitMask && a.dwStencilBitMask == b.dwStencilBitMask;
}

// The pixel format a new surface gets: the one asked for, checked against
// what the adapter can make, or the display mode's.
HRESULT ChooseFormat(const DirectDraw& directDraw, const DDSURFACEDESC2& desc, DWORD caps,
                     DDPIXELFORMAT& format) {
  // The result in format counts only when DD_OK comes back, since some refusals happen after it
  // has been written.
  const AdapterSpec& adapter = directDraw.adapter();
  const bool given = (desc.dwFlags & DDSD_PIXELFORMAT) != 0;
  // A format of another size is not the structure read below, so it is refused before any of its
  // fields are used.
  if (given && desc.ddpfPixelFormat.dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;

  // Depth buffers have no default: a format must be named, and it must be one that some 3D device
  // of the adapter lists.
  if (caps & DDSCAPS_ZBUFFER) {
    if (!given || !IsDepthFormat(desc.ddpfPixelFormat)) return DDERR_INVALIDPIXELFORMAT;
    for (const DeviceSpec3D& device : adapter.devices)
      for (const DDPIXELFORMAT& candidate : device.zBufferFormats)
        if (SameDepthFormat(candidate, desc.ddpfPixelFormat)) {
          // The adapter's own entry is taken rather than the request, so fields SameDepthFormat
          // does not compare come from the list.
          format = candidate;
          return DD_OK;
        }
    return DDERR_INVALIDPIXELFORMAT;
  }
  // Textures without a format also take this path and get the display mode's format without a
  // search of the texture lists.
  if (!given) {
    format = RuntimeOf(directDraw.adapterIndex()).displayMode.ddpfPixelFormat;
    return DD_OK;
  }
  format = desc.ddpfPixelFormat;
  // A depth format is accepted only together with DDSCAPS_ZBUFFER, which was dealt with above.
  if (IsDepthFormat(format)) return DDERR_INVALIDPIXELFORMAT;
  // Of the four-character codes only block-compressed textures are laid out.
  if ((format.dwFlags & DDPF_FOURCC) && (!(caps & DDSCAPS_TEXTURE) || CompressedBlockBytes(format) == 0))
    return DDERR_INVALIDPIXELFORMAT;
  // One match in the list of any 3D device is enough; the flags and bit counts tested further down
  // apply to surfaces that are not textures.
  if (caps & DDSCAPS_TEXTURE) {
    for (const DeviceSpec3D& device : adapter.devices)
      for (const DDPIXELFORMAT& candidate : device.textureFormats)
        if (SameFormat(candidate, format)) return DD_OK;
    return DDERR_INVALIDPIXELFORMAT;
  }
  const DWORD bits = format.dwRGBBitCount;
  if (IsPaletteIndexed(format)) return bits == 8 ? DD_OK : DDERR_INVALIDPIXELFORMAT;
  // What remains must be plain RGB with a whole number of bytes per pixel; the layout and the
  // pixel addresses count in bytes.
  if ((format.dwFlags & DDPF_RGB) == 0) return DDERR_INVALIDPIXELFORMAT;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? DD_OK : DDERR_INVALIDPIXELFORMAT;
}

// How many levels a mipmap chain of this size can have: down to 1 x 1.
DWORD MaxMipLevels(DWORD width, DWORD height) {
  // The longer side decides, because the shorter one stays at 1 once it gets there. For 256 x 64,
  // side is halved eight times before it reaches 1, which gives 9 levels.
  DWORD levels = 1;
  for (DWORD side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

// One surface of a chain as creation plans it; its memory is made once
// every check has passed.
struct Member {
  // The description this member alone is built from: its own size, caps and counts, adapted from
  // the root's.
  DDSURFACEDESC2 desc;
  RowLayout layout;
  // True when the memory is to be charged to the adapter's video memory. It is false for the
  // front, whose memory is the screen, and for managed and system memory members.
  bool takesVideoMemory;
  bool showsScreen;  // the front buffer of a primary surface: the screen is its memory
  std::shared_ptr<PixelMemory> memory = nullptr;
};

}  // namespace

// Answers null when either the bytes or the object holding them cannot be allocated, so callers
// need no exception handling. The height is in rows of the layout, which are block rows for
// compressed formats.
std::shared_ptr<PixelMemory> PixelMemory::Make(DWORD width, DWORD height, LONG pitch) {
  std::vector<BYTE> bytes;
  if (!MakeResourceMemory(bytes, static_cast<std::size_t>(pitch) * height)) return nullptr;
  std::shared_ptr<PixelMemory> memory;
  // If this fails, memory stays null and the bytes are freed on return.
  TryAllocating([&] { memory = std::make_shared<PixelMemory>(width, height, pitch, std::move(bytes)); });
  return memory;
}

PixelMemory::PixelMemory(DWORD width, DWORD height, LONG pitch, std::vector<BYTE> bytes)
    : width(width), height(height), pitch(pitch), bytes(std::move(bytes)) {}

Surface* Surface::From(const void* interfacePointer) { return ObjectBehind<Surface>(interfacePointer); }

// This is the live list itself, not a copy: making or destroying a surface while walking it
// invalidates the iteration. Lose only changes state inside a surface, so it can be called from
// such a loop.
const std::vector<Surface*>& Surface::LiveSurfaces() { return Live(); }

int Surface::adapterIndex() const { return directDraw_.adapterIndex(); }

Surface::Surface(DirectDraw& directDraw, const DDSURFACEDESC2& desc, const DDPIXELFORMAT& format,
                 std::shared_ptr<PixelMemory> memory, bool takesVideoMemory)
    : ComObject(kKind),
      directDraw_(directDraw),
      width_(desc.dwWidth),
      height_(desc.dwHeight),
      format_(format),
      bytesPerPixel_(BytesPerPixel(format)),
      caps_(desc.ddsCaps),
      memory_(std::move(memory)),
      takesVideoMemory_(takesVideoMemory) {
  // What can run out of memory comes first: when it throws, the object
  // has taken nothing yet that its destructor would have to give back.
  RegisterInterface(&version7_, kInterfaceName);
  RegisterInterface(&gamma_, GammaControl::kInterfaceName);
  // With this room the links Create adds afterwards need no allocation and cannot fail halfway
  // through a chain.
  attachments_.reserve(2);  // the next member of its chain and a depth buffer
  Live().push_back(this);
  // The counts and the key are copied only when their flag is set, so a stray value in an
  // unflagged field of the program's description has no effect.
  if (desc.dwFlags & DDSD_MIPMAPCOUNT) mipMapCount_ = desc.dwMipMapCount;
  if (desc.dwFlags & DDSD_BACKBUFFERCOUNT) backBufferCount_ = desc.dwBackBufferCount;
  if (desc.dwFlags & DDSD_CKSRCBLT) {
    hasSourceKey_ = true;
    sourceKey_ = desc.ddckCKSrcBlt;
  }
  // Keeps the DirectDraw object alive as long as the surface, which reaches its adapter's state
  // through it. The destructor gives this reference back.
  directDraw_.AddInternalReference();
  // Adds to the same counter FreeVideoMemory subtracts, so the next Create sees this surface's
  // share as taken.
  if (takesVideoMemory_) VideoMemoryCounter() += VideoBytes();
}

// Other surfaces may point here without holding a reference, so their lists are cleared first. The
// references this surface holds are released afterwards, which can run further destructors.
Surface::~Surface() {
  // Leaving the list first keeps the loop below, and the destructors set off by later releases,
  // from touching this half-destroyed surface.
  std::erase(Live(), this);
  // Links without a reference would be left dangling otherwise, such as the last back buffer's
  // link to the front, or root_ in a member the program still holds.
  for (Surface* other : Live()) {
    std::erase_if(other->attachments_, [this](const Attachment& a) { return a.surface == this; });
    std::erase(other->chain_, this);
    if (other->root_ == this) other->root_ = nullptr;
  }
  // Members of this surface's chain that the program still holds live on
  // as plain surfaces: their links into the chain go first.
  std::vector<Surface*> chain = std::move(chain_);
  // Only the links made by Create go. A depth buffer attached by hand to a back buffer stays
  // attached, as that link holds its own reference.
  for (Surface* member : chain)
    std::erase_if(member->attachments_, [](const Attachment& a) { return !a.holdsReference; });
  // Moved to a local list so that nothing a release sets off can change the list being walked.
  std::vector<Attachment> attachments = std::move(attachments_);
  for (const Attachment& attachment : attachments)
    if (attachment.holdsReference) attachment.surface->ReleaseInternalReference();
  // One release per member matches the reference each was created with, which the chain took over.
  // A member survives this only if someone else holds it.
  for (Surface* member : chain) member->ReleaseInternalReference();
  if (clipper_ != nullptr) clipper_->ReleaseInternalReference();
  if (palette_ != nullptr) palette_->ReleaseInternalReference();
  // Lets the DirectDraw object create another primary surface: Create refuses one while primary()
  // is not null.
  if (directDraw_.primary() == this) directDraw_.SetPrimary(nullptr);
  TakeVideoMemory(false);
  // Last: this may be what keeps the DirectDraw object alive.
  directDraw_.ReleaseInternalReference();
}

// The gamma interface is answered for primary surfaces only; any other request gets null. No
// reference is added here.
IUnknown* Surface::InterfaceFor(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDirectDrawSurface7) return &version7_;
  if (iid == IID_IDirectDrawGammaControl && IsPrimary()) return &gamma_;
  return nullptr;
}

// Textures and other surfaces are counted apart. FreeVideoMemory draws the same line with its
// texturePool argument, so what is charged here and what Create checks there must keep agreeing on
// DDSCAPS_TEXTURE.
DWORD& Surface::VideoMemoryCounter() const {
  AdapterRuntime& runtime = RuntimeOf(adapterIndex());
  return (caps_.dwCaps & DDSCAPS_TEXTURE) ? runtime.textureMemoryUsed : runtime.localMemoryUsed;
}

// Height is in layout rows, so this holds for compressed formats too: 256 x 256 in DXT1 has a
// pitch of 512 and 64 rows, 32768 bytes.
DWORD Surface::VideoBytes() const { return static_cast<DWORD>(memory_->pitch) * memory_->height; }

// A managed texture gives up its video memory but is not marked lost, so it needs no Restore.
// Surfaces in system memory are unaffected. Any other surface is only flagged: its memory_ stays
// until Restore or a flip replaces it.
void Surface::Lose() {
  if (IsManaged()) {
    TakeVideoMemory(false);
    return;
  }
  if ((caps_.dwCaps & DDSCAPS_SYSTEMMEMORY) == 0) lost_ = true;
}

// The pointer is borrowed, with no reference added, and null means no depth buffer.
// AddAttachedSurface uses it to keep a second one from being attached.
Surface* Surface::depthSurface() const {
  for (const Attachment& attachment : attachments_)
    if (attachment.surface->IsDepthBuffer()) return attachment.surface;
  return nullptr;
}

// Follows the link Create made from each level to the next smaller one. Links that hold a
// reference are passed over, and the last level has no such link, so it answers null.
Surface* Surface::nextMipLevel() const {
  if ((caps_.dwCaps & DDSCAPS_MIPMAP) == 0) return nullptr;
  for (const Attachment& attachment : attachments_)
    if (!attachment.holdsReference && (attachment.surface->caps_.dwCaps & DDSCAPS_MIPMAP))
      return attachment.surface;
  return nullptr;
}

// Create fills chain_ on the root alone, so asking any other member gives false.
bool Surface::IsChainMember(const Surface* other) const {
  return std::find(chain_.begin(), chain_.end(), other) != chain_.end();
}

// An attachment fits when it has every bit asked for; further bits do not matter. Caps of zero
// therefore fit the first attachment, whichever it is.
Surface* Surface::FindAttached(const DDSCAPS2& caps) const {
  for (const Attachment& attachment : attachments_) {
    const DDSCAPS2& has = attachment.surface->caps_;
    if ((has.dwCaps & caps.dwCaps) == caps.dwCaps && (has.dwCaps2 & caps.dwCaps2) == caps.dwCaps2)
      return attachment.surface;
  }
  return nullptr;
}

// Built anew from the surface's current state on each call, so the pitch is that of the memory it
// holds now, and the key is the one last set.
DDSURFACEDESC2 Surface::Describe() const {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = width_;
  desc.dwHeight = height_;
  // Blocks have no pitch a program could step pixels by: their size is told.
  if (IsBlockCompressed()) {
    desc.dwFlags |= DDSD_LINEARSIZE;
    desc.dwLinearSize = static_cast<DWORD>(memory_->pitch) * memory_->height;
  } else {
    desc.dwFlags |= DDSD_PITCH;
    desc.lPitch = memory_->pitch;
  }
  desc.ddpfPixelFormat = format_;
  desc.ddsCaps = caps_;
  // Nonzero on the front of a flip chain only: Create clears the count's flag for the back
  // buffers.
  if (backBufferCount_ != 0) {
    desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = backBufferCount_;
  }
  // A level reports the levels from itself down, not those of the whole chain.
  if (caps_.dwCaps & DDSCAPS_MIPMAP) {
    desc.dwFlags |= DDSD_MIPMAPCOUNT;
    desc.dwMipMapCount = mipMapCount_;
  }
  if (hasSourceKey_) {
    desc.dwFlags |= DDSD_CKSRCBLT;
    desc.ddckCKSrcBlt = sourceKey_;
  }
  return desc;
}

// ---- Creation -----------------------------------------------------------

HRESULT Surface::Create(DirectDraw& directDraw, const DDSURFACEDESC2& desc, Surface** made) {
  *made = nullptr;
  // Comes before any look at the description, so even an invalid one gets this answer until a
  // cooperative level is set.
  if (!directDraw.cooperativeLevelSet()) return DDERR_NOCOOPERATIVELEVELSET;
  const int adapterIndex = directDraw.adapterIndex();
  // Caps are ignored unless flagged. A description without them makes a plain surface, which the
  // defaults below place in video memory.
  DDSCAPS2 caps = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps : DDSCAPS2{};
  const bool primary = (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
  const bool flip = (caps.dwCaps & DDSCAPS_FLIP) != 0;
  const bool texture = (caps.dwCaps & DDSCAPS_TEXTURE) != 0;
  const bool managed = (caps.dwCaps2 & kManagedCaps2) != 0;
  const bool systemMemory = (caps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0;
  constexpr DWORD kMemoryCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;

  if ((caps.dwCaps & kMemoryCaps) == kMemoryCaps) return DDERR_INVALIDCAPS;
  // A managed texture has its place chosen by the manager, so naming a memory as well is a
  // contradiction, and managing anything but a texture is refused.
  if (managed && (!texture || (caps.dwCaps & kMemoryCaps) != 0)) return DDERR_INVALIDCAPS;
  if ((caps.dwCaps & DDSCAPS_MIPMAP) && !texture) return DDERR_INVALIDCAPS;
  // A surface is either locked often or seldom.
  constexpr DWORD kHints = DDSCAPS2_HINTDYNAMIC | DDSCAPS2_HINTSTATIC;
  if ((caps.dwCaps2 & kHints) == kHints) return DDERR_INVALIDCAPS;

  // The shape of the chain: a flip chain of 1 + back buffers (made for
  // primary surfaces only), or the levels of a mipmap chain.
  DWORD backBuffers = 0;
  const bool countGiven = (desc.dwFlags & DDSD_BACKBUFFERCOUNT) != 0;
  if (flip || countGiven) {
    // DDSCAPS_FLIP and a back buffer count need each other, and both need a complex primary
    // surface. One without the rest is refused rather than completed.
    if (!flip || !countGiven || (caps.dwCaps & DDSCAPS_COMPLEX) == 0 || !primary) return DDERR_INVALIDCAPS;
    backBuffers = desc.dwBackBufferCount;
    if (backBuffers == 0 || backBuffers > kMaxBackBuffers) return DDERR_INVALIDPARAMS;
    if (!directDraw.exclusive()) return DDERR_NOEXCLUSIVEMODE;
  }

  DDPIXELFORMAT format{};
  DWORD width = desc.dwWidth;
  DWORD height = desc.dwHeight;
  if (primary) {
    // A primary surface takes its size and format from the current display mode, so a description
    // that names them is refused even if the values agree.
    if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    if (directDraw.primary() != nullptr) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    const DDSURFACEDESC2& mode = RuntimeOf(adapterIndex).displayMode;
    width = mode.dwWidth;
    height = mode.dwHeight;
    format = mode.ddpfPixelFormat;
  } else {
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || width == 0 ||
        height == 0)
      return DDERR_INVALIDPARAMS;
    if (HRESULT refused = ChooseFormat(directDraw, desc, caps.dwCaps, format); FAILED(refused))
      return refused;
  }

  // Without a count, or with a count of 0, the chain goes down to 1 x 1.
  DWORD levels = 1;
  if (caps.dwCaps & DDSCAPS_MIPMAP) {
    // A mipmap that is not complex is a single level unless a count says more.
    const bool counted = (desc.dwFlags & DDSD_MIPMAPCOUNT) != 0 && desc.dwMipMapCount != 0;
    const bool complex = (caps.dwCaps & DDSCAPS_COMPLEX) != 0;
    // A 64 x 16 complex mipmap without a count gets 7 levels, and a count of 8 is refused on the
    // next line.
    levels = counted ? desc.dwMipMapCount : complex ? MaxMipLevels(width, height) : 1;
    if (levels > MaxMipLevels(width, height)) return DDERR_INVALIDPARAMS;
    if (levels > 1 && (caps.dwCaps & DDSCAPS_COMPLEX) == 0) return DDERR_INVALIDCAPS;
  }

  // Where the pixels live, as GetCaps reports it afterwards.
  if (!systemMemory && !managed) caps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  // DDSCAPS_FRONTBUFFER is what Flip looks for, so a primary surface made without back buffers
  // cannot be flipped.
  if (primary) caps.dwCaps |= DDSCAPS_VISIBLE | (flip ? DDSCAPS_FRONTBUFFER : 0);
  const bool inVideoMemory = (caps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;

  // The members of the chain, planned without making memory.
  std::vector<Member> members;
  // Reserves the exact number of members, so the push_back calls below do not allocate and need no
  // guard.
  if (!TryAllocating([&] { members.reserve(1 + backBuffers + (levels - 1)); })) return DDERR_OUTOFMEMORY;
  DDSURFACEDESC2 rootDesc = desc;
  rootDesc.dwWidth = width;
  rootDesc.dwHeight = height;
  rootDesc.ddsCaps = caps;
  // The caller's count may be 0, or be set on a surface that is no mipmap. It is dropped here and
  // replaced by the computed number where one applies.
  rootDesc.dwFlags &= ~DDSD_MIPMAPCOUNT;
  if (levels > 1 || (caps.dwCaps & DDSCAPS_MIPMAP)) {
    rootDesc.dwFlags |= DDSD_MIPMAPCOUNT;
    rootDesc.dwMipMapCount = levels;
  }
  std::shared_ptr<PixelMemory> screen;
  // ScreenOf may have to allocate the screen, for example after a mode change dropped it, hence
  // the guard.
  if (primary && !TryAllocating([&] { screen = ScreenOf(adapterIndex); })) return DDERR_OUTOFMEMORY;
  // The screen's own pitch is used, not a computed one, and back buffers share this layout. Flip
  // passes their memory to the screen, and ScreenOf would replace a screen whose pitch differed
  // from the mode's.
  const RowLayout rootLayout =
      primary ? RowLayout{static_cast<uint64_t>(screen->pitch), height} : LayoutFor(format, width, height);
  members.push_back(Member{rootDesc, rootLayout, inVideoMemory && !primary, primary});
  for (DWORD i = 0; i < backBuffers; ++i) {
    DDSURFACEDESC2 back = rootDesc;
    back.dwFlags &= ~DDSD_BACKBUFFERCOUNT;
    back.ddsCaps.dwCaps &= ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE);
    // Only the first back buffer carries this cap, so asking the front for it through
    // GetAttachedSurface finds that one.
    if (i == 0) back.ddsCaps.dwCaps |= DDSCAPS_BACKBUFFER;
    members.push_back(Member{back, rootLayout, true, false});
  }
  for (DWORD level = 1; level < levels; ++level) {
    DDSURFACEDESC2 sub = rootDesc;
    // The shift reaches 0 for the short side of a long surface, and 1 is the floor: level 5 of 64
    // x 16 is 2 x 1.
    sub.dwWidth = std::max<DWORD>(1, width >> level);
    sub.dwHeight = std::max<DWORD>(1, height >> level);
    // With 7 levels in all, level 2 reports 5: itself and the four below it.
    sub.dwMipMapCount = levels - level;
    sub.ddsCaps.dwCaps2 |= DDSCAPS2_MIPMAPSUBLEVEL;
    members.push_back(Member{sub, LayoutFor(format, sub.dwWidth, sub.dwHeight), inVideoMemory, false});
  }

  // Refused before any memory is made, as a driver refuses it: a row no
  // pitch can hold, more than the free video memory, or more system memory
  // than the process has address space left. A pitch below 2^31 and a
  // height below 2^32 keep each product below 2^63, and a chain's levels
  // shrink, so the sums cannot wrap.
  uint64_t videoBytes = 0;
  uint64_t systemBytes = 0;
  for (const Member& member : members) {
    // A width of 0xFFFFFFFF at 4 bytes a pixel gives a pitch of 17179869180, kept whole by the
    // 64-bit layout and refused here. It also makes the later cast to LONG lossless.
    if (member.layout.pitch > kLargestPitch) return DDERR_INVALIDPARAMS;
    // The screen exists already, so a primary surface costs nothing beyond its back buffers.
    if (member.showsScreen) continue;
    const uint64_t bytes = member.layout.pitch * member.layout.rows;
    (member.takesVideoMemory ? videoBytes : systemBytes) += bytes;
  }
  // Only members charged to video memory count here, against the pool for textures or the one for
  // other surfaces. Managed textures are in the system sum, as they start without video memory.
  if (videoBytes > FreeVideoMemory(adapterIndex, texture)) return DDERR_OUTOFVIDEOMEMORY;
  if (systemBytes > process_memory::kAvailableVirtual) return DDERR_OUTOFMEMORY;

  for (Member& member : members) {
    member.memory = member.showsScreen ? screen
                                       : PixelMemory::Make(member.desc.dwWidth, member.layout.rows,
                                                           static_cast<LONG>(member.layout.pitch));
    // Returning frees the memory made so far, since only the planned members hold it and no
    // surface exists yet.
    if (member.memory == nullptr) return DDERR_OUTOFMEMORY;
  }

  // The objects. A member that cannot be made takes the ones made before it
  // with it: the root's last release releases its chain.
  Surface* root = nullptr;
  // Turns a failed allocation into false. The object's pointer is written only after its
  // constructor has finished.
  auto makeMember = [&](const Member& member, Surface** object) {
    return TryAllocating([&] {
      *object = new Surface(directDraw, member.desc, format, member.memory, member.takesVideoMemory);
    });
  };
  if (!makeMember(members[0], &root)) return DDERR_OUTOFMEMORY;
  // Reserved before any member exists, so that adding a new member to the chain cannot fail and
  // leave it without an owner.
  if (!TryAllocating([&] { root->chain_.reserve(members.size() - 1); })) {
    root->ReleaseInternalReference();
    return DDERR_OUTOFMEMORY;
  }
  Surface* previous = root;
  for (std::size_t i = 1; i < members.size(); ++i) {
    Surface* member = nullptr;
    // The members linked so far belong to the root's chain, so releasing the root is the whole
    // cleanup; the member that failed was never made.
    if (!makeMember(members[i], &member)) {
      root->ReleaseInternalReference();
      return DDERR_OUTOFMEMORY;
    }
    // From here the root owns the reference the member was created with. The attachment from the
    // previous member holds none, because a flip chain's links form a ring that could never be
    // released if they did.
    member->root_ = root;
    root->chain_.push_back(member);
    previous->attachments_.push_back(Attachment{member, false});
    previous = member;
  }
  // The last back buffer of a flip chain leads back to the front.
  if (backBuffers > 0) previous->attachments_.push_back(Attachment{root, false});
  // Done last, so a creation that fails never leaves the DirectDraw object pointing at a destroyed
  // primary surface.
  if (primary) directDraw.SetPrimary(root);
  *made = root;
  return DD_OK;
}

// ---- Attachments --------------------------------------------------------

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface7* attachmentInterface) {
  Call call(kInterfaceName, id(), "AddAttachedSurface");
  call.Arg("surface", [&] { return ObjectText(attachmentInterface); });
  SOFT_RETURN_IF_FAULTED(call);
  Surface* attachment = From(attachmentInterface);
  if (attachment == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (attachment == this) return call.Return(DDERR_CANNOTATTACHSURFACE);
  for (const Attachment& existing : attachments_)
    if (existing.surface == attachment) return call.Return(DDERR_SURFACEALREADYATTACHED);
  // Only depth buffers are attached by hand here, onto a surface made for
  // 3D rendering; chains are made whole by CreateSurface. Measured on the
  // real platform, the sizes need not match: the 3D device works where both
  // surfaces have pixels.
  if (!attachment->IsDepthBuffer() || IsDepthBuffer() || (caps_.dwCaps & DDSCAPS_3DDEVICE) == 0)
    return call.Return(DDERR_CANNOTATTACHSURFACE);
  if (depthSurface() != nullptr) return call.Return(DDERR_SURFACEALREADYATTACHED);
  if (!TryAllocating([&] { attachments_.push_back(Attachment{attachment, true}); }))
    return call.Return(DDERR_OUTOFMEMORY);
  attachment->AddInternalReference();
  return call.Return(DD_OK);
}

HRESULT Surface::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* attachmentInterface) {
  Call call(kInterfaceName, id(), "DeleteAttachedSurface");
  call.Arg("flags", [&] { return FlagsText(flags, FlagTable{}); }).Arg("surface", [&] { return ObjectText(attachmentInterface); });
  SOFT_RETURN_IF_FAULTED(call);
  if (flags != 0) return call.Return(DDERR_INVALIDPARAMS);
  std::vector<Surface*> detached;
  if (!TryAllocating([&] { detached.reserve(attachments_.size()); })) return call.Return(DDERR_OUTOFMEMORY);
  if (attachmentInterface == nullptr) {
    // Null detaches everything that was attached by hand.
    for (const Attachment& attachment : attachments_)
      if (attachment.holdsReference) detached.push_back(attachment.surface);
  } else {
    Surface* attachment = From(attachmentInterface);
    if (attachment == nullptr) return call.Return(DDERR_INVALIDPARAMS);
    auto found = std::find_if(attachments_.begin(), attachments_.end(),
                              [attachment](const Attachment& a) { return a.surface == attachment; });
    if (found == attachments_.end()) return call.Return(DDERR_CANNOTDETACHSURFACE);
    if (!found->holdsReference) return call.Return(DDERR_CANNOTDETACHSURFACE);
    detached.push_back(attachment);
  }
  for (Surface* surface : detached)
    std::erase_if(attachments_, [surface](const Attachment& a) { return a.surface == surface; });
  call.Return(DD_OK);
  for (Surface* surface : detached) surface->ReleaseInternalReference();
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface7** found) {
  Call call(kInterfaceName, id(), "GetAttachedSurface");
  call.Arg("caps", [&] { return caps == nullptr ? "null" : CapsText(*caps); });
  if (found != nullptr) *found = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (caps == nullptr || found == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  Surface* attached = FindAttached(*caps);
  if (attached == nullptr) return call.Return(DDERR_NOTFOUND);
  attached->AddInternalReference();
  *found = attached->version7();
  call.Arg("surface", [&] { return ObjectText(*found); });
  return call.Return(DD_OK);
}

// ---- Description --------------------------------------------------------

HRESULT Surface::GetCaps(LPDDSCAPS2 caps) {
  Call call(kInterfaceName, id(), "GetCaps");
  SOFT_RETURN_IF_FAULTED(call);
  if (caps == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *caps = caps_;
  call.Arg("caps", [&] { return CapsText(caps_); });
  return call.Return(DD_OK);
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
  Call call(kInterfaceName, id(), "GetSurfaceDesc");
  call.Arg("desc", [&] { return SizedText(desc); });
  SOFT_RETURN_IF_FAULTED(call);
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return call.Return(DDERR_INVALIDPARAMS);
  *desc = Describe();
  call.Arg("size", [&] { return Decimal(width_) + "x" + Decimal(height_); }).Arg("format", [&] { return FormatText(format_); });
  return call.Return(DD_OK);
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
  Call call(kInterfaceName, id(), "GetPixelFormat");
  call.Arg("format", [&] { return SizedText(format); });
  SOFT_RETURN_IF_FAULTED(call);
  if (format == nullptr || format->dwSize != sizeof(DDPIXELFORMAT)) return call.Return(DDERR_INVALIDPARAMS);
  *format = format_;
  call.Arg("is", [&] { return FormatText(format_); });
  return call.Return(DD_OK);
}

HRESULT Surface::GetDDInterface(LPVOID* directDraw) {
  Call call(kInterfaceName, id(), "GetDDInterface");
  SOFT_RETURN_IF_FAULTED(call);
  if (directDraw == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  directDraw_.AddInternalReference();
  *directDraw = directDraw_.version7();
  call.Arg("directDraw", [&] { return ObjectText(*directDraw); });
  return call.Return(DD_OK);
}

// ---- Locks and device contexts -----------------------------------------

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE /*event*/) {
  Call call(kInterfaceName, id(), "Lock");
  call.Arg("rect", [&] { return RectText(rect); }).Arg("flags", [&] { return FlagsText(flags, LockFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return call.Return(DDERR_INVALIDPARAMS);
  if (rect != nullptr &&
      (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
       rect->right > static_cast<LONG>(width_) || rect->bottom > static_cast<LONG>(height_)))
    return call.Return(DDERR_INVALIDPARAMS);
  // A compressed surface is locked from the corner of a block.
  if (rect != nullptr && IsBlockCompressed() && (rect->left % 4 != 0 || rect->top % 4 != 0))
    return call.Return(DDERR_INVALIDPARAMS);
  if (lost_) return call.Return(DDERR_SURFACELOST);
  if (IsBusy()) return call.Return(DDERR_SURFACEBUSY);
  *desc = Describe();
  desc->dwFlags |= DDSD_LPSURFACE;
  desc->lpSurface = pixels();
  if (rect != nullptr && IsBlockCompressed())
    desc->lpSurface = pixels() + static_cast<std::ptrdiff_t>(rect->top / 4) * pitch() +
                      static_cast<std::ptrdiff_t>(rect->left / 4) * CompressedBlockBytes(format_);
  else if (rect != nullptr)
    desc->lpSurface = PixelAddress(rect->left, rect->top);
  locked_ = true;
  call.Arg("pitch", [&] { return Decimal(pitch()); });
  return call.Return(DD_OK);
}

HRESULT Surface::Unlock(LPRECT rect) {
  Call call(kInterfaceName, id(), "Unlock");
  call.Arg("rect", [&] { return RectText(rect); });
  SOFT_RETURN_IF_FAULTED(call);
  if (!locked_) return call.Return(DDERR_NOTLOCKED);
  locked_ = false;
  return call.Return(DD_OK);
}

HRESULT Surface::GetDC(HDC* dc) {
  Call call(kInterfaceName, id(), "GetDC");
  if (dc != nullptr) *dc = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (dc == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (lost_) return call.Return(DDERR_SURFACELOST);
  if (dcOut_) return call.Return(DDERR_DCALREADYCREATED);
  if (locked_) return call.Return(DDERR_SURFACEBUSY);
  if (IsBlockCompressed()) return call.Return(DDERR_CANTCREATEDC);
  dcOut_ = true;
  dc_ = DeviceContextFor(id());
  *dc = dc_;
  call.Arg("dc", [&] { return DeviceContextText(dc_); });
  return call.Return(DD_OK);
}

HRESULT Surface::ReleaseDC(HDC dc) {
  Call call(kInterfaceName, id(), "ReleaseDC");
  call.Arg("dc", [&] { return DeviceContextText(dc); });
  SOFT_RETURN_IF_FAULTED(call);
  if (!dcOut_) return call.Return(DDERR_NODC);
  if (dc != dc_) return call.Return(DDERR_INVALIDPARAMS);
  dcOut_ = false;
  dc_ = nullptr;
  return call.Return(DD_OK);
}

// ---- Colour keys, clipper and palette ----------------------------------

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
  Call call(kInterfaceName, id(), "SetColorKey");
  call.Arg("flags", [&] { return FlagsText(flags, ColorKeyFlags()); }).Arg("key", [&] { return KeyText(key); });
  SOFT_RETURN_IF_FAULTED(call);
  constexpr DWORD kKinds = DDCKEY_SRCBLT | DDCKEY_DESTBLT | DDCKEY_SRCOVERLAY | DDCKEY_DESTOVERLAY;
  const DWORD kind = flags & kKinds;
  if ((flags & ~(kKinds | DDCKEY_COLORSPACE)) != 0 || kind == 0 || (kind & (kind - 1)) != 0)
    return call.Return(DDERR_INVALIDPARAMS);
  // Only source keys for blits are kept by this platform.
  if (kind != DDCKEY_SRCBLT) return call.Return(DDERR_UNSUPPORTED);
  if (key == nullptr) {
    hasSourceKey_ = false;
    return call.Return(DD_OK);
  }
  hasSourceKey_ = true;
  sourceKey_ = *key;
  // Without DDCKEY_COLORSPACE a key is the single value of its low end.
  if ((flags & DDCKEY_COLORSPACE) == 0) sourceKey_.dwColorSpaceHighValue = key->dwColorSpaceLowValue;
  return call.Return(DD_OK);
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
  Call call(kInterfaceName, id(), "GetColorKey");
  call.Arg("flags", [&] { return FlagsText(flags, ColorKeyFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (key == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  // Only source keys are ever set here, so any other single kind has none.
  const bool otherKind = flags == DDCKEY_DESTBLT || flags == DDCKEY_SRCOVERLAY || flags == DDCKEY_DESTOVERLAY;
  if (otherKind) return call.Return(DDERR_NOCOLORKEY);
  if (flags != DDCKEY_SRCBLT) return call.Return(DDERR_INVALIDPARAMS);
  if (!hasSourceKey_) return call.Return(DDERR_NOCOLORKEY);
  *key = sourceKey_;
  call.Arg("key", [&] { return KeyText(key); });
  return call.Return(DD_OK);
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipperInterface) {
  Call call(kInterfaceName, id(), "SetClipper");
  call.Arg("clipper", [&] { return ObjectText(clipperInterface); });
  SOFT_RETURN_IF_FAULTED(call);
  Clipper* clipper = nullptr;
  if (clipperInterface != nullptr) {
    clipper = Clipper::From(clipperInterface);
    if (clipper == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  }
  if (clipper == clipper_) return call.Return(DD_OK);
  Clipper* previous = clipper_;
  if (clipper != nullptr) clipper->AddInternalReference();
  clipper_ = clipper;
  call.Return(DD_OK);
  if (previous != nullptr) previous->ReleaseInternalReference();
  return DD_OK;
}

HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* clipper) {
  Call call(kInterfaceName, id(), "GetClipper");
  if (clipper != nullptr) *clipper = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (clipper == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (clipper_ == nullptr) return call.Return(DDERR_NOCLIPPERATTACHED);
  clipper_->AddInternalReference();
  *clipper = clipper_->asInterface();
  call.Arg("clipper", [&] { return ObjectText(*clipper); });
  return call.Return(DD_OK);
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE paletteInterface) {
  Call call(kInterfaceName, id(), "SetPalette");
  call.Arg("palette", [&] { return ObjectText(paletteInterface); });
  SOFT_RETURN_IF_FAULTED(call);
  Palette* palette = nullptr;
  if (paletteInterface != nullptr) {
    palette = Palette::From(paletteInterface);
    if (palette == nullptr) return call.Return(DDERR_INVALIDPARAMS);
    if (!IsPaletteIndexed(format_)) return call.Return(DDERR_INVALIDPIXELFORMAT);
  }
  if (palette == palette_) return call.Return(DD_OK);
  Palette* previous = palette_;
  if (palette != nullptr) palette->AddInternalReference();
  palette_ = palette;
  call.Return(DD_OK);
  if (previous != nullptr) previous->ReleaseInternalReference();
  return DD_OK;
}

HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE* palette) {
  Call call(kInterfaceName, id(), "GetPalette");
  if (palette != nullptr) *palette = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (palette == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  if (palette_ == nullptr) return call.Return(DDERR_NOPALETTEATTACHED);
  palette_->AddInternalReference();
  *palette = palette_->asInterface();
  call.Arg("palette", [&] { return ObjectText(*palette); });
  return call.Return(DD_OK);
}

// ---- Loss, restoration and flipping ------------------------------------

HRESULT Surface::IsLostCall() {
  Call call(kInterfaceName, id(), "IsLost");
  SOFT_RETURN_IF_FAULTED(call);
  // Reports this surface's own flag. The other members of a chain are not consulted, though Flip
  // refuses if any of them is lost.
  return call.Return(lost_ ? DDERR_SURFACELOST : DD_OK);
}

HRESULT Surface::Restore() {
  Call call(kInterfaceName, id(), "Restore");
  SOFT_RETURN_IF_FAULTED(call);
  // The buffers and levels of a chain come back with their root.
  if (root_ != nullptr) return call.Return(DDERR_IMPLICITLYCREATED);
  // Only a primary surface depends on the display mode; others come back in whatever mode is
  // current.
  if (IsPrimary()) {
    std::shared_ptr<PixelMemory> screen;
    if (!TryAllocating([&] { screen = ScreenOf(adapterIndex()); })) return call.Return(DDERR_OUTOFMEMORY);
    const DDPIXELFORMAT& modeFormat = RuntimeOf(adapterIndex()).displayMode.ddpfPixelFormat;
    // A primary surface keeps the size and format it was created with. If the mode now differs it
    // stays lost, and the program can create a new one or return to the old mode.
    if (screen->width != width_ || screen->height != height_ || !SameFormat(modeFormat, format_))
      return call.Return(DDERR_WRONGMODE);
    // A mode change dropped the old screen, so the surface joins the one ScreenOf answers, which
    // starts out zeroed if it was just made. A surface that is not lost keeps its memory.
    if (lost_) memory_ = screen;
  }
  lost_ = false;
  // The members only lose their flag; they go on with the memory they had.
  for (Surface* member : chain_) member->lost_ = false;
  return call.Return(DD_OK);
}

HRESULT Surface::Flip(IDirectDrawSurface7* targetInterface, DWORD flags) {
  Call call(kInterfaceName, id(), "Flip");
  call.Arg("target", [&] { return ObjectText(targetInterface); }).Arg("flags", [&] { return FlagsText(flags, FlipFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if ((caps_.dwCaps & DDSCAPS_FRONTBUFFER) == 0 || chain_.empty()) return call.Return(DDERR_NOTFLIPPABLE);
  Surface* target = nullptr;
  if (targetInterface != nullptr) {
    target = From(targetInterface);
    if (target == nullptr || !IsChainMember(target)) return call.Return(DDERR_INVALIDPARAMS);
  }
  if (!directDraw_.exclusive()) return call.Return(DDERR_NOEXCLUSIVEMODE);
  if (lost_ || std::any_of(chain_.begin(), chain_.end(), [](const Surface* s) { return s->lost_; }))
    return call.Return(DDERR_SURFACELOST);
  if (IsBusy() || std::any_of(chain_.begin(), chain_.end(), [](const Surface* s) { return s->IsBusy(); }))
    return call.Return(DDERR_SURFACEBUSY);
  if (target != nullptr) {
    std::swap(memory_, target->memory_);
  } else {
    // The front shows what the first back buffer held, each back buffer
    // takes the next one's memory, and the last takes the old front's.
    std::shared_ptr<PixelMemory> shown = memory_;
    memory_ = chain_.front()->memory_;
    for (std::size_t i = 0; i + 1 < chain_.size(); ++i) chain_[i]->memory_ = chain_[i + 1]->memory_;
    chain_.back()->memory_ = std::move(shown);
  }
  RuntimeOf(adapterIndex()).screen = memory_;
  return call.Return(DD_OK);
}

}  // namespace soft

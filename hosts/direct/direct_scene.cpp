#include "hosts/direct/direct_scene.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "hosts/direct/direct_support.h"
#include "resources/mip_filter.h"

namespace {

constexpr float kPi = 3.14159265f;

// The vertex structs mirror the format codes below field by field. Direct3D finds the fields by
// the code alone, so a field added or moved here needs the same change there.
struct GroundVertex {
  float x, y, z, nx, ny, nz, u, v;
};
struct MeshVertex {
  float x, y, z, nx, ny, nz;
  DWORD diffuse;
};
// With rhw in the format the positions are already in pixels, and Direct3D neither transforms nor
// lights these vertices.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
struct TestQuadVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};

constexpr DWORD kGroundFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD kMeshFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
constexpr DWORD kScreenFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kTestQuadFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

constexpr int kGroundCells = 16;
constexpr float kGroundNear = 1.0f, kGroundFar = 49.0f, kGroundHalfWidth = 24.0f;
constexpr DWORD kKey565 = 0xF81F;
constexpr DWORD kNoColorKey = 0xFFFFFFFF;
constexpr int kGroundMipLevels = 8;

// The camera of the scene and the device's far plane.
constexpr float kCameraPosition[3] = {-2.0f, 0.0f, 3.2f};
constexpr float kCameraPitch = -0.28f;
constexpr float kCameraZoom = 0.7f;

// Corners run top left, top right, bottom left, bottom right; the two triangles share the edge
// from 1 to 2 and wind the same way.
constexpr WORD kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
// The quad pattern once per cube face, moved on by 4 each time, so it depends on CreateMesh adding
// four vertices a face in that corner order.
constexpr WORD kMeshIndices[36] = {0,  1,  2,  2,  1,  3,  4,  5,  6,  6,  5,  7,  8,  9,  10, 10, 9,  11,
                                   12, 13, 14, 14, 13, 15, 16, 17, 18, 18, 17, 19, 20, 21, 22, 22, 21, 23};
// A square of 20 pixels in the top left corner, its corners white, red, green and blue. The alpha
// of 0 does not hide it, because DrawSprites leaves blending off.
constexpr TestQuadVertex kTestQuad[4] = {
    {0.0f, 0.0f, 0.1f, 0.1f, 0x00FFFFFF, 0, 0.0f, 0.0f},
    {20.0f, 0.0f, 0.1f, 0.1f, 0x00FF0000, 0, 0.0f, 0.0f},
    {0.0f, 20.0f, 0.1f, 0.1f, 0x0000FF00, 0, 0.0f, 0.0f},
    {20.0f, 20.0f, 0.1f, 0.1f, 0x000000FF, 0, 0.0f, 0.0f},
};

// Rows are sent from first to last, so a state listed twice ends with its later value.
struct StateValue {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// The device's start-up render states, in its order.
constexpr StateValue kInitialRenderStates[] = {
    {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE}, {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
    {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE}, {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRENDERSTATE_LINEPATTERN, 0xFFFF0001},
    {D3DRENDERSTATE_ZWRITEENABLE, 1}, {D3DRENDERSTATE_ALPHATESTENABLE, 0}, {D3DRENDERSTATE_LASTPIXEL, 0},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}, {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRENDERSTATE_ALPHAREF, 0xFF}, {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_DITHERENABLE, 0}, {D3DRENDERSTATE_ALPHABLENDENABLE, 0}, {D3DRENDERSTATE_FOGENABLE, 0},
    {D3DRENDERSTATE_SPECULARENABLE, 0}, {D3DRENDERSTATE_STIPPLEDALPHA, 0}, {D3DRENDERSTATE_FOGCOLOR, 0},
    {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE}, {D3DRENDERSTATE_EDGEANTIALIAS, 0},
    {D3DRENDERSTATE_COLORKEYENABLE, 0}, {D3DRENDERSTATE_ZBIAS, 0}, {D3DRENDERSTATE_RANGEFOGENABLE, 0},
    {D3DRENDERSTATE_STENCILENABLE, 0}, {D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP}, {D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS}, {D3DRENDERSTATE_STENCILREF, 0},
    {D3DRENDERSTATE_STENCILMASK, 0}, {D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRENDERSTATE_WRAP0, 0}, {D3DRENDERSTATE_WRAP1, 0},
    {D3DRENDERSTATE_WRAP2, 0}, {D3DRENDERSTATE_WRAP3, 0}, {D3DRENDERSTATE_WRAP4, 0}, {D3DRENDERSTATE_WRAP5, 0},
    {D3DRENDERSTATE_WRAP6, 0}, {D3DRENDERSTATE_WRAP7, 0}, {D3DRENDERSTATE_CLIPPING, 1},
    {D3DRENDERSTATE_LIGHTING, 1}, {D3DRENDERSTATE_EXTENTS, 0}, {D3DRENDERSTATE_AMBIENT, 0},
    {D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE}, {D3DRENDERSTATE_COLORVERTEX, 0},
    {D3DRENDERSTATE_LOCALVIEWER, 0}, {D3DRENDERSTATE_NORMALIZENORMALS, 0},
    {D3DRENDERSTATE_COLORKEYBLENDENABLE, 0}, {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_DISABLE},
    {D3DRENDERSTATE_CLIPPLANEENABLE, 0},
    // The device's cached fill, cull and shade modes, sent again.
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID}, {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
};

struct StageValue {
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};
// Colour and alpha are both texture times diffuse; a white, opaque diffuse therefore shows the
// texture unchanged.
constexpr StageValue kStageZeroSetup[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
};


D3DMATERIAL7 Material(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DCOLORVALUE specular, D3DCOLORVALUE emissive,
                      float power) {
  D3DMATERIAL7 material{};
  material.diffuse = diffuse;
  material.ambient = ambient;
  material.specular = specular;
  material.emissive = emissive;
  material.power = power;
  return material;
}

// The materials are constants, while SetMaterial takes a pointer to non-const data, so each user
// passes a local copy.
const D3DMATERIAL7 kDefaultMaterial = Material(Colour(1, 1, 1), Colour(0.3f, 0.3f, 0.3f), Colour(1, 1, 1), Colour(0, 0, 0), 0);
const D3DMATERIAL7 kGroundMaterial = Material(Colour(1, 1, 1), Colour(1, 1, 1), Colour(0, 0, 0), Colour(0, 0, 0), 0);
const D3DMATERIAL7 kMeshMaterial =
    Material(Colour(0.85f, 0.25f, 0.2f), Colour(0.6f, 0.2f, 0.2f), Colour(1, 1, 1), Colour(0.05f, 0, 0), 24);






D3DMATRIX TurnAboutZ(float angle, float x, float y, float z) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DMATRIX m = Identity();
  // The rotation takes +x towards +y and applies before the move in the fourth row, so the object
  // turns about its own origin.
  m._11 = c, m._12 = s;
  m._21 = -s, m._22 = c;
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

// White leaves the texture's colours as they are. Depth 0.05 matches a point only about 1.05 units
// ahead of the camera, so the sprites pass the depth test against anything farther away.
ScreenVertex Corner(float x, float y, float u, float v) { return ScreenVertex{x, y, 0.05f, 1.0f, 0xFFFFFFFF, u, v}; }

// Drops the low bits of each channel: 255, 220, 0 becomes 31, 55, 0, which is 0xFEE0.
uint16_t Rgb565(int r, int g, int b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }


// Calls fill for each texel of a locked surface. Pixel must be as wide as the surface's pixels,
// and rows are found through lPitch because they may be longer than the visible width.
template <typename Pixel, typename Fill>
void FillLocked(const DDSURFACEDESC2& locked, Fill fill) {
  for (DWORD y = 0; y < locked.dwHeight; ++y) {
    auto* row = reinterpret_cast<Pixel*>(static_cast<uint8_t*>(locked.lpSurface) + static_cast<std::ptrdiff_t>(y) * locked.lPitch);
    for (DWORD x = 0; x < locked.dwWidth; ++x) row[x] = static_cast<Pixel>(fill(x, y));
  }
}

// The result points into the locked memory, so it may be used only until the surface is unlocked.
TextureDesc DescOfLocked(const DDSURFACEDESC2& locked, DWORD colorKey) {
  const DDPIXELFORMAT& f = locked.ddpfPixelFormat;
  return TextureDesc{locked.dwWidth, locked.dwHeight, f.dwRGBBitCount, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask,
                     f.dwRGBAlphaBitMask, colorKey, static_cast<int32_t>(locked.lPitch), locked.lpSurface, nullptr};
}

// 15.5 is the middle of texels 0 to 31, so this serves 32-texel textures only.
float DistanceFromCentre(DWORD x, DWORD y) {
  const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
  return std::sqrt(dx * dx + dy * dy);
}

// The device's choice of depth format: with stencil when the 3D device has
// stencil caps, else plain depth of at least 16 bits; the first that fits.
HRESULT CALLBACK AcceptDepthFormat(LPDDPIXELFORMAT candidate, LPVOID context) {
  // The context is both request and answer: non-zero flags on entry ask for stencil, and an
  // accepted format overwrites them. The enumeration must stop right there, or the next candidate
  // would be judged by the answer. If nothing fits, the structure stays as the caller filled it.
  auto& request = *static_cast<DDPIXELFORMAT*>(context);
  const bool stencilAsked = request.dwFlags != 0;
  const bool accepted = stencilAsked ? candidate->dwZBufferBitDepth >= 16 && candidate->dwStencilBitDepth > 0
                                     : candidate->dwFlags == DDPF_ZBUFFER && candidate->dwZBufferBitDepth >= 16;
  if (!accepted) return DDENUMRET_OK;
  request = *candidate;
  return DDENUMRET_CANCEL;
}

// The 3D devices the module keeps: hardware rasterizers, and hardware
// transform devices other than the reference one.
struct DeviceChoice {
  D3DDEVICEDESC7 devices[2]{};
  int count = 0;
};

HRESULT CALLBACK CollectDevice(LPSTR, LPSTR, LPD3DDEVICEDESC7 desc, LPVOID context) {
  auto& choice = *static_cast<DeviceChoice*>(context);
  const bool accepted = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) ||
                        ((desc->dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && desc->deviceGUID != IID_IDirect3DRefDevice);
  // Only the first two devices are stored, while count goes on, so a count above 2 says that more
  // were accepted than are held.
  if (accepted && choice.count < 2) choice.devices[choice.count] = *desc;
  if (accepted) ++choice.count;
  return D3DENUMRET_OK;
}

}  // namespace

// Wraps a device call to count it and passes the result through, so that SUCCEEDED can still be
// applied outside.
HRESULT DirectScene::Count(HRESULT result) {
  ++calls_;
  return result;
}

DirectScene::~DirectScene() { Shutdown(); }

bool DirectScene::Start(HWND window, int width, int height, std::string& reason, int draws) {
  width_ = width;
  height_ = height;
  heavy_ = draws > 0;
  if (!StartDirectDraw(window, reason) || !StartDirect3D(reason)) return false;
  if (heavy_) return CreateHeavyScene(draws, reason);
  return CreateTextures(reason) && CreateMesh(reason) && (CreateLighting(), true);
}

bool DirectScene::StartDirectDraw(HWND window, std::string& reason) {
  if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw_), IID_IDirectDraw7, nullptr))) {
    reason = "DirectDrawCreateEx failed";
    return false;
  }
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  directDraw_->GetCaps(&caps, nullptr);
  DDSURFACEDESC2 desktop{};
  desktop.dwSize = sizeof desktop;
  directDraw_->GetDisplayMode(&desktop);
  if (!(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) || desktop.ddpfPixelFormat.dwRGBBitCount != 32) {
    reason = "the device would go full screen here: the direct program renders only into a 32-bit window";
    return false;
  }
  // The 3D device is chosen before the primary surface, which takes the
  // anti-aliasing hint from its caps.
  if (FAILED(directDraw_->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D_)))) {
    reason = "no IDirect3D7";
    return false;
  }
  DeviceChoice choice;
  direct3D_->EnumDevices(CollectDevice, &choice);
  if (choice.count == 0) {
    reason = "no hardware 3D device";
    return false;
  }
  deviceDesc_ = choice.devices[0];
  // Of exactly two devices the second is taken if it is the one with hardware transform and
  // lighting; otherwise the first one found stays.
  if (choice.count == 2 && choice.devices[1].deviceGUID == IID_IDirect3DTnLHalDevice) deviceDesc_ = choice.devices[1];
  deviceName_ = deviceDesc_.deviceGUID == IID_IDirect3DTnLHalDevice ? "T&L HAL"
                : deviceDesc_.deviceGUID == IID_IDirect3DHALDevice  ? "HAL"
                                                                    : "other";

  // DirectDraw wants the cooperative level set before any surface is created.
  directDraw_->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_ALLOWREBOOT);
  DDSURFACEDESC2 primaryDesc{};
  primaryDesc.dwSize = sizeof primaryDesc;
  primaryDesc.dwFlags = DDSD_CAPS;
  primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if ((deviceDesc_.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) && width_ <= 640 && height_ <= 480)
    primaryDesc.ddsCaps.dwCaps2 |= DDSCAPS2_HINTANTIALIASING;
  if (FAILED(directDraw_->CreateSurface(&primaryDesc, &primary_, nullptr))) {
    reason = "no primary surface";
    return false;
  }
  RECT client{};
  GetClientRect(window, &client);
  // The primary surface spans the desktop, so Present needs the client area in screen coordinates.
  // A client area of 640x480 at (100, 130) gives windowRect_ 100, 130, 740, 610 and renderRect_ 0,
  // 0, 640, 480.
  POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  windowRect_ = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  renderRect_ = RECT{0, 0, windowRect_.right - windowRect_.left, windowRect_.bottom - windowRect_.top};

  // The clipper keeps Present's blit within the visible part of the window. The primary surface
  // holds its own reference, so the local one is given back at once.
  IDirectDrawClipper* clipper = nullptr;
  if (SUCCEEDED(directDraw_->CreateClipper(0, &clipper, nullptr))) {
    clipper->SetHWnd(0, window);
    primary_->SetClipper(clipper);
    clipper->Release();
  }
  DDSURFACEDESC2 backDesc{};
  backDesc.dwSize = sizeof backDesc;
  backDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  // A plain off-screen surface serves as render target, since a windowed program cannot flip;
  // DDSCAPS_3DDEVICE is what lets CreateDevice accept it.
  backDesc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  backDesc.dwWidth = static_cast<DWORD>(renderRect_.right);
  backDesc.dwHeight = static_cast<DWORD>(renderRect_.bottom);
  if (FAILED(directDraw_->CreateSurface(&backDesc, &backBuffer_, nullptr))) {
    reason = "no back buffer";
    return false;
  }
  return true;
}

bool DirectScene::StartDirect3D(std::string& reason) {
  DDPIXELFORMAT depth{};
  // A non-zero flag is how AcceptDepthFormat is asked for stencil; the callback then replaces the
  // whole structure.
  if (deviceDesc_.dwStencilCaps != 0) depth.dwFlags = DDPF_STENCILBUFFER;
  direct3D_->EnumZBufferFormats(deviceDesc_.deviceGUID, AcceptDepthFormat, &depth);
  DWORD stencilBits = depth.dwStencilBitDepth;
  // A stencil format is kept only at 32 bits in all. One of 16 bits with 1 of stencil is given up
  // for a second search with the flags at zero, which asks for plain depth; the stencil bits must
  // then be read again.
  if (depth.dwZBufferBitDepth != 32 && deviceDesc_.dwStencilCaps != 0 && stencilBits != 0) {
    depth = DDPIXELFORMAT{};
    direct3D_->EnumZBufferFormats(deviceDesc_.deviceGUID, AcceptDepthFormat, &depth);
    stencilBits = depth.dwStencilBitDepth;
  }
  stencil_ = deviceDesc_.dwStencilCaps != 0 && stencilBits != 0;
  // An enumerated format carries its own size, so a size still zero shows that no candidate was
  // accepted.
  if (depth.dwSize != sizeof(DDPIXELFORMAT)) {
    reason = "no depth format";
    return false;
  }
  DDSURFACEDESC2 zDesc{};
  zDesc.dwSize = sizeof zDesc;
  zDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  zDesc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  zDesc.dwWidth = static_cast<DWORD>(renderRect_.right);
  zDesc.dwHeight = static_cast<DWORD>(renderRect_.bottom);
  zDesc.ddpfPixelFormat = depth;
  // The depth buffer must be attached before CreateDevice, because the device picks it up from its
  // render target.
  if (FAILED(directDraw_->CreateSurface(&zDesc, &zBuffer_, nullptr)) || FAILED(backBuffer_->AddAttachedSurface(zBuffer_)) ||
      FAILED(direct3D_->CreateDevice(deviceDesc_.deviceGUID, backBuffer_, &device_))) {
    reason = "no depth buffer or 3D device";
    return false;
  }
  D3DVIEWPORT7 viewport{0, 0, static_cast<DWORD>(renderRect_.right), static_cast<DWORD>(renderRect_.bottom), 0.0f, 1.0f};
  D3DRECT whole{0, 0, renderRect_.right, renderRect_.bottom};
  device_->SetViewport(&viewport);
  device_->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  ApplyInitialState();
  // The aspect comes from the real client area, while width_ and height_, as passed to Start,
  // place the sprites and the image.
  projection_ = Projection(kCameraZoom, static_cast<float>(renderRect_.right), static_cast<float>(renderRect_.bottom));
  view_ = CameraView(kCameraPosition, kCameraPitch);
  return true;
}

void DirectScene::ApplyInitialState() {
  for (const StateValue& row : kInitialRenderStates) device_->SetRenderState(row.state, row.value);
  for (const StageValue& row : kStageZeroSetup) device_->SetTextureStageState(0, row.state, row.value);
  device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRENDERSTATE_ZVISIBLE, 0);
  device_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
  device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
  device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
  device_->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
  device_->SetRenderState(D3DRENDERSTATE_COLORVERTEX, 0);
  device_->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, 0);
  DWORD lighting = 0;
  device_->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting);
  lightingOn_ = lighting != 0;
  // The device's initial fog range.
  device_->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatBits(1.0f));
  device_->SetRenderState(D3DRENDERSTATE_FOGEND, FloatBits(100.0f));
  D3DMATERIAL7 material = kDefaultMaterial;
  device_->SetMaterial(&material);
}

bool DirectScene::CreateTextures(std::string& reason) {
  // A managed texture chain of the given levels; 0 levels: a plain texture.
  const auto createTexture = [&](DWORD size, DDPIXELFORMAT format, DWORD colorKey, DWORD levels) {
    DDSCAPS2 textureCaps{};
    textureCaps.dwCaps = DDSCAPS_TEXTURE;
    DWORD total = 0, free = 0;
    // A failed query counts as no free memory, which leads to a texture without mipmap levels.
    if (FAILED(directDraw_->GetAvailableVidMem(&textureCaps, &total, &free))) free = 0;
    if (!(deviceDesc_.dpcTriCaps.dwTextureFilterCaps & kMipmapFilterCaps) || free < kMipmapMemoryFloor) levels = 0;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = size;
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTSTATIC;
    if (colorKey != kNoColorKey) {
      desc.dwFlags |= DDSD_CKSRCBLT;
      // Low and high ends are equal, so exactly one colour is transparent.
      desc.ddckCKSrcBlt = DDCOLORKEY{colorKey, colorKey};
    }
    if (levels != 0) {
      desc.dwFlags |= DDSD_MIPMAPCOUNT;
      desc.dwMipMapCount = levels;
      desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    IDirectDrawSurface7* surface = nullptr;
    // The result is not tested here: a surface that is still null makes lock return false, and the
    // caller reports it there.
    directDraw_->CreateSurface(&desc, &surface, nullptr);
    return surface;
  };
  const auto lock = [](IDirectDrawSurface7* surface, DDSURFACEDESC2& locked) {
    // Cleared on each use, since one descriptor serves several surfaces in turn and must carry its
    // size before Lock.
    locked = DDSURFACEDESC2{};
    locked.dwSize = sizeof locked;
    return surface != nullptr && SUCCEEDED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr));
  };
  const DDPIXELFORMAT rgb565 = RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0);
  const DDPIXELFORMAT argb4444 = RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);

  ground_ = createTexture(128, rgb565, kNoColorKey, kGroundMipLevels);
  DDSURFACEDESC2 top{};
  if (!lock(ground_, top)) {
    reason = "no ground texture";
    return false;
  }
  FillLocked<uint16_t>(top, [](DWORD x, DWORD y) {
    // Bricks of 32 by 16 texels with joints 2 wide; odd rows are shifted by half a brick. At y = 4
    // the upright joints start at x = 0 and 32, at y = 20 at x = 16 and 48. The pattern repeats
    // after 32 texels both ways, so it wraps at 128 without a seam.
    const bool mortar = y % 16 < 2 || (x + (y / 16 % 2) * 16) % 32 < 2;
    // Runs from 0 to 39, which keeps red at 189 or less and green at 79 or less.
    const int shade = static_cast<int>((x * 7 + y * 13) % 40);
    return mortar ? Rgb565(200, 200, 190) : Rgb565(150 + shade, 60 + shade / 2, 40);
  });
  ground_->Unlock(nullptr);
  // The smaller levels, each filtered from the top one, as the device makes them.
  if (lock(ground_, top)) {
    // source points into the top level, which therefore stays locked until the loop is done.
    const TextureDesc source = DescOfLocked(top, kNoColorKey);
    IDirectDrawSurface7* level = ground_;
    DDSCAPS2 mipCaps{};
    mipCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface7* next = nullptr;
    // Ends when a level has no smaller one attached; for a texture made without levels that is at
    // once.
    while (SUCCEEDED(level->GetAttachedSurface(&mipCaps, &next))) {
      next->Release();  // the chain keeps it alive
      level = next;
      DDSURFACEDESC2 locked{};
      if (!lock(level, locked)) break;
      BoxFilterMipLevel(source, DescOfLocked(locked, kNoColorKey));
      level->Unlock(nullptr);
    }
    ground_->Unlock(nullptr);
  }

  keyedSprite_ = createTexture(32, rgb565, kKey565, 1);
  blendedSprite_ = createTexture(32, argb4444, kNoColorKey, 1);
  DDSURFACEDESC2 locked{};
  if (!lock(keyedSprite_, locked)) {
    reason = "no sprite textures";
    return false;
  }
  // Texels 14 or more from the centre take the key colour, which leaves a yellow disc once colour
  // keying is on.
  FillLocked<uint16_t>(locked, [](DWORD x, DWORD y) { return DistanceFromCentre(x, y) < 14 ? Rgb565(255, 220, 0) : kKey565; });
  keyedSprite_->Unlock(nullptr);
  if (!lock(blendedSprite_, locked)) {
    reason = "no sprite textures";
    return false;
  }
  FillLocked<uint16_t>(locked, [](DWORD x, DWORD y) {
    const float d = DistanceFromCentre(x, y);
    // Alpha falls from 14 at the middle to 0 at the rim; 8 texels out it is 7. The test for 16
    // keeps the corners, up to 21.9 away, from a negative alpha that would spill over the other
    // bits.
    const int alpha = d >= 16 ? 0 : static_cast<int>(15.0f * (1.0f - d / 16.0f));
    return static_cast<uint16_t>(alpha << 12 | 0x2 << 8 | 0x6 << 4 | 0xF);
  });
  blendedSprite_->Unlock(nullptr);

  // The image in system memory in the back buffer's format; its black
  // squares are the colour key.
  DDSURFACEDESC2 backDesc{};
  backDesc.dwSize = sizeof backDesc;
  backBuffer_->GetSurfaceDesc(&backDesc);
  const DDPIXELFORMAT& back = backDesc.ddpfPixelFormat;
  DDSURFACEDESC2 imageDesc{};
  imageDesc.dwSize = sizeof imageDesc;
  imageDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_CKSRCBLT;
  imageDesc.dwWidth = imageDesc.dwHeight = 24;
  imageDesc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  imageDesc.ddpfPixelFormat = RgbFormat(back.dwRGBBitCount, back.dwRBitMask, back.dwGBitMask, back.dwBBitMask, 0);
  // The mask is copied without the alpha flag, which RgbFormat leaves out when it gets 0.
  imageDesc.ddpfPixelFormat.dwRGBAlphaBitMask = back.dwRGBAlphaBitMask;
  imageDesc.ddckCKSrcBlt = DDCOLORKEY{0, 0};
  directDraw_->CreateSurface(&imageDesc, &image_, nullptr);
  // The image is optional: without it Start still succeeds, and Draw leaves out its blit and
  // counts one call less.
  if (image_ != nullptr) {
    DDCOLORKEY key{0, 0};
    image_->SetColorKey(DDCKEY_SRCBLT, &key);
    if (lock(image_, locked)) {
      const DWORD white = back.dwRBitMask | back.dwGBitMask | back.dwBBitMask;
      // Squares of 4 pixels, six to a side. White is all the colour masks together, so it needs no
      // knowledge of the format.
      const auto pixel = [&](DWORD x, DWORD y) { return (x / 4 + y / 4) % 2 == 0 ? white : 0u; };
      if (locked.ddpfPixelFormat.dwRGBBitCount == 16)
        FillLocked<uint16_t>(locked, pixel);
      else
        FillLocked<uint32_t>(locked, pixel);
      image_->Unlock(nullptr);
    }
  }
  return true;
}

// The cube of six faces, four vertices each, in a write-only buffer on a
// hardware-transform device.
bool DirectScene::CreateMesh(std::string& reason) {
  // n is the outward normal; u and v are the directions of the face's two edges.
  struct Face {
    float n[3], u[3], v[3];
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  std::vector<MeshVertex> vertices;
  for (const Face& f : faces)
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of corner picks the side along u and bit 1 the side along v, the order kMeshIndices
      // expects.
      const float su = corner & 1 ? 1.0f : -1.0f, sv = corner & 2 ? 1.0f : -1.0f;
      float p[3];
      // The cube reaches from -1 to 1 on each axis; corner 1 of the first face is (1, 1, -1).
      for (int k = 0; k < 3; ++k) p[k] = f.n[k] + f.u[k] * su + f.v[k] * sv;
      // Corners are not shared between faces, because each face needs its own normal. Opposite
      // faces use the same u and v and so wind opposite ways as seen from outside: the cube is
      // whole only while culling is off, as DrawGround sets it.
      vertices.push_back(MeshVertex{p[0], p[1], p[2], f.n[0], f.n[1], f.n[2], 0x00FFFFFF});
    }
  D3DVERTEXBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // Without hardware transform the processor reads the vertices, so the buffer belongs in system
  // memory.
  desc.dwCaps = deviceDesc_.deviceGUID == IID_IDirect3DTnLHalDevice ? D3DVBCAPS_WRITEONLY : D3DVBCAPS_SYSTEMMEMORY;
  desc.dwFVF = kMeshFormat;
  desc.dwNumVertices = static_cast<DWORD>(vertices.size());
  void* data = nullptr;
  if (FAILED(direct3D_->CreateVertexBuffer(&desc, &mesh_, 0)) ||
      FAILED(mesh_->Lock(DDLOCK_DISCARDCONTENTS | DDLOCK_NOOVERWRITE, &data, nullptr))) {
    reason = "no vertex buffer for the mesh";
    return false;
  }
  // The vertices are built in a vector and copied in one go, as a write-only buffer must not be
  // read.
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(MeshVertex));
  mesh_->Unlock();
  return true;
}

void DirectScene::CreateLighting() {
  D3DLIGHT7 sun{};
  sun.dltType = D3DLIGHT_DIRECTIONAL;
  sun.dcvDiffuse = Colour(0.9f, 0.85f, 0.7f);
  sun.dcvSpecular = Colour(1, 1, 1);
  sun.dcvAmbient = Colour(0, 0, 0);
  // The direction in which the light travels, so the sun shines down from above.
  sun.dvDirection = D3DVECTOR{0.4f, -0.3f, -0.85f};
  // The largest range Direct3D 7 allows, the square root because its square must still fit a
  // float.
  sun.dvRange = std::sqrt(FLT_MAX);
  device_->SetLight(0, &sun);
  device_->LightEnable(0, TRUE);

  D3DLIGHT7 lamp{};
  lamp.dltType = D3DLIGHT_POINT;
  lamp.dcvDiffuse = Colour(0.3f, 0.5f, 1.0f);
  lamp.dcvSpecular = Colour(0, 0, 0);
  lamp.dcvAmbient = Colour(0, 0, 0);
  lamp.dvPosition = D3DVECTOR{9.0f, 4.0f, 2.5f};
  lamp.dvRange = std::sqrt(FLT_MAX);
  lamp.dvAttenuation0 = 1.0f;
  // Brightness falls as 1 / (1 + 0.15 * distance): at 4 units it is 1 / 1.6, about 0.63.
  lamp.dvAttenuation1 = 0.15f;
  device_->SetLight(1, &lamp);
  device_->LightEnable(1, TRUE);

  // Packs to 0xFF40404D: 0.25 * 255 is 63.75, rounded to 64, and 0.3 gives 77.
  device_->SetRenderState(D3DRENDERSTATE_AMBIENT, PackColour(0.25f, 0.25f, 0.3f));
  // Fog is worked out per pixel from a table; without that ability the scene keeps the fog state
  // of 0 from the start-up table.
  if (deviceDesc_.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) {
    device_->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    device_->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatBits(12.0f));
    device_->SetRenderState(D3DRENDERSTATE_FOGEND, FloatBits(48.0f));
    device_->SetRenderState(D3DRENDERSTATE_FOGCOLOR, PackColour(0.55f, 0.62f, 0.72f));
  }
}


bool DirectScene::Draw(int frame) {
  if (heavy_) return DrawHeavy(frame);
  calls_ = 0;
  UseSinglePrecision();
  bool ok = SUCCEEDED(Count(device_->BeginScene()));
  const DWORD clear = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (stencil_ ? D3DCLEAR_STENCIL : 0);
  ok = SUCCEEDED(Count(device_->Clear(0, nullptr, clear, 0x00000000, 1.0f, 0))) && ok;
  Count(device_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection_));
  Count(device_->SetTransform(D3DTRANSFORMSTATE_VIEW, &view_));
  DrawGround(frame == 0);
  DrawMesh(frame);
  DrawSprites();
  ok = SUCCEEDED(Count(device_->EndScene())) && ok;
  RECT destination{width_ / 2 - 12, height_ - 40, width_ / 2 + 12, height_ - 16};
  RECT source{0, 0, 24, 24};
  if (image_ != nullptr) Count(backBuffer_->Blt(&destination, image_, &source, DDBLT_KEYSRC | DDBLT_WAIT, nullptr));
  DrawTestQuad();
  return ok;
}

// The device sends the cull mode and the filter states at the first
// binding only (its LinearMipLinear filter takes point mip filtering),
// and lighting only when it changes.
void DirectScene::DrawGround(bool firstFrame) {
  std::vector<GroundVertex> vertices;
  std::vector<WORD> indices;
  const int n = kGroundCells;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = kGroundNear + (kGroundFar - kGroundNear) * static_cast<float>(i) / n;
      const float y = -kGroundHalfWidth + 2 * kGroundHalfWidth * static_cast<float>(j) / n;
      // One texture repeat every 4 units, 12 along each side, which relies on the wrap addressing
      // set in ApplyInitialState.
      vertices.push_back(GroundVertex{x, y, 0.0f, 0, 0, 1, x / 4.0f, y / 4.0f});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // A row holds n + 1 = 17 vertices, so cell i = 2, j = 1 starts at 1 * 17 + 2 = 19 and ends
      // at 37. The highest index is 288, well within a WORD.
      const auto at = [&](int di, int dj) { return static_cast<WORD>((j + dj) * (n + 1) + i + di); };
      for (WORD index : {at(0, 0), at(1, 0), at(0, 1), at(0, 1), at(1, 0), at(1, 1)}) indices.push_back(index);
    }
  D3DMATERIAL7 material = kGroundMaterial;
  Count(device_->SetMaterial(&material));
  if (firstFrame) {
    Count(device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
    Count(device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT));
    Count(device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR));
    Count(device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR));
  }
  Count(device_->SetTexture(0, ground_));
  // DrawSprites leaves lighting off, so from the second frame on this call is made each time.
  if (!lightingOn_) Count(device_->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE));
  lightingOn_ = true;
  Count(device_->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE));
  D3DMATRIX world = Identity();
  Count(device_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
  Count(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kGroundFormat, vertices.data(),
                                      static_cast<DWORD>(vertices.size()), indices.data(),
                                      static_cast<DWORD>(indices.size()), 0));
}

void DirectScene::DrawMesh(int frame) {
  D3DMATERIAL7 material = kMeshMaterial;
  Count(device_->SetMaterial(&material));
  // Highlights are for the cube only; the state is put back at the end so that the sprites, the
  // quad and the next ground go without.
  Count(device_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 1));
  Count(device_->SetTexture(0, nullptr));
  Count(device_->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE));
  // Turns 0.05 radians a frame, a full circle in about 126 frames. The centre at height 1.4 leaves
  // the lower face 0.4 above the ground.
  D3DMATRIX world = TurnAboutZ(0.05f * static_cast<float>(frame) + 0.6f, 9.0f, 0.5f, 1.4f);
  Count(device_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
  Count(device_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, mesh_, 0, 24, const_cast<WORD*>(kMeshIndices),
                                        static_cast<DWORD>(std::size(kMeshIndices)), 0));
  Count(device_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0));
}

void DirectScene::DrawSprites() {
  const float size = static_cast<float>(height_) / 6.0f;
  // For 640x480 size is 80 and right is 544; the second sprite then starts at 496, 48 and overlaps
  // the first.
  const float right = static_cast<float>(width_) - size - 16.0f;
  const auto quad = [&](float left, float topEdge) {
    const ScreenVertex corners[4] = {Corner(left, topEdge, 0, 0), Corner(left + size, topEdge, 1, 0),
                                     Corner(left, topEdge + size, 0, 1), Corner(left + size, topEdge + size, 1, 1)};
    // Only the first quad of a frame makes this call; lightingOn_ holds back the second.
    if (lightingOn_) Count(device_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE));
    lightingOn_ = false;
    Count(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kScreenFormat, const_cast<ScreenVertex*>(corners), 4,
                                        const_cast<WORD*>(kQuadIndices), 6, 0));
  };
  Count(device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1));
  Count(device_->SetTexture(0, keyedSprite_));
  quad(right, 16.0f);
  // The blended sprite has no colour key, so keying goes off before blending comes on.
  Count(device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0));
  Count(device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1));
  Count(device_->SetTexture(0, blendedSprite_));
  quad(right - size * 0.6f, 16.0f + size * 0.4f);
  Count(device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0));
  // With no texture and no blending left on, the test quad shows its plain vertex colours.
  Count(device_->SetTexture(0, nullptr));
}

void DirectScene::DrawTestQuad() {
  // The quad gets a BeginScene and EndScene pair of its own, two more calls in the frame's count.
  Count(device_->BeginScene());
  Count(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kTestQuadFormat, const_cast<TestQuadVertex*>(kTestQuad), 4,
                                      const_cast<WORD*>(kQuadIndices), 6, 0));
  Count(device_->EndScene());
}

bool DirectScene::Present() {
  const bool ok = SUCCEEDED(Count(primary_->Blt(&windowRect_, backBuffer_, &renderRect_, 0, nullptr)));
  // Taken after the blit so that it is counted too; calls_ itself goes back to zero only in the
  // next Draw.
  callsLastFrame_ = calls_;
  return ok;
}

bool DirectScene::Capture(DirectFrameCapture& out) {
  DDSURFACEDESC2 locked{};
  locked.dwSize = sizeof locked;
  // Present copies the back buffer and does not flip it, so a capture gives the same picture
  // before or after it.
  if (backBuffer_ == nullptr || FAILED(backBuffer_->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) return false;
  out.width = static_cast<int>(locked.dwWidth);
  out.height = static_cast<int>(locked.dwHeight);
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  const DDPIXELFORMAT& f = locked.ddpfPixelFormat;
  const auto widen = [](uint32_t pixel, uint32_t mask) -> uint32_t {
    // __builtin_ctz is undefined for 0, so a missing channel has to leave here.
    if (mask == 0) return 0;
    const int shift = __builtin_ctz(mask);
    // Scales by the channel's own maximum, so full always becomes 255: green 32 of 63 gives 129,
    // and an 8-bit channel stays as it is.
    return ((pixel & mask) >> shift) * 255 / (mask >> shift);
  };
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(locked.lpSurface) + static_cast<std::ptrdiff_t>(y) * locked.lPitch;
    for (int x = 0; x < out.width; ++x) {
      uint32_t pixel = 0;
      if (f.dwRGBBitCount == 16) {
        uint16_t value;
        // memcpy reads the pixel without asking for an aligned or typed pointer.
        std::memcpy(&value, row + x * 2, 2);
        pixel = value;
      } else {
        std::memcpy(&pixel, row + x * 4, 4);
      }
      out.pixels[static_cast<std::size_t>(y) * out.width + x] =
          widen(pixel, f.dwRBitMask) << 16 | widen(pixel, f.dwGBitMask) << 8 | widen(pixel, f.dwBBitMask);
    }
  }
  backBuffer_->Unlock(nullptr);
  return true;
}

// In the device's order: resources, lights, the 3D device, then the surfaces.
void DirectScene::Shutdown() {
  ReleaseHeavyScene();
  for (IDirectDrawSurface7** texture : {&ground_, &keyedSprite_, &blendedSprite_, &image_})
    if (*texture != nullptr) (*texture)->Release(), *texture = nullptr;
  if (mesh_ != nullptr) mesh_->Release(), mesh_ = nullptr;
  if (device_ != nullptr) {
    device_->LightEnable(0, FALSE);
    device_->LightEnable(1, FALSE);
    direct3D_->EvictManagedTextures();
    if (zBuffer_ != nullptr) backBuffer_->DeleteAttachedSurface(0, zBuffer_);
    device_->Release();
    device_ = nullptr;
  }
  for (IDirectDrawSurface7** surface : {&zBuffer_, &backBuffer_, &primary_})
    if (*surface != nullptr) (*surface)->Release(), *surface = nullptr;
  if (direct3D_ != nullptr) direct3D_->Release(), direct3D_ = nullptr;
  if (directDraw_ != nullptr) directDraw_->Release(), directDraw_ = nullptr;
}

// The 3D devices of a capable card of the period: a rasterizing HAL and the
// same hardware with transform and lighting.
#include "platform/soft/control.h"

namespace soft {
namespace {

// Builds the capability records of two devices, each returned as a DeviceSpec3D with its texts,
// description, depth formats and texture formats. The primitive capabilities go into a full device
// description, which MakeHalDevice returns as it stands and MakeTnLHalDevice extends under its own
// GUID. A change in a shared helper therefore shows in both devices. Nothing is kept between
// calls, so each call builds fresh values.
D3DPRIMCAPS TrianglePrimitiveCaps() {
  D3DPRIMCAPS caps{};
  caps.dwSize = sizeof(D3DPRIMCAPS);
  caps.dwMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                    D3DPMISCCAPS_CULLCCW;
  caps.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL |
                      D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                      D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT | D3DPRASTERCAPS_MIPMAPLODBIAS |
                      D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG |
                      D3DPRASTERCAPS_ZFOG;
  // One set serves both the depth test and the alpha test, so the two cannot drift apart.
  const DWORD everyComparison = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL |
                                D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_GREATER |
                                D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                                D3DPCMPCAPS_ALWAYS;
  caps.dwZCmpCaps = everyComparison;
  caps.dwAlphaCmpCaps = everyComparison;
  const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                       D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA |
                       D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                       D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                       D3DPBLENDCAPS_INVDESTCOLOR;
  // The source side takes three more factors than the destination. The two BOTH factors are chosen
  // through the source blend and set the destination factor as well, so they have no place in the
  // destination list.
  caps.dwSrcBlendCaps = blends | D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA |
                        D3DPBLENDCAPS_BOTHINVSRCALPHA;
  caps.dwDestBlendCaps = blends;
  caps.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB |
                     D3DPSHADECAPS_SPECULARFLATRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                     D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                     D3DPSHADECAPS_FOGFLAT | D3DPSHADECAPS_FOGGOURAUD;
  // POW2 tells programs to keep texture sides to powers of two. SQUAREONLY is not set, so width
  // and height may differ.
  caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 |
                       D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_TRANSPARENCY |
                       D3DPTEXTURECAPS_ALPHAPALETTE | D3DPTEXTURECAPS_PROJECTED;
  // Filters are reported in two forms: the older combined flags, and the separate MIN, MIP and MAG
  // flags that go with the texture stage filter states.
  caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR |
                             D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
                             D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR |
                             D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                             D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                             D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  caps.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE |
                            D3DPTBLENDCAPS_DECALALPHA | D3DPTBLENDCAPS_MODULATEALPHA |
                            D3DPTBLENDCAPS_COPY | D3DPTBLENDCAPS_ADD;
  caps.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR |
                              D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
  return caps;
}

// Describes what both devices share. The GUID is the only input; whatever else sets the devices
// apart is changed by the caller afterwards.
D3DDEVICEDESC7 RasterizingDeviceDesc(const GUID& deviceGuid) {
  D3DDEVICEDESC7 desc{};
  desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                   D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                   D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                   D3DDEVCAPS_TEXTURENONLOCALVIDMEM | D3DDEVCAPS_DRAWPRIMITIVES2 |
                   D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWRASTERIZATION;
  // Lines report the same abilities as triangles. dwSize is already set inside each copy, as the
  // helper fills it in.
  desc.dpcTriCaps = TrianglePrimitiveCaps();
  desc.dpcLineCaps = TrianglePrimitiveCaps();
  // These depths are masks of DDBD flags and not numbers of bits, so several depths can be
  // reported at once.
  desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
  desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
  desc.dwMinTextureWidth = 1;
  desc.dwMinTextureHeight = 1;
  desc.dwMaxTextureWidth = 2048;
  desc.dwMaxTextureHeight = 2048;
  desc.dwMaxTextureRepeat = 8192;
  // Equal to the largest side, so the ratio adds no limit of its own: even 2048 by 1 is within it.
  desc.dwMaxTextureAspectRatio = 2048;
  // A maximum of 1 means no anisotropic filtering, in line with the filter flags, which offer
  // none.
  desc.dwMaxAnisotropy = 1;
  // The guard band is in screen coordinates. Triangles that leave the viewport but stay inside
  // this area can be left to the rasterizer instead of being clipped geometrically.
  desc.dvGuardBandLeft = -4096.0f;
  desc.dvGuardBandTop = -4096.0f;
  desc.dvGuardBandRight = 4095.0f;
  desc.dvGuardBandBottom = 4095.0f;
  desc.dvExtentsAdjust = 0.0f;
  desc.dwStencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                       D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                       D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
  // The count sits in the low 16 bits of the field and the flag above them, so the two can share
  // one value.
  desc.dwFVFCaps = D3DFVFCAPS_DONOTSTRIPELEMENTS | 8;  // eight sets of texture coordinates
  desc.dwTextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 |
                         D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                         D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD |
                         D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_SUBTRACT |
                         D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                         D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA |
                         D3DTEXOPCAPS_DOTPRODUCT3;
  // Stages and textures are separate limits: up to eight blend stages can be described, but only
  // two textures can be in use at once.
  desc.wMaxTextureBlendStages = 8;
  desc.wMaxSimultaneousTextures = 2;
  // A limit on lights switched on together, not on how many may be defined.
  desc.dwMaxActiveLights = 8;
  desc.dvMaxVertexW = 1.0e10f;
  desc.deviceGUID = deviceGuid;
  // Zero holds for the plain HAL device; MakeTnLHalDevice replaces it.
  desc.wMaxUserClipPlanes = 0;
  desc.wMaxVertexBlendMatrices = 4;
  desc.dwVertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                                D3DVTXPCAPS_VERTEXFOG | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  return desc;
}

// Depth formats in the driver's order: 16-bit, 24-bit with 8-bit stencil,
// 32-bit.
std::vector<DDPIXELFORMAT> DepthFormats() {
  return {MakeDepthFormat(16, 0), MakeDepthFormat(24, 8), MakeDepthFormat(32, 0)};
}

// The masks stand in the order red, green, blue, alpha. In 5-6-5, 0xF800 covers the top five bits,
// 0x07E0 the next six and 0x001F the last five, 16 in all. An alpha mask of 0 means no alpha, and
// this alone separates the two 32-bit entries.
std::vector<DDPIXELFORMAT> TextureFormats() {
  return {
      MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F, 0),                  // 5-6-5
      MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000),             // 1-5-5-5
      MakeRgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000),             // 4-4-4-4
      MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000),   // 8-8-8-8
      MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0),            // X8R8G8B8
      MakePaletteFormat(),
      MakeFourCCFormat(MAKEFOURCC('D', 'X', 'T', '1')),
  };
}

}  // namespace

DeviceSpec3D MakeHalDevice() {
  return DeviceSpec3D{"Hardware acceleration through Direct3D HAL", "Direct3D HAL",
                       RasterizingDeviceDesc(IID_IDirect3DHALDevice),
                      DepthFormats(), TextureFormats()};
}

DeviceSpec3D MakeTnLHalDevice() {
  // This is a separate copy, so the changes below do not reach the description that MakeHalDevice
  // returns.
  D3DDEVICEDESC7 desc = RasterizingDeviceDesc(IID_IDirect3DTnLHalDevice);
  // The flags are or-ed in so that the rasterizing flags set by the helper stay; a plain
  // assignment would drop them.
  desc.dwDevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_CANBLTSYSTONONLOCAL;
  // Transformed by the hardware, so user clip planes come with it.
  desc.wMaxUserClipPlanes = 6;
  return DeviceSpec3D{"Hardware transform and lighting through Direct3D T&L HAL", "Direct3D T&L HAL", desc,
                      DepthFormats(),
                      TextureFormats()};
}

}  // namespace soft

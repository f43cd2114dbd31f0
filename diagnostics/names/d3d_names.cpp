#include "diagnostics/names/d3d_names.h"

#include "diagnostics/names/readable.h"

namespace soft {
namespace {

constexpr FlagName kTransformStates[] = {
    {SOFT_NAMED(D3DTRANSFORMSTATE_WORLD)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_VIEW)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_PROJECTION)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_WORLD1)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_WORLD2)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_WORLD3)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE0)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE1)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE2)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE3)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE4)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE5)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE6)},
    {SOFT_NAMED(D3DTRANSFORMSTATE_TEXTURE7)},
};

constexpr FlagName kPrimitiveTypes[] = {
    {SOFT_NAMED(D3DPT_POINTLIST)},     {SOFT_NAMED(D3DPT_LINELIST)},     {SOFT_NAMED(D3DPT_LINESTRIP)},
    {SOFT_NAMED(D3DPT_TRIANGLELIST)},  {SOFT_NAMED(D3DPT_TRIANGLESTRIP)}, {SOFT_NAMED(D3DPT_TRIANGLEFAN)},
};

constexpr FlagName kLightTypes[] = {
    {SOFT_NAMED(D3DLIGHT_POINT)},
    {SOFT_NAMED(D3DLIGHT_SPOT)},
    {SOFT_NAMED(D3DLIGHT_DIRECTIONAL)},
    {SOFT_NAMED(D3DLIGHT_PARALLELPOINT)},
};

// The position field of a vertex format holds one of these, not bits.
constexpr FlagName kFvfPositions[] = {
    {SOFT_NAMED(D3DFVF_XYZ)},   {SOFT_NAMED(D3DFVF_XYZRHW)}, {SOFT_NAMED(D3DFVF_XYZB1)}, {SOFT_NAMED(D3DFVF_XYZB2)},
    {SOFT_NAMED(D3DFVF_XYZB3)}, {SOFT_NAMED(D3DFVF_XYZB4)},  {SOFT_NAMED(D3DFVF_XYZB5)},
};

constexpr FlagName kFvfComponents[] = {
    {SOFT_NAMED(D3DFVF_NORMAL)},
    {SOFT_NAMED(D3DFVF_RESERVED1)},
    {SOFT_NAMED(D3DFVF_DIFFUSE)},
    {SOFT_NAMED(D3DFVF_SPECULAR)},
};

// The size bits of texture coordinate set 0; set n has them n * 2 bits higher.
constexpr FlagName kFvfTextureSizes[] = {
    {D3DFVF_TEXCOORDSIZE1(0), "D3DFVF_TEXCOORDSIZE1"},
    {D3DFVF_TEXCOORDSIZE3(0), "D3DFVF_TEXCOORDSIZE3"},
    {D3DFVF_TEXCOORDSIZE4(0), "D3DFVF_TEXCOORDSIZE4"},
};
constexpr DWORD kFvfTextureSizeShift = 16;
constexpr DWORD kFvfTextureSets = 8;

constexpr FlagName kFvfTextureCounts[] = {
    {SOFT_NAMED(D3DFVF_TEX1)}, {SOFT_NAMED(D3DFVF_TEX2)}, {SOFT_NAMED(D3DFVF_TEX3)}, {SOFT_NAMED(D3DFVF_TEX4)},
    {SOFT_NAMED(D3DFVF_TEX5)}, {SOFT_NAMED(D3DFVF_TEX6)}, {SOFT_NAMED(D3DFVF_TEX7)}, {SOFT_NAMED(D3DFVF_TEX8)},
};

}  // namespace

const char* TransformStateName(DWORD state) { return FindName(kTransformStates, state); }
const char* PrimitiveTypeName(DWORD type) { return FindName(kPrimitiveTypes, type); }
const char* LightTypeName(DWORD type) { return FindName(kLightTypes, type); }

std::string TransformStateText(DWORD state) { return NameOrDecimal(TransformStateName(state), state); }
std::string PrimitiveTypeText(DWORD type) { return NameOrDecimal(PrimitiveTypeName(type), type); }
std::string LightTypeText(DWORD type) { return NameOrDecimal(LightTypeName(type), type); }

FlagTable ClearFlags() {
  static constexpr FlagName kNames[] = {
      {SOFT_NAMED(D3DCLEAR_TARGET)},
      {SOFT_NAMED(D3DCLEAR_ZBUFFER)},
      {SOFT_NAMED(D3DCLEAR_STENCIL)},
  };
  return kNames;
}

FlagTable VertexBufferCapsFlags() {
  static constexpr FlagName kNames[] = {
      {SOFT_NAMED(D3DVBCAPS_SYSTEMMEMORY)},
      {SOFT_NAMED(D3DVBCAPS_WRITEONLY)},
      {SOFT_NAMED(D3DVBCAPS_OPTIMIZED)},
      {SOFT_NAMED(D3DVBCAPS_DONOTCLIP)},
  };
  return kNames;
}

FlagTable VertexOperationFlags() {
  static constexpr FlagName kNames[] = {
      {SOFT_NAMED(D3DVOP_TRANSFORM)},
      {SOFT_NAMED(D3DVOP_LIGHT)},
      {SOFT_NAMED(D3DVOP_CLIP)},
      {SOFT_NAMED(D3DVOP_EXTENTS)},
  };
  return kNames;
}

FlagTable ProcessVerticesFlags() {
  static constexpr FlagName kNames[] = {
      {SOFT_NAMED(D3DPV_DONOTCOPYDATA)},
  };
  return kNames;
}

FlagTable DrawPrimitiveFlags() {
  static constexpr FlagName kNames[] = {
      {SOFT_NAMED(D3DDP_WAIT)},
      {SOFT_NAMED(D3DDP_OUTOFORDER)},
      {SOFT_NAMED(D3DDP_DONOTCLIP)},
      {SOFT_NAMED(D3DDP_DONOTUPDATEEXTENTS)},
      {SOFT_NAMED(D3DDP_DONOTLIGHT)},
  };
  return kNames;
}

std::string FvfText(DWORD fvf) {
  if (fvf == 0) return "0";
  std::string text;
  auto add = [&text](const char* name) {
    if (!text.empty()) text += '|';
    text += name;
  };
  DWORD left = fvf;
  if (const char* position = FindName(kFvfPositions, fvf & D3DFVF_POSITION_MASK)) {
    add(position);
    left &= ~DWORD{D3DFVF_POSITION_MASK};
  }
  for (const FlagName& component : kFvfComponents) {
    if ((left & component.value) == 0) continue;
    add(component.name);
    left &= ~component.value;
  }
  if (const char* count = FindName(kFvfTextureCounts, fvf & D3DFVF_TEXCOUNT_MASK)) {
    add(count);
    left &= ~DWORD{D3DFVF_TEXCOUNT_MASK};
  }
  for (DWORD set = 0; set < kFvfTextureSets; ++set) {
    const DWORD shift = 2 * set;
    const DWORD bits = (fvf >> shift) & (DWORD{3} << kFvfTextureSizeShift);
    if (const char* size = FindName(kFvfTextureSizes, bits)) {
      add((std::string(size) + "(" + std::to_string(set) + ")").c_str());
      left &= ~(bits << shift);
    }
  }
  if (left != 0) add(Hex(left).c_str());
  return text;
}

}  // namespace soft

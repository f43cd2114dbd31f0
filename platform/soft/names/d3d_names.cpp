#include "platform/soft/names/d3d_names.h"

#include <cstdio>
#include <span>

#include "platform/soft/names/readable.h"

namespace soft {
namespace {

#define NAMED(name) \
  { static_cast<DWORD>(name), #name }

constexpr FlagName kRenderStates[] = {
    NAMED(D3DRENDERSTATE_ANTIALIAS),
    NAMED(D3DRENDERSTATE_TEXTUREPERSPECTIVE),
    NAMED(D3DRENDERSTATE_ZENABLE),
    NAMED(D3DRENDERSTATE_FILLMODE),
    NAMED(D3DRENDERSTATE_SHADEMODE),
    NAMED(D3DRENDERSTATE_LINEPATTERN),
    NAMED(D3DRENDERSTATE_ZWRITEENABLE),
    NAMED(D3DRENDERSTATE_ALPHATESTENABLE),
    NAMED(D3DRENDERSTATE_LASTPIXEL),
    NAMED(D3DRENDERSTATE_SRCBLEND),
    NAMED(D3DRENDERSTATE_DESTBLEND),
    NAMED(D3DRENDERSTATE_CULLMODE),
    NAMED(D3DRENDERSTATE_ZFUNC),
    NAMED(D3DRENDERSTATE_ALPHAREF),
    NAMED(D3DRENDERSTATE_ALPHAFUNC),
    NAMED(D3DRENDERSTATE_DITHERENABLE),
    NAMED(D3DRENDERSTATE_ALPHABLENDENABLE),
    NAMED(D3DRENDERSTATE_FOGENABLE),
    NAMED(D3DRENDERSTATE_SPECULARENABLE),
    NAMED(D3DRENDERSTATE_ZVISIBLE),
    NAMED(D3DRENDERSTATE_STIPPLEDALPHA),
    NAMED(D3DRENDERSTATE_FOGCOLOR),
    NAMED(D3DRENDERSTATE_FOGTABLEMODE),
    NAMED(D3DRENDERSTATE_FOGSTART),
    NAMED(D3DRENDERSTATE_FOGEND),
    NAMED(D3DRENDERSTATE_FOGDENSITY),
    NAMED(D3DRENDERSTATE_EDGEANTIALIAS),
    NAMED(D3DRENDERSTATE_COLORKEYENABLE),
    NAMED(D3DRENDERSTATE_ZBIAS),
    NAMED(D3DRENDERSTATE_RANGEFOGENABLE),
    NAMED(D3DRENDERSTATE_STENCILENABLE),
    NAMED(D3DRENDERSTATE_STENCILFAIL),
    NAMED(D3DRENDERSTATE_STENCILZFAIL),
    NAMED(D3DRENDERSTATE_STENCILPASS),
    NAMED(D3DRENDERSTATE_STENCILFUNC),
    NAMED(D3DRENDERSTATE_STENCILREF),
    NAMED(D3DRENDERSTATE_STENCILMASK),
    NAMED(D3DRENDERSTATE_STENCILWRITEMASK),
    NAMED(D3DRENDERSTATE_TEXTUREFACTOR),
    NAMED(D3DRENDERSTATE_WRAP0),
    NAMED(D3DRENDERSTATE_WRAP1),
    NAMED(D3DRENDERSTATE_WRAP2),
    NAMED(D3DRENDERSTATE_WRAP3),
    NAMED(D3DRENDERSTATE_WRAP4),
    NAMED(D3DRENDERSTATE_WRAP5),
    NAMED(D3DRENDERSTATE_WRAP6),
    NAMED(D3DRENDERSTATE_WRAP7),
    NAMED(D3DRENDERSTATE_CLIPPING),
    NAMED(D3DRENDERSTATE_LIGHTING),
    NAMED(D3DRENDERSTATE_EXTENTS),
    NAMED(D3DRENDERSTATE_AMBIENT),
    NAMED(D3DRENDERSTATE_FOGVERTEXMODE),
    NAMED(D3DRENDERSTATE_COLORVERTEX),
    NAMED(D3DRENDERSTATE_LOCALVIEWER),
    NAMED(D3DRENDERSTATE_NORMALIZENORMALS),
    NAMED(D3DRENDERSTATE_COLORKEYBLENDENABLE),
    NAMED(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE),
    NAMED(D3DRENDERSTATE_SPECULARMATERIALSOURCE),
    NAMED(D3DRENDERSTATE_AMBIENTMATERIALSOURCE),
    NAMED(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE),
    NAMED(D3DRENDERSTATE_VERTEXBLEND),
    NAMED(D3DRENDERSTATE_CLIPPLANEENABLE),
};

constexpr FlagName kTextureStageStates[] = {
    NAMED(D3DTSS_COLOROP),
    NAMED(D3DTSS_COLORARG1),
    NAMED(D3DTSS_COLORARG2),
    NAMED(D3DTSS_ALPHAOP),
    NAMED(D3DTSS_ALPHAARG1),
    NAMED(D3DTSS_ALPHAARG2),
    NAMED(D3DTSS_BUMPENVMAT00),
    NAMED(D3DTSS_BUMPENVMAT01),
    NAMED(D3DTSS_BUMPENVMAT10),
    NAMED(D3DTSS_BUMPENVMAT11),
    NAMED(D3DTSS_TEXCOORDINDEX),
    NAMED(D3DTSS_ADDRESS),
    NAMED(D3DTSS_ADDRESSU),
    NAMED(D3DTSS_ADDRESSV),
    NAMED(D3DTSS_BORDERCOLOR),
    NAMED(D3DTSS_MAGFILTER),
    NAMED(D3DTSS_MINFILTER),
    NAMED(D3DTSS_MIPFILTER),
    NAMED(D3DTSS_MIPMAPLODBIAS),
    NAMED(D3DTSS_MAXMIPLEVEL),
    NAMED(D3DTSS_MAXANISOTROPY),
    NAMED(D3DTSS_BUMPENVLSCALE),
    NAMED(D3DTSS_BUMPENVLOFFSET),
    NAMED(D3DTSS_TEXTURETRANSFORMFLAGS),
};

constexpr FlagName kTransformStates[] = {
    NAMED(D3DTRANSFORMSTATE_WORLD),
    NAMED(D3DTRANSFORMSTATE_VIEW),
    NAMED(D3DTRANSFORMSTATE_PROJECTION),
    NAMED(D3DTRANSFORMSTATE_WORLD1),
    NAMED(D3DTRANSFORMSTATE_WORLD2),
    NAMED(D3DTRANSFORMSTATE_WORLD3),
    NAMED(D3DTRANSFORMSTATE_TEXTURE0),
    NAMED(D3DTRANSFORMSTATE_TEXTURE1),
    NAMED(D3DTRANSFORMSTATE_TEXTURE2),
    NAMED(D3DTRANSFORMSTATE_TEXTURE3),
    NAMED(D3DTRANSFORMSTATE_TEXTURE4),
    NAMED(D3DTRANSFORMSTATE_TEXTURE5),
    NAMED(D3DTRANSFORMSTATE_TEXTURE6),
    NAMED(D3DTRANSFORMSTATE_TEXTURE7),
};

constexpr FlagName kPrimitiveTypes[] = {
    NAMED(D3DPT_POINTLIST),     NAMED(D3DPT_LINELIST),     NAMED(D3DPT_LINESTRIP),
    NAMED(D3DPT_TRIANGLELIST),  NAMED(D3DPT_TRIANGLESTRIP), NAMED(D3DPT_TRIANGLEFAN),
};

constexpr FlagName kLightTypes[] = {
    NAMED(D3DLIGHT_POINT),
    NAMED(D3DLIGHT_SPOT),
    NAMED(D3DLIGHT_DIRECTIONAL),
    NAMED(D3DLIGHT_PARALLELPOINT),
};

// The position field of a vertex format holds one of these, not bits.
constexpr FlagName kFvfPositions[] = {
    NAMED(D3DFVF_XYZ),   NAMED(D3DFVF_XYZRHW), NAMED(D3DFVF_XYZB1), NAMED(D3DFVF_XYZB2),
    NAMED(D3DFVF_XYZB3), NAMED(D3DFVF_XYZB4),  NAMED(D3DFVF_XYZB5),
};

constexpr FlagName kFvfComponents[] = {
    NAMED(D3DFVF_NORMAL),
    NAMED(D3DFVF_RESERVED1),
    NAMED(D3DFVF_DIFFUSE),
    NAMED(D3DFVF_SPECULAR),
};

constexpr FlagName kFvfTextureCounts[] = {
    NAMED(D3DFVF_TEX1), NAMED(D3DFVF_TEX2), NAMED(D3DFVF_TEX3), NAMED(D3DFVF_TEX4),
    NAMED(D3DFVF_TEX5), NAMED(D3DFVF_TEX6), NAMED(D3DFVF_TEX7), NAMED(D3DFVF_TEX8),
};

const char* FindName(std::span<const FlagName> table, DWORD value) {
  for (const FlagName& entry : table)
    if (entry.value == value) return entry.name;
  return nullptr;
}

std::string NameOrNumber(const char* name, DWORD value) {
  return name != nullptr ? std::string(name) : Decimal(value);
}

}  // namespace

const char* RenderStateName(DWORD state) { return FindName(kRenderStates, state); }
const char* TextureStageStateName(DWORD state) { return FindName(kTextureStageStates, state); }
const char* TransformStateName(DWORD state) { return FindName(kTransformStates, state); }
const char* PrimitiveTypeName(DWORD type) { return FindName(kPrimitiveTypes, type); }
const char* LightTypeName(DWORD type) { return FindName(kLightTypes, type); }

std::string RenderStateText(DWORD state) { return NameOrNumber(RenderStateName(state), state); }
std::string TextureStageStateText(DWORD state) {
  return NameOrNumber(TextureStageStateName(state), state);
}
std::string TransformStateText(DWORD state) { return NameOrNumber(TransformStateName(state), state); }
std::string PrimitiveTypeText(DWORD type) { return NameOrNumber(PrimitiveTypeName(type), type); }
std::string LightTypeText(DWORD type) { return NameOrNumber(LightTypeName(type), type); }

FlagTable ClearFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(D3DCLEAR_TARGET),
      NAMED(D3DCLEAR_ZBUFFER),
      NAMED(D3DCLEAR_STENCIL),
  };
  return kNames;
}

FlagTable VertexBufferCapsFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(D3DVBCAPS_SYSTEMMEMORY),
      NAMED(D3DVBCAPS_WRITEONLY),
      NAMED(D3DVBCAPS_OPTIMIZED),
      NAMED(D3DVBCAPS_DONOTCLIP),
  };
  return kNames;
}

FlagTable VertexOperationFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(D3DVOP_TRANSFORM),
      NAMED(D3DVOP_LIGHT),
      NAMED(D3DVOP_CLIP),
      NAMED(D3DVOP_EXTENTS),
  };
  return kNames;
}

FlagTable DrawPrimitiveFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(D3DDP_WAIT),
      NAMED(D3DDP_OUTOFORDER),
      NAMED(D3DDP_DONOTCLIP),
      NAMED(D3DDP_DONOTUPDATEEXTENTS),
      NAMED(D3DDP_DONOTLIGHT),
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
  if (left != 0) add(Hex(left).c_str());
  return text;
}

std::string FloatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string ColorValueText(const D3DCOLORVALUE& color) {
  return "{" + FloatText(color.r) + "," + FloatText(color.g) + "," + FloatText(color.b) + "," +
         FloatText(color.a) + "}";
}

std::string VectorText(const D3DVECTOR& vector) {
  return "{" + FloatText(vector.x) + "," + FloatText(vector.y) + "," + FloatText(vector.z) + "}";
}

std::string MatrixText(const D3DMATRIX* matrix) {
  if (matrix == nullptr) return "null";
  const float rows[4][4] = {{matrix->_11, matrix->_12, matrix->_13, matrix->_14},
                            {matrix->_21, matrix->_22, matrix->_23, matrix->_24},
                            {matrix->_31, matrix->_32, matrix->_33, matrix->_34},
                            {matrix->_41, matrix->_42, matrix->_43, matrix->_44}};
  std::string text = "{";
  for (int row = 0; row < 4; ++row) {
    if (row > 0) text += ',';
    text += '{';
    for (int column = 0; column < 4; ++column) {
      if (column > 0) text += ',';
      text += FloatText(rows[row][column]);
    }
    text += '}';
  }
  return text + "}";
}

std::string D3DRectsText(DWORD count, const D3DRECT* rects) {
  if (rects == nullptr) return "null";
  std::string text;
  for (DWORD i = 0; i < count; ++i) {
    text += "{" + std::to_string(rects[i].x1) + "," + std::to_string(rects[i].y1) + "," +
            std::to_string(rects[i].x2) + "," + std::to_string(rects[i].y2) + "}";
  }
  return text.empty() ? "{}" : text;
}

std::string BoolText(BOOL value) { return value ? "TRUE" : "FALSE"; }

}  // namespace soft

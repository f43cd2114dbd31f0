// Names of Direct3D's state numbers, enumerations and flag words, and
// readable forms of its values (floats, colours, vectors, matrices,
// rectangle lists), as the trace prints them.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/soft/names/flag_names.h"

namespace soft {

// The name of a value, or null when it has none.
const char* RenderStateName(DWORD state);         // D3DRENDERSTATE_*
const char* TextureStageStateName(DWORD state);   // D3DTSS_*
const char* TransformStateName(DWORD state);      // D3DTRANSFORMSTATE_*
const char* PrimitiveTypeName(DWORD type);        // D3DPT_*
const char* LightTypeName(DWORD type);            // D3DLIGHT_*

// The name where there is one, else the number in decimal.
std::string RenderStateText(DWORD state);
std::string TextureStageStateText(DWORD state);
std::string TransformStateText(DWORD state);
std::string PrimitiveTypeText(DWORD type);
std::string LightTypeText(DWORD type);

FlagTable ClearFlags();             // D3DCLEAR_*: TARGET, ZBUFFER, STENCIL
FlagTable VertexBufferCapsFlags();  // D3DVBCAPS_*
FlagTable VertexOperationFlags();   // D3DVOP_*
FlagTable DrawPrimitiveFlags();     // D3DDP_*

// A flexible vertex format: its position kind, then the components, then
// the number of texture coordinate sets ("D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_TEX1");
// bits of no component (texture coordinate sizes among them) in hex.
std::string FvfText(DWORD fvf);

std::string FloatText(float value);                     // 1, 0.3, -4096
std::string ColorValueText(const D3DCOLORVALUE& color);  // {r,g,b,a}
std::string VectorText(const D3DVECTOR& vector);         // {x,y,z}
std::string MatrixText(const D3DMATRIX* matrix);         // {{_11,..,_14},...,{_41,..,_44}} or null
// count rectangles as {x1,y1,x2,y2} one after the other; null reads "null".
std::string D3DRectsText(DWORD count, const D3DRECT* rects);
std::string BoolText(BOOL value);                       // TRUE, FALSE

}  // namespace soft

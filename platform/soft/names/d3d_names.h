// Names of Direct3D's state numbers, enumerations and flag words, as the
// trace prints them.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/soft/names/name_table.h"

namespace soft {

// The name of a value, or null when it has none.
const char* RenderStateName(DWORD state);        // D3DRENDERSTATE_*
const char* TextureStageStateName(DWORD state);  // D3DTSS_*
const char* TransformStateName(DWORD state);     // D3DTRANSFORMSTATE_*
const char* PrimitiveTypeName(DWORD type);       // D3DPT_*
const char* LightTypeName(DWORD type);           // D3DLIGHT_*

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

}  // namespace soft

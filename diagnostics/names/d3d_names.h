// Names of Direct3D's enumerations and flag words, as the trace prints them.
// Render states and texture stage states are named by their rows in
// d3d/state_tables.h.
#pragma once

#include <string>

#include "diagnostics/names/name_table.h"
#include "platform/platform.h"

namespace soft {

// The name of a value, or null when it has none.
const char* TransformStateName(DWORD state);  // D3DTRANSFORMSTATE_*
const char* PrimitiveTypeName(DWORD type);    // D3DPT_*
const char* LightTypeName(DWORD type);        // D3DLIGHT_*

// The name where there is one, else the number in decimal.
std::string TransformStateText(DWORD state);
std::string PrimitiveTypeText(DWORD type);
std::string LightTypeText(DWORD type);

FlagTable ClearFlags();             // D3DCLEAR_*: TARGET, ZBUFFER, STENCIL
FlagTable VertexBufferCapsFlags();  // D3DVBCAPS_*
FlagTable VertexOperationFlags();   // D3DVOP_*
FlagTable ProcessVerticesFlags();   // D3DPV_*
FlagTable DrawPrimitiveFlags();     // D3DDP_*

// A flexible vertex format: its position kind, then the components, then
// the number of texture coordinate sets, then the sets of other than two
// floats ("D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_TEX2|D3DFVF_TEXCOORDSIZE3(1)");
// bits of no component in hex.
std::string FvfText(DWORD fvf);

}  // namespace soft

// Readable forms of call arguments and results, for the software platform's
// trace and the library's log.
#pragma once

#include <string>

#include "diagnostics/names/name_table.h"
#include "diagnostics/names/results.h"
#include "platform/platform.h"

namespace soft {

std::string Hex(DWORD value);                         // 0x53
std::string Decimal(long long value);
// A value's name from a table where it has one, else its number in decimal.
std::string NameOrDecimal(const char* name, DWORD value);
// Known bits by name joined with '|', leftover bits in hex; 0 reads "0".
std::string FlagsText(DWORD value, FlagTable names);
std::string ResultText(HRESULT result, ResultFamily family);
// An IID_ name where known, else the GUID in registry form; null reads "null".
std::string GuidText(const GUID* guid);
std::string RectText(const RECT* rect);               // {l,t,r,b}
std::string PointText(const POINT& point);            // {x,y}
// A structure given by pointer, shown by its size field: "{dwSize=124}".
template <class Structure>
std::string SizedText(const Structure* structure) {
  return structure == nullptr ? "null" : "{dwSize=" + std::to_string(structure->dwSize) + "}";
}
// A pointer whose target does not matter to the reader: "null" or "set".
std::string PresenceText(const void* pointer);
std::string BoolText(BOOL value);                        // TRUE, FALSE

std::string FloatText(float value);                      // 1, 0.3, -4096
std::string ColorValueText(const D3DCOLORVALUE& color);  // {r,g,b,a}
std::string VectorText(const D3DVECTOR& vector);         // {x,y,z}
std::string MatrixText(const D3DMATRIX* matrix);         // {{_11,..,_14},...,{_41,..,_44}} or null
// count rectangles as {x1,y1,x2,y2} one after the other; null reads "null".
std::string D3DRectsText(DWORD count, const D3DRECT* rects);

}  // namespace soft

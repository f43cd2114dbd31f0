// Readable forms of call arguments and results for the trace.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/soft/names/flag_names.h"

namespace soft {

std::string Hex(DWORD value);                         // 0x53
std::string Decimal(long long value);
// Known bits by name joined with '|', leftover bits in hex; 0 reads "0".
std::string FlagsText(DWORD value, FlagTable names);
std::string ResultText(HRESULT result, ResultFamily family);
// An IID_ name where known, else the GUID in registry form; null reads "null".
std::string GuidText(const GUID* guid);
std::string RectText(const RECT* rect);               // {l,t,r,b}
std::string PointText(const POINT& point);            // {x,y}
// A platform object as Kind#id (the interface the pointer is of), null, or
// "foreign@address" for a pointer the platform never handed out.
std::string ObjectText(const void* interfacePointer);
std::string WindowText(HWND window);                  // HWND#id
// A structure given by pointer, shown by its size field: "{dwSize=124}".
template <class Structure>
std::string SizedText(const Structure* structure) {
  return structure == nullptr ? "null" : "{dwSize=" + std::to_string(structure->dwSize) + "}";
}
// A pointer whose target does not matter to the reader: "null" or "set".
std::string PresenceText(const void* pointer);

}  // namespace soft

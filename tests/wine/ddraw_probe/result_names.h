// Readable names of the result codes DirectDraw and Direct3D answer.
#pragma once

#include <windows.h>

#include <string>

// Where the Direct3D 7 API names no code, Wine's Direct3D 7 answers this one
// of its 3D layer (the code Direct3D 8 calls D3DERR_INVALIDCALL).
inline constexpr HRESULT kInvalidCallResult = static_cast<HRESULT>(0x8876086C);

// "NAME (0x........)", or the bare hex value for a code not in the table.
std::string result_name(HRESULT result);

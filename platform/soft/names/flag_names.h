// Names of the platform's flag words, result codes and interface GUIDs, as
// the trace prints them. The tables themselves are all in flag_names.cpp.
#pragma once

#include <span>

#include "platform/platform.h"

namespace soft {

struct FlagName {
  DWORD value;  // one bit, or several bits that only mean something together
  const char* name;
};
using FlagTable = std::span<const FlagName>;

FlagTable CooperativeLevelFlags();    // DDSCL_*
FlagTable SurfaceCapsFlags();         // DDSCAPS_*
FlagTable SurfaceCaps2Flags();        // DDSCAPS2_*
FlagTable SurfaceDescFlags();         // DDSD_*
FlagTable PixelFormatFlags();         // DDPF_*
FlagTable EnumerateFlags();           // DDENUM_*
FlagTable EnumDisplayModesFlags();    // DDEDM_*

// Which names a result code is given: 0 reads S_OK for COM calls, DD_OK for
// DirectDraw and D3D_OK for Direct3D, and so on.
enum class ResultFamily { Com, DirectDraw, Direct3D };

// The name of a result code, or null when it has none.
const char* ResultName(HRESULT result, ResultFamily family);
// The IID_ name of a GUID, or null when it is not a known interface or device.
const char* GuidName(const GUID& guid);

}  // namespace soft

// Names of the capability bits of a 3D device's description
// (D3DDEVICEDESC7), for reports of what a device offers.
#pragma once

#include "diagnostics/names/name_table.h"

namespace soft {

FlagTable DeviceCapsFlags();         // D3DDEVCAPS_*
FlagTable TextureFilterCapsFlags();  // D3DPTFILTERCAPS_*
FlagTable BlendCapsFlags();          // D3DPBLENDCAPS_*
FlagTable RasterCapsFlags();         // D3DPRASTERCAPS_*: fog, anti-aliasing, depth
FlagTable StencilCapsFlags();        // D3DSTENCILCAPS_*

}  // namespace soft

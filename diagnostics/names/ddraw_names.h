// Names of DirectDraw's flag words: cooperative levels, surface caps and
// descriptions, pixel formats, enumeration, blits, flips, locks, colour keys,
// gamma ramps, palettes and display modes, as the trace prints them.
#pragma once

#include "diagnostics/names/name_table.h"

namespace soft {

FlagTable CooperativeLevelFlags();  // DDSCL_*
FlagTable SurfaceCapsFlags();       // DDSCAPS_*
FlagTable SurfaceCaps2Flags();      // DDSCAPS2_*
FlagTable SurfaceDescFlags();       // DDSD_*
FlagTable PixelFormatFlags();       // DDPF_*
FlagTable EnumerateFlags();         // DDENUM_*
FlagTable EnumDisplayModesFlags();  // DDEDM_*
FlagTable BltFlags();               // DDBLT_*
FlagTable BltFastFlags();           // DDBLTFAST_*
FlagTable FlipFlags();              // DDFLIP_*
FlagTable LockFlags();              // DDLOCK_*
FlagTable ColorKeyFlags();          // DDCKEY_*
FlagTable GammaRampFlags();         // DDSGR_*
FlagTable PaletteCapsFlags();       // DDPCAPS_*
FlagTable SetDisplayModeFlags();    // DDSDM_*

}  // namespace soft

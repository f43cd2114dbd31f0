// Names of the flag words of surfaces, blits, flips, locks, colour keys,
// gamma ramps, palettes and display modes, as the trace prints them.
#pragma once

#include "platform/soft/names/flag_names.h"

namespace soft {

FlagTable BltFlags();             // DDBLT_*
FlagTable BltFastFlags();         // DDBLTFAST_*
FlagTable FlipFlags();            // DDFLIP_*
FlagTable LockFlags();            // DDLOCK_*
FlagTable ColorKeyFlags();        // DDCKEY_*
FlagTable GammaRampFlags();       // DDSGR_*
FlagTable PaletteCapsFlags();     // DDPCAPS_*
FlagTable SetDisplayModeFlags();  // DDSDM_*

}  // namespace soft

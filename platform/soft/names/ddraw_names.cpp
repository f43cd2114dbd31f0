// Flags print in the order of their table: what the call does first, how
// it waits last.
#include "platform/soft/names/ddraw_names.h"

namespace soft {
namespace {

// Makes a whole row, braces included. The cast gives the constant the type of the row's value, and
// the spelling comes from the same token, so the two cannot drift apart.
#define NAMED(name) \
  { static_cast<DWORD>(name), #name }

}  // namespace

// Each row is a single bit, so the order affects only how the text reads, not what is matched.
// FlagsText prints DDBLT_WAIT with DDBLT_COLORFILL as "DDBLT_COLORFILL|DDBLT_WAIT", although the
// wait bit is the higher one.
FlagTable BltFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(DDBLT_COLORFILL),
      NAMED(DDBLT_DEPTHFILL),
      NAMED(DDBLT_KEYSRC),
      NAMED(DDBLT_KEYSRCOVERRIDE),
      NAMED(DDBLT_KEYDEST),
      NAMED(DDBLT_KEYDESTOVERRIDE),
      NAMED(DDBLT_DDFX),
      NAMED(DDBLT_DDROPS),
      NAMED(DDBLT_ROP),
      NAMED(DDBLT_ROTATIONANGLE),
      NAMED(DDBLT_ZBUFFER),
      NAMED(DDBLT_ZBUFFERDESTCONSTOVERRIDE),
      NAMED(DDBLT_ZBUFFERDESTOVERRIDE),
      NAMED(DDBLT_ZBUFFERSRCCONSTOVERRIDE),
      NAMED(DDBLT_ZBUFFERSRCOVERRIDE),
      NAMED(DDBLT_ALPHADEST),
      NAMED(DDBLT_ALPHADESTCONSTOVERRIDE),
      NAMED(DDBLT_ALPHADESTNEG),
      NAMED(DDBLT_ALPHADESTSURFACEOVERRIDE),
      NAMED(DDBLT_ALPHAEDGEBLEND),
      NAMED(DDBLT_ALPHASRC),
      NAMED(DDBLT_ALPHASRCCONSTOVERRIDE),
      NAMED(DDBLT_ALPHASRCNEG),
      NAMED(DDBLT_ALPHASRCSURFACEOVERRIDE),
      NAMED(DDBLT_ASYNC),
      NAMED(DDBLT_WAIT),
      NAMED(DDBLT_DONOTWAIT),
  };
  return kNames;
}

// DDBLTFAST_NOCOLORKEY is zero and so has no row: there is no bit to find, and FlagsText prints a
// zero word as "0".
FlagTable BltFastFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(DDBLTFAST_SRCCOLORKEY),
      NAMED(DDBLTFAST_DESTCOLORKEY),
      NAMED(DDBLTFAST_WAIT),
      NAMED(DDBLTFAST_DONOTWAIT),
  };
  return kNames;
}

// The interval values share bits: the wider ones are matched first.
FlagTable FlipFlags() {
  // FlagsText clears the bits of each row it matches, so INTERVAL3 (0x3000000) must stay before
  // INTERVAL2 (0x2000000). The other way round, a flip with interval 3 would print
  // "DDFLIP_INTERVAL2|0x1000000".
  static constexpr FlagName kNames[] = {
      NAMED(DDFLIP_WAIT),      NAMED(DDFLIP_NOVSYNC),   NAMED(DDFLIP_EVEN),
      NAMED(DDFLIP_ODD),       NAMED(DDFLIP_STEREO),    NAMED(DDFLIP_DONOTWAIT),
      NAMED(DDFLIP_INTERVAL3), NAMED(DDFLIP_INTERVAL2), NAMED(DDFLIP_INTERVAL4),
  };
  return kNames;
}

// DDLOCK_OKTOSWAP is the older name of DDLOCK_DISCARDCONTENTS.
FlagTable LockFlags() {
  // A row for the older name would never print, because the first row with the value already
  // clears its bit.
  static constexpr FlagName kNames[] = {
      NAMED(DDLOCK_READONLY),    NAMED(DDLOCK_WRITEONLY), NAMED(DDLOCK_DISCARDCONTENTS),
      NAMED(DDLOCK_NOOVERWRITE), NAMED(DDLOCK_NOSYSLOCK), NAMED(DDLOCK_EVENT),
      NAMED(DDLOCK_WAIT),        NAMED(DDLOCK_DONOTWAIT),
  };
  return kNames;
}

// The kinds of key come first and DDCKEY_COLORSPACE, which qualifies them, last: 0x9 prints as
// "DDCKEY_SRCBLT|DDCKEY_COLORSPACE".
FlagTable ColorKeyFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(DDCKEY_SRCBLT),      NAMED(DDCKEY_DESTBLT),    NAMED(DDCKEY_SRCOVERLAY),
      NAMED(DDCKEY_DESTOVERLAY), NAMED(DDCKEY_COLORSPACE),
  };
  return kNames;
}

// One row is enough for a table: FlagsText shows other bits in hex, so 0x3 prints as
// "DDSGR_CALIBRATE|0x2".
FlagTable GammaRampFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(DDSGR_CALIBRATE),
  };
  return kNames;
}

// The entry sizes lead and the remaining properties follow, so 0x44 prints as
// "DDPCAPS_8BIT|DDPCAPS_ALLOW256".
FlagTable PaletteCapsFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(DDPCAPS_8BIT),  NAMED(DDPCAPS_4BIT),           NAMED(DDPCAPS_2BIT),
      NAMED(DDPCAPS_1BIT),  NAMED(DDPCAPS_8BITENTRIES),    NAMED(DDPCAPS_ALLOW256),
      NAMED(DDPCAPS_ALPHA), NAMED(DDPCAPS_PRIMARYSURFACE), NAMED(DDPCAPS_PRIMARYSURFACELEFT),
      NAMED(DDPCAPS_VSYNC),
  };
  return kNames;
}

FlagTable SetDisplayModeFlags() {
  static constexpr FlagName kNames[] = {
      NAMED(DDSDM_STANDARDVGAMODE),
  };
  return kNames;
}

}  // namespace soft

// How the host's report lines show the records and answers several steps
// print: display modes, rectangles and a bool.
#pragma once

#include "console.h"
#include "host_window.h"

const char* yes_no(bool value);

// "WxHxB masks R G B A".
Line& describe(Line& line, const DisplayMode& mode);
// "WxHxB".
Line& describe(Line& line, const DesktopMode& mode);
// "(left,top)-(right,bottom)".
Line& describe(Line& line, const RECT& rect);

// Whether the display shows the mode's size and depth.
bool shows(const DesktopMode& display, const DisplayMode& mode);

#include "descriptions.h"

const char* yes_no(bool value) { return value ? "true" : "false"; }

Line& describe(Line& line, const DisplayMode& mode) {
  return line.unsigned_number(mode.width)
      .text("x")
      .unsigned_number(mode.height)
      .text("x")
      .unsigned_number(mode.bitsPerPixel)
      .text(" masks ")
      .hex(mode.redMask)
      .text(" ")
      .hex(mode.greenMask)
      .text(" ")
      .hex(mode.blueMask)
      .text(" ")
      .hex(mode.alphaMask);
}

Line& describe(Line& line, const DesktopMode& mode) {
  return line.unsigned_number(mode.width)
      .text("x")
      .unsigned_number(mode.height)
      .text("x")
      .unsigned_number(mode.bitsPerPixel);
}

Line& describe(Line& line, const RECT& rect) {
  return line.text("(")
      .number(rect.left)
      .text(",")
      .number(rect.top)
      .text(")-(")
      .number(rect.right)
      .text(",")
      .number(rect.bottom)
      .text(")");
}

bool shows(const DesktopMode& display, const DisplayMode& mode) {
  return display.width == mode.width && display.height == mode.height && display.bitsPerPixel == mode.bitsPerPixel;
}

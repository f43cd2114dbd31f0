// A window's client area in screen coordinates, as presentation needs it.
#pragma once

#include "platform/platform.h"

// The left-top corner is converted first, then the right-bottom one. False
// when the platform refuses either conversion; screen is then unchanged.
bool ClientRectToScreen(HWND window, const RECT& client, RECT& screen);

// GetClientRect, then the conversion above.
bool WindowClientRectOnScreen(HWND window, RECT& screen);

// The rectangle's width and height as a surface can be made from them:
// false when either is 0 or less.
bool HasArea(const RECT& rect);
DWORD WidthOf(const RECT& rect);
DWORD HeightOf(const RECT& rect);

// The part of rect inside bounds; false when nothing of it is.
bool ClipRect(const RECT& rect, const RECT& bounds, RECT& clipped);

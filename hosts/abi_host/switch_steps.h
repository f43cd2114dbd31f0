// Steps that take a new device through the rebuilds of its presentation:
// the desktop's mode read before start-up, a start in the window, the
// window resized and its surfaces rebuilt, many switches between the window
// and full screen with a texture, a vertex buffer and a light alive
// throughout, a frame drawn after the last one, and the shutdown.
#pragma once

#include "scenario.h"

bool current_mode_then_start(Session& session);
bool window_resized_and_rebuilt(Session& session);
bool switches_to_full_screen_and_back(Session& session);
// Also gives the window its first size back.
bool shut_down_after_switches(Session& session);

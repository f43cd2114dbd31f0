// Steps that take a device through its life in a real window: start-up in
// the window and in full screen, a frame, presentation and shutdown.
#pragma once

#include "scenario.h"

bool create_window(Session& session);
bool start_in_window(Session& session);
// BeginFrame on words that need each part of the rule.
bool x87_rule(Session& session);
bool frame_in_window(Session& session);
bool shut_down_window_device(Session& session);
// What every shutdown leaves, in a window or in full screen: the device
// stopped, the surfaces reported lost once, the load-time texture memory
// and the desktop's display mode.
void check_shut_down(Session& session, const char* mode);
// One colour buffer in a window: the 3D device renders into the primary
// surface, with a depth buffer of the window's client size.
bool window_single_buffer(Session& session);
bool full_screen(Session& session);
// One colour buffer: the 3D device renders straight into the primary surface.
bool full_screen_single_buffer(Session& session);
bool destroy_window(Session& session);

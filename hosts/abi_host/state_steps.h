// Steps that use the render-state cache, lights, ambient light, materials
// and fog on the device started in the window: what the 3D device can do,
// each state group set and read back with the answers the library gives,
// and every state put back as start-up left it. Each step destroys the
// lights and materials it made.
#pragma once

#include "scenario.h"

bool state_capabilities(Session& session);
bool start_up_states(Session& session);
bool render_states(Session& session);
// Frames that show what cull modes, the z function, additive blending, the
// alpha test and flat shading do.
bool render_states_seen_in_frames(Session& session);
bool lights_and_ambient_light(Session& session);
bool materials(Session& session);
bool fog(Session& session);

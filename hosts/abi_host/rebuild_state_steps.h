// The engine's states through a rebuild of the window's surfaces and a
// switch to full screen and back: a frame whose pixels show each of them,
// drawn before and after with no state set again, must not change.
#pragma once

#include "scenario.h"

bool states_through_rebuild_and_switch(Session& session);

// The replay's host on the software platform: its windows and its loss of
// every surface.
#pragma once

#include "hosts/replay/replay_session.h"

namespace replay {
ReplayHost SoftwarePlatformHost();
}

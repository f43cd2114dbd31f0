// Names of the interface and device GUIDs the platform knows, as the trace
// prints them.
#pragma once

#include "platform/platform.h"

namespace soft {

// The IID_ name of a GUID, or null when it is not a known interface or device.
const char* GuidName(const GUID& guid);

}  // namespace soft

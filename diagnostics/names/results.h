// Names of result codes, as the trace prints them.
#pragma once

#include "platform/platform.h"

namespace soft {

// Which names a result code is given: 0 reads S_OK for COM calls, DD_OK for
// DirectDraw and D3D_OK for Direct3D, and so on.
enum class ResultFamily { Com, DirectDraw, Direct3D };

// The name of a result code in calls of a family, or null when it has none.
const char* ResultName(HRESULT result, ResultFamily family);

}  // namespace soft

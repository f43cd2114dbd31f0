// The trace's spelling of the platform's own objects and windows, by the
// ids the software platform gives them.
#pragma once

#include <string>

#include "platform/platform.h"

namespace soft {

// A platform object as Kind#id (the interface the pointer is of), null, or
// "foreign@address" for a pointer the platform never handed out.
std::string ObjectText(const void* interfacePointer);
std::string WindowText(HWND window);  // HWND#id

}  // namespace soft

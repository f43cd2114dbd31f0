// The library's version as the build states it (the project's version in
// CMakeLists.txt), written into every capture's header.
#pragma once

#ifndef GFXD3D7_VERSION_TEXT
#define GFXD3D7_VERSION_TEXT "unknown"
#endif

namespace capture {
inline constexpr const char* kLibraryVersion = GFXD3D7_VERSION_TEXT;
}

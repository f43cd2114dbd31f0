// The library's one window onto the platform. Library code includes this
// header and nothing else of Win32, DirectDraw or Direct3D: on Windows it
// pulls in the toolchain's SDK headers, elsewhere the project's own
// declarations of the same names, implemented by the software platform.
#pragma once

#ifdef _WIN32
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  ifndef DIRECT3D_VERSION
#    define DIRECT3D_VERSION 0x0700
#  endif
#  include <windows.h>
#  include <ddraw.h>
#  include <d3d.h>
// The toolchain's DirectDraw header lacks the gamma-calibration flag.
#  ifndef DDSGR_CALIBRATE
#    define DDSGR_CALIBRATE 0x00000001L
#  endif
#else
#  include "platform/decl/win32.h"
#  include "platform/decl/ddraw.h"
#  include "platform/decl/d3d.h"
#endif

# Cross toolchain for the 32-bit Windows DLL: mingw-w64 targeting i686.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(GFX_MINGW_TRIPLE i686-w64-mingw32)

find_program(GFX_MINGW_CXX NAMES ${GFX_MINGW_TRIPLE}-g++ ${GFX_MINGW_TRIPLE}-g++-win32 ${GFX_MINGW_TRIPLE}-g++-posix)
if(NOT GFX_MINGW_CXX)
  message(FATAL_ERROR "${GFX_MINGW_TRIPLE}-g++ not found: install the package g++-mingw-w64-i686 (tools/wine_deps.sh does it)")
endif()
set(CMAKE_CXX_COMPILER ${GFX_MINGW_CXX})
find_program(CMAKE_RC_COMPILER NAMES ${GFX_MINGW_TRIPLE}-windres)
find_program(GFX_MINGW_OBJDUMP NAMES ${GFX_MINGW_TRIPLE}-objdump)

# Headers and libraries come from the cross sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${GFX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

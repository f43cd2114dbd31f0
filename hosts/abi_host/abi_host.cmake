# The ABI host: built by clang for the engine's C++ ABI (i686-pc-windows-msvc)
# without any C runtime, linked by lld-link against the cross toolchain's
# kernel32, user32 and gdi32 import libraries (gdi32 for the desktop's depth).

find_program(GFX_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
find_program(GFX_LLD_LINK NAMES lld-link lld-link-19 lld-link-18 lld-link-17 lld-link-16 lld-link-15 lld-link-14)

set(GFX_ABI_HOST_EXE ${CMAKE_BINARY_DIR}/abi_host/abi_host.exe)

set(GFX_ABI_HOST_MISSING "")
if(NOT GFX_CLANGXX)
  list(APPEND GFX_ABI_HOST_MISSING clang)
endif()
if(NOT GFX_LLD_LINK)
  list(APPEND GFX_ABI_HOST_MISSING lld)
endif()
if(GFX_ABI_HOST_MISSING)
  message(STATUS "ABI host not built, install: ${GFX_ABI_HOST_MISSING}")
  return()
endif()

function(gfx_toolchain_import_library name result)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "lib${name}.a not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  set(${result} ${path} PARENT_SCOPE)
endfunction()
gfx_toolchain_import_library(kernel32 GFX_KERNEL32_IMPORTS)
gfx_toolchain_import_library(user32 GFX_USER32_IMPORTS)
gfx_toolchain_import_library(gdi32 GFX_GDI32_IMPORTS)

set(abi_host_dir ${CMAKE_SOURCE_DIR}/hosts/abi_host)
file(GLOB abi_host_sources CONFIGURE_DEPENDS ${abi_host_dir}/*.cpp)
file(GLOB abi_host_headers CONFIGURE_DEPENDS ${abi_host_dir}/*.h)

set(abi_host_flags
  --target=i686-pc-windows-msvc -std=c++20 -O2
  -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector -nostdlibinc
  -Wall -Wextra -I${abi_host_dir})

set(abi_host_objects "")
foreach(source ${abi_host_sources})
  get_filename_component(stem ${source} NAME_WE)
  set(object ${CMAKE_BINARY_DIR}/abi_host/${stem}.obj)
  add_custom_command(OUTPUT ${object}
    COMMAND ${GFX_CLANGXX} ${abi_host_flags} -c ${source} -o ${object}
    DEPENDS ${source} ${abi_host_headers}
    COMMENT "ABI host: compiling ${stem}.cpp"
    VERBATIM)
  list(APPEND abi_host_objects ${object})
endforeach()

add_custom_command(OUTPUT ${GFX_ABI_HOST_EXE}
  COMMAND ${GFX_LLD_LINK} /nologo /nodefaultlib /safeseh:no /entry:host_main /subsystem:console
          /out:${GFX_ABI_HOST_EXE} ${abi_host_objects} ${GFX_KERNEL32_IMPORTS} ${GFX_USER32_IMPORTS} ${GFX_GDI32_IMPORTS}
  DEPENDS ${abi_host_objects}
  COMMENT "ABI host: linking abi_host.exe"
  VERBATIM)
add_custom_target(abi_host ALL DEPENDS ${GFX_ABI_HOST_EXE})

# The Wine suite of the win32 build: the DLL's export and import tables, the
# ABI host driving the DLL under Wine, and the DirectDraw probe that records
# what Wine's DirectDraw and Direct3D answer to the library's calls.

add_test(NAME dll_tables
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/check_dll_tables.sh $<TARGET_FILE:gfxd3d7>)
set_tests_properties(dll_tables PROPERTIES
  ENVIRONMENT "OBJDUMP=${GFX_MINGW_OBJDUMP}"
  SKIP_RETURN_CODE 77
  LABELS wine)

# The runner checks every tool it needs itself and skips (77) naming the
# missing packages, so the test exists even where the ABI host could not be
# configured.
add_test(NAME wine_abi_host
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/run_under_wine.sh ${GFX_ABI_HOST_EXE} $<TARGET_FILE:gfxd3d7>)
list(JOIN GFX_ABI_HOST_MISSING " " abi_host_missing)
set_tests_properties(wine_abi_host PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER};GFX_CLANGXX=${GFX_CLANGXX};GFX_LLD_LINK=${GFX_LLD_LINK};GFX_UNCONFIGURED_PACKAGES=${abi_host_missing}"
  SKIP_RETURN_CODE 77
  TIMEOUT 900
  LABELS wine)

# The same scenario with the engine given the recording device.
add_test(NAME wine_abi_host_capturing
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/run_abi_host_capturing.sh ${GFX_ABI_HOST_EXE} $<TARGET_FILE:gfxd3d7>
          ${CMAKE_BINARY_DIR}/wine_capture_abi)
set_tests_properties(wine_abi_host_capturing PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER};GFX_CLANGXX=${GFX_CLANGXX};GFX_LLD_LINK=${GFX_LLD_LINK};GFX_UNCONFIGURED_PACKAGES=${abi_host_missing}"
  SKIP_RETURN_CODE 77
  TIMEOUT 900
  LABELS wine)

# The probe calls DirectDraw and Direct3D directly, built by the same cross
# compiler as the DLL, with its runtime linked in.
file(GLOB ddraw_probe_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/ddraw_probe/*.cpp)
add_executable(ddraw_probe ${ddraw_probe_sources})
target_compile_options(ddraw_probe PRIVATE -Wall -Wextra)
target_link_options(ddraw_probe PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(ddraw_probe PRIVATE ddraw dxguid user32 gdi32 kernel32)

add_test(NAME wine_ddraw_probe
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/run_under_wine.sh $<TARGET_FILE:ddraw_probe>)
set_tests_properties(wine_ddraw_probe PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER}"
  SKIP_RETURN_CODE 77
  TIMEOUT 600
  LABELS wine)

include(${CMAKE_SOURCE_DIR}/tests/wine/wine_demo.cmake)
include(${CMAKE_SOURCE_DIR}/tests/conformance/wine_column.cmake)

# Capture across platforms: the Windows demo captured under Wine and
# replayed on the software platform, the stored Linux capture replayed
# through the DLL under Wine (tests/wine/README.md).
add_test(NAME wine_capture_replay
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/run_wine_capture.sh $<TARGET_FILE:gfx_demo> $<TARGET_FILE:gfx_replay>
          $<TARGET_FILE:gfxd3d7> ${CMAKE_SOURCE_DIR}/tests/capture/data/demo_320x240_3_frames.gfxcap
          ${GFX_LINUX_BUILD_DIR} ${CMAKE_BINARY_DIR}/wine_capture)
set_tests_properties(wine_capture_replay PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER}"
  SKIP_RETURN_CODE 77
  TIMEOUT 600
  LABELS wine)

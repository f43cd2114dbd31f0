# The library as the 32-bit Windows DLL the engine loads, gfxd3d7.dll, and
# the Wine suite that proves its binary contract.

# Only the import libraries named below reach the link line, so the DLL's
# import table lists nothing the library does not use.
set(CMAKE_CXX_STANDARD_LIBRARIES "")

add_library(gfxd3d7 SHARED ${GFX_LIBRARY_SOURCES} ${GFX_NAMES_SOURCES} ${CMAKE_SOURCE_DIR}/module/exports.def)
set_target_properties(gfxd3d7 PROPERTIES
  PREFIX ""
  OUTPUT_NAME gfxd3d7
  IMPORT_PREFIX "")
target_include_directories(gfxd3d7 PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(gfxd3d7 PRIVATE -Wall -Wextra)
target_compile_definitions(gfxd3d7 PRIVATE GFXD3D7_VERSION_TEXT="${PROJECT_VERSION}")
# The C++ runtime and libgcc go inside the DLL: beside the engine there is no
# mingw runtime to load.
target_link_options(gfxd3d7 PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(gfxd3d7 PRIVATE ddraw dxguid user32 kernel32)

# The demo for Windows: the sources it shares with the Linux demo and a
# Windows main that loads gfxd3d7.dll at run time, as the engine does.
include(${CMAKE_SOURCE_DIR}/hosts/demo/demo_sources.cmake)
add_executable(gfx_demo ${GFX_DEMO_DIR}/demo_windows.cpp ${GFX_DEMO_SHARED_SOURCES} ${GFX_DEMO_PNG_WRITER_SOURCES}
  ${GFX_DEMO_FRAME_SOURCES}
  ${GFX_NAMES_SOURCES})
target_include_directories(gfx_demo PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(gfx_demo PRIVATE -Wall -Wextra)
target_link_options(gfx_demo PRIVATE -static -static-libgcc -static-libstdc++)
# --info asks DirectDraw and Direct3D themselves what the platform offers.
target_link_libraries(gfx_demo PRIVATE ddraw dxguid user32 kernel32)
# Not linked to the DLL, but useless without it beside.
add_dependencies(gfx_demo gfxd3d7)

# The same scene with DirectDraw and Direct3D called directly, no DLL: the
# reference the DLL's overhead is measured against
# (tools/compare_wine_overhead.sh).
add_executable(gfx_direct_demo ${CMAKE_SOURCE_DIR}/hosts/direct/direct_windows.cpp
  ${CMAKE_SOURCE_DIR}/hosts/direct/direct_scene.cpp ${CMAKE_SOURCE_DIR}/hosts/direct/direct_support.cpp
  ${CMAKE_SOURCE_DIR}/hosts/direct/direct_heavy_scene.cpp ${CMAKE_SOURCE_DIR}/hosts/heavy_scene/heavy_scene_data.cpp
  ${CMAKE_SOURCE_DIR}/resources/mip_filter.cpp
  ${GFX_DEMO_DIR}/demo_options.cpp ${GFX_DEMO_PNG_WRITER_SOURCES})
target_include_directories(gfx_direct_demo PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(gfx_direct_demo PRIVATE -Wall -Wextra)
target_link_options(gfx_direct_demo PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(gfx_direct_demo PRIVATE ddraw dxguid user32 kernel32)

# gfx_replay for Windows: the replay, the capture reader and the DLL loaded
# at run time, as the engine loads it.
add_executable(gfx_replay ${CMAKE_SOURCE_DIR}/hosts/replay/replay_windows.cpp
  ${CMAKE_SOURCE_DIR}/hosts/replay/replay_session.cpp ${CMAKE_SOURCE_DIR}/hosts/replay/replay_options.cpp
  ${CMAKE_SOURCE_DIR}/hosts/replay/replay_run.cpp ${CMAKE_SOURCE_DIR}/capture/capture_reader.cpp
  ${CMAKE_SOURCE_DIR}/capture/capture_writer.cpp ${CMAKE_SOURCE_DIR}/capture/capture_settings.cpp
  ${CMAKE_SOURCE_DIR}/resources/vertex_formats.cpp ${GFX_DEMO_DIR}/png_reader.cpp ${GFX_DEMO_DIR}/image_compare.cpp
  ${GFX_DEMO_PNG_WRITER_SOURCES} ${GFX_DEMO_FRAME_SOURCES})
target_include_directories(gfx_replay PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(gfx_replay PRIVATE -Wall -Wextra)
target_link_options(gfx_replay PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(gfx_replay PRIVATE user32 kernel32)
add_dependencies(gfx_replay gfxd3d7)

enable_testing()
include(${CMAKE_SOURCE_DIR}/hosts/abi_host/abi_host.cmake)
include(${CMAKE_SOURCE_DIR}/tests/wine/wine_suite.cmake)

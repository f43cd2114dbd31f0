# Sources of the demo that the Linux and the Windows build share. Each
# platform adds its own main (demo_linux.cpp, demo_windows.cpp).
set(GFX_DEMO_DIR ${CMAKE_CURRENT_LIST_DIR})
# The scene, its options and the frame loop.
set(GFX_DEMO_SHARED_SOURCES
  ${GFX_DEMO_DIR}/demo_scene.cpp
  ${GFX_DEMO_DIR}/heavy_scene.cpp
  ${GFX_DEMO_DIR}/../heavy_scene/heavy_scene_data.cpp
  ${GFX_DEMO_DIR}/demo_options.cpp
  ${GFX_DEMO_DIR}/demo_run.cpp
  ${GFX_DEMO_DIR}/demo_info.cpp)
# Writing PNG files, with no library.
set(GFX_DEMO_PNG_WRITER_SOURCES
  ${GFX_DEMO_DIR}/png_writer.cpp
  ${GFX_DEMO_DIR}/png_checksums.cpp)
# The back buffer read as a picture, for the demo and the replay.
set(GFX_DEMO_FRAME_SOURCES ${GFX_DEMO_DIR}/back_buffer_frame.cpp)

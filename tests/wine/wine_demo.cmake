# The demo under Wine, and its picture against the software platform's.
# The win32 and Linux builds are separate trees: wine_demo writes Wine's
# picture here, and wine_demo_parity builds and runs the Linux demo of the
# tree GFX_LINUX_BUILD_DIR with the same options and compares the two.

# Wine's Direct3D offers no palette texture format, so both leave that quad
# out; a few dozen frames keep the test to seconds.
set(GFX_PARITY_DEMO_OPTIONS --size 640x480 --bits 32 --frames 20 --no-palette-texture)
set(GFX_LINUX_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/linux CACHE PATH
  "The Linux build tree whose demo draws the software platform's picture for wine_demo_parity")

set(wine_demo_dir ${CMAKE_BINARY_DIR}/wine_demo)
list(JOIN GFX_PARITY_DEMO_OPTIONS " " parity_options)

add_test(NAME wine_demo
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/run_wine_demo.sh $<TARGET_FILE:gfx_demo> $<TARGET_FILE:gfxd3d7>
          "${parity_options} --output ${wine_demo_dir}/wine.png")
set_tests_properties(wine_demo PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER}"
  SKIP_RETURN_CODE 77
  TIMEOUT 300
  FIXTURES_SETUP wine_demo_picture
  LABELS wine)

add_test(NAME wine_demo_parity
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/compare_with_soft.sh ${wine_demo_dir}/wine.png ${GFX_LINUX_BUILD_DIR}
          ${wine_demo_dir} ${GFX_PARITY_DEMO_OPTIONS})
set_tests_properties(wine_demo_parity PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 600
  FIXTURES_REQUIRED wine_demo_picture
  LABELS wine)

# --info and the log file of the DLL under Wine.
add_test(NAME wine_diagnostics
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/run_wine_diagnostics.sh $<TARGET_FILE:gfx_demo> $<TARGET_FILE:gfxd3d7>)
set_tests_properties(wine_diagnostics PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER}"
  SKIP_RETURN_CODE 77
  TIMEOUT 300
  LABELS wine)

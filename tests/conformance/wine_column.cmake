# The conformance program's Wine column: the same cases built by the cross
# compiler against the toolchain's DirectDraw and Direct3D headers, run under
# Wine, checked against the list of Wine's known differences from Windows.
set(conformance_dir ${CMAKE_SOURCE_DIR}/tests/conformance)
add_executable(conformance_wine
  ${conformance_dir}/main.cpp ${conformance_dir}/cases_ddraw.cpp ${conformance_dir}/cases_d3d.cpp
  ${conformance_dir}/cases_draw.cpp ${conformance_dir}/conformance_support.cpp ${conformance_dir}/host_windows.cpp)
target_include_directories(conformance_wine PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(conformance_wine PRIVATE -Wall -Wextra)
target_link_options(conformance_wine PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(conformance_wine PRIVATE ddraw dxguid user32 gdi32 kernel32)

add_test(NAME wine_conformance_column
  COMMAND bash ${conformance_dir}/check_column.sh ${conformance_dir}/wine_known_differences.txt
          bash ${CMAKE_SOURCE_DIR}/tests/wine/run_under_wine.sh $<TARGET_FILE:conformance_wine>)
set_tests_properties(wine_conformance_column PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER};CONFORMANCE_OUTPUT=${CMAKE_BINARY_DIR}/conformance/wine_column.txt"
  SKIP_RETURN_CODE 77
  TIMEOUT 600
  LABELS wine)

# The Wine suite of the win32 build: the DLL's export and import tables, and
# the ABI host driving the DLL under Wine.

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
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/run_under_wine.sh $<TARGET_FILE:gfxd3d7> ${GFX_ABI_HOST_EXE})
list(JOIN GFX_ABI_HOST_MISSING " " abi_host_missing)
set_tests_properties(wine_abi_host PROPERTIES
  ENVIRONMENT "GFX_MINGW_CXX=${CMAKE_CXX_COMPILER};GFX_CLANGXX=${GFX_CLANGXX};GFX_LLD_LINK=${GFX_LLD_LINK};GFX_UNCONFIGURED_PACKAGES=${abi_host_missing}"
  SKIP_RETURN_CODE 77
  TIMEOUT 900
  LABELS wine)

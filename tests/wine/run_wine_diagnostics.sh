#!/usr/bin/env bash
# The diagnostics of the Windows build under Wine, in one prefix:
# `gfx_demo.exe --info` prints at least one adapter, one 3D device and one
# display mode; the demo run with GFXD3D7_LOG_LEVEL=info and no log path
# writes gfxd3d7.log beside the DLL, naming the adapter and the mode it
# started in.
#
#   run_wine_diagnostics.sh gfx_demo.exe gfxd3d7.dll
#
# Exits 77 (skipped) when Wine's tools are missing.
set -u
usage='usage: run_wine_diagnostics.sh gfx_demo.exe gfxd3d7.dll'
demo=${1:?$usage}
dll=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-diagnostics.XXXXXX")
trap 'rm -rf "$work"' EXIT
windows_path() {  # windows_path <absolute Linux path>: the same file on Wine's Z: drive
  printf 'Z:%s' "${1//\//\\}"
}
info="$work/info.txt"
log="$work/gfxd3d7.log"
program=$(basename "$demo")
# The demo runs in the prefix's temporary folder, beside the DLL; what it
# writes there is copied out before the prefix goes.
{
  printf '@%s --info > "%s"\r\n' "$program" "$(windows_path "$info")"
  printf '@if errorlevel 1 exit /b %%ERRORLEVEL%%\r\n'
  printf '@set GFXD3D7_LOG_LEVEL=info\r\n'
  printf '@%s --size 640x480 --bits 32 --frames 2 --no-palette-texture --output "%s"\r\n' \
    "$program" "$(windows_path "$work/frame.png")"
  printf '@if errorlevel 1 exit /b %%ERRORLEVEL%%\r\n'
  printf '@copy gfxd3d7.log "%s" > nul\r\n' "$(windows_path "$log")"
  printf '@exit /b 0\r\n'
} >"$work/diagnostics.cmd"

bash "$here/run_under_wine.sh" "$work/diagnostics.cmd" "$demo" "$dll"
result=$?
[ "$result" = 0 ] || exit "$result"

failed=0
check() {  # check <file> <what> <extended regular expression>
  if grep -qE "$3" "$1" 2>/dev/null; then
    echo "pass  $2"
  else
    echo "FAIL  $2"
    failed=1
  fi
}
check "$info" "--info names an adapter" '^adapter 0: '
check "$info" "--info names a 3D device" '^    3D device 0: '
check "$info" "--info lists a display mode" '^   ( [0-9]+x[0-9]+x[0-9]+)+'
check "$log" "the log beside the DLL names the adapter" ' load info: adapter 0: '
check "$log" "the log names the chosen 3D device" ' load info: adapter 0 device [0-9]+: .*, chosen'
check "$log" "the log names the start-up's mode" ' StartDevice info: started at 640x480x32 in a window'
if [ "$failed" != 0 ]; then
  echo "--- gfx_demo --info:"
  cat "$info" 2>/dev/null
  echo "--- gfxd3d7.log:"
  cat "$log" 2>/dev/null
fi
exit "$failed"

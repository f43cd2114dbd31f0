#!/usr/bin/env bash
# Capture across platforms. Under Wine (run_under_wine.sh): the Windows demo
# captured with GFXD3D7_CAPTURE, writing every frame as Wine drew it; and the
# stored Linux capture replayed through the DLL by gfx_replay.exe. Then on
# Linux, with the gfx_replay of a Linux build tree: Wine's capture replayed
# on the software platform against Wine's frames, and the stored capture
# against the DLL's replay of it. Every frame of both must pass the demo
# parity rule: at least 99% of pixels within 16 per channel.
#
#   run_wine_capture.sh gfx_demo.exe gfx_replay.exe gfxd3d7.dll STORED_CAPTURE LINUX_BUILD_DIR OUTPUT_DIR
#
# Skips (77) when Wine's tools are missing or there is no configured Linux
# build tree.
set -u
usage="usage: run_wine_capture.sh gfx_demo.exe gfx_replay.exe gfxd3d7.dll STORED_CAPTURE LINUX_BUILD_DIR OUTPUT_DIR"
demo=${1:?$usage}
replay=${2:?$usage}
dll=${3:?$usage}
stored=$(realpath "${4:?$usage}")
linux_build=${5:?$usage}
output=$(realpath -m "${6:?$usage}")
here=$(cd "$(dirname "$0")" && pwd)
required_percent=99
frames=3

if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  echo "no Linux build tree at $linux_build: configure it (cmake --preset linux) or set GFX_LINUX_BUILD_DIR"
  exit 77
fi
rm -rf "$output"
mkdir -p "$output/wine_demo" "$output/wine_replay"

windows_path() {  # windows_path <absolute Linux path>: the same file on Wine's Z: drive
  printf 'Z:%s' "${1//\//\\}"
}

script="$output/capture_runs.cmd"
{
  printf '@set GFXD3D7_CAPTURE=%s\r\n' "$(windows_path "$output/wine.gfxcap")"
  printf '@%s --size 320x240 --frames %d --every-frame --no-palette-texture --output "%s"\r\n' \
    "$(basename "$demo")" "$frames" "$(windows_path "$output/wine_demo/demo.png")"
  printf '@if errorlevel 1 exit /b %%ERRORLEVEL%%\r\n'
  printf '@set GFXD3D7_CAPTURE=\r\n'
  printf '@%s "%s" --every-frame --output "%s"\r\n' "$(basename "$replay")" "$(windows_path "$stored")" \
    "$(windows_path "$output/wine_replay")"
  printf '@if errorlevel 1 exit /b %%ERRORLEVEL%%\r\n'
  printf '@exit /b 0\r\n'
} >"$script"

bash "$here/run_under_wine.sh" "$script" "$demo" "$replay" "$dll"
result=$?
[ "$result" = 0 ] || exit "$result"
if [ ! -s "$output/wine.gfxcap" ]; then
  echo "the Windows demo wrote no capture at $output/wine.gfxcap"
  exit 1
fi

cmake --build "$linux_build" --target gfx_replay >"$output/linux_build.log" 2>&1 || {
  echo "the Linux gfx_replay does not build:"
  tail -n 40 "$output/linux_build.log"
  exit 1
}

# check <name> <capture> <frames to compare with>: replays on the software
# platform and checks every frame's share.
failed=0
check() {
  echo "== $1"
  "$linux_build/hosts/replay/gfx_replay" "$2" --every-frame --output "$output/$1" --compare "$3" | tee "$output/$1.txt"
  local shares
  shares=$(grep -oE '^compare frame [0-9]+: [0-9.]+%' "$output/$1.txt" | awk '{print $4}' | tr -d '%')
  local compared
  compared=$(printf '%s\n' "$shares" | grep -c .)
  if [ "$compared" != "$frames" ]; then
    echo "$1: $compared frames compared, not $frames"
    failed=1
  fi
  for share in $shares; do
    if awk -v s="$share" -v r="$required_percent" 'BEGIN { exit !(s < r) }'; then
      echo "$1: a frame with $share% of pixels within 16, below $required_percent%"
      failed=1
    fi
  done
}
check wine_capture_on_soft "$output/wine.gfxcap" "$output/wine_demo"
check stored_capture_on_soft "$stored" "$output/wine_replay"
exit "$failed"

#!/usr/bin/env bash
# The parity check of the demo scene: the software platform's picture (the
# Linux demo of a Linux build tree, built here so that it is current) against
# Wine's picture (written by the wine_demo test of the win32 tree). Both are
# the back buffer locked before the last present, drawn with the same demo
# options. At least 99% of the pixels must lie within 16 per channel; the
# share is printed, and a difference image written beside the pictures when
# it falls short.
#
#   compare_with_soft.sh wine.png LINUX_BUILD_DIR OUTPUT_DIR [demo options ...]
#
# Skips (77) when there is no Wine picture (wine_demo was skipped) or no
# configured Linux build tree (cmake --preset linux, or tools/run_tests.sh,
# which builds it before the win32 tree).
set -u
usage="usage: compare_with_soft.sh wine.png LINUX_BUILD_DIR OUTPUT_DIR [demo options ...]"
wine_picture=${1:?$usage}
linux_build=${2:?$usage}
output=${3:?$usage}
shift 3
tolerance=16
required_percent=99

if [ ! -s "$wine_picture" ]; then
  echo "no picture from Wine at $wine_picture: the wine_demo test did not run"
  exit 77
fi
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  echo "no Linux build tree at $linux_build: configure it (cmake --preset linux) or set GFX_LINUX_BUILD_DIR"
  exit 77
fi
mkdir -p "$output"
cmake --build "$linux_build" --target gfx_demo demo_compare >"$output/linux_build.log" 2>&1 || {
  echo "the Linux demo does not build:"
  tail -n 40 "$output/linux_build.log"
  exit 1
}

soft_picture="$output/soft.png"
rm -f "$soft_picture" "$output/difference.png"
"$linux_build/hosts/demo/gfx_demo" "$@" --output "$soft_picture" || {
  echo "the Linux demo failed"
  exit 1
}
echo "software platform: $soft_picture; Wine: $wine_picture"
"$linux_build/hosts/demo/demo_compare" "$soft_picture" "$wine_picture" \
  --tolerance "$tolerance" --required "$required_percent" --difference "$output/difference.png"

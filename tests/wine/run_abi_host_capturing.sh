#!/usr/bin/env bash
# The ABI host (the engine's C++ ABI) driving the DLL with GFXD3D7_CAPTURE
# set: every step must pass through the recording device as through the
# device itself, and the capture must end whole (its last chunk the end
# chunk, written when the device was destroyed).
#
#   run_abi_host_capturing.sh abi_host.exe gfxd3d7.dll OUTPUT_DIR
set -u
usage="usage: run_abi_host_capturing.sh abi_host.exe gfxd3d7.dll OUTPUT_DIR"
host=${1:?$usage}
dll=${2:?$usage}
output=$(realpath -m "${3:?$usage}")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$output"
capture="$output/abi_host.gfxcap"
rm -f "$capture"
windows_capture="Z:${capture//\//\\}"

GFXD3D7_CAPTURE="$windows_capture" bash "$here/run_under_wine.sh" "$host" "$dll"
result=$?
[ "$result" = 0 ] || exit "$result"
if [ ! -s "$capture" ]; then
  echo "the recording device wrote no capture at $capture"
  exit 1
fi
ending=$(tail -c 8 "$capture" | od -An -tx1 | tr -d ' \n')
if [ "$ending" != "454e442000000000" ]; then
  echo "the capture at $capture does not end with the end chunk (last bytes: $ending)"
  exit 1
fi
echo "capture written through the recording device: $capture ($(stat -c %s "$capture") bytes)"

#!/usr/bin/env bash
# Builds the demo host, runs it on the software platform's default machine
# and says where it wrote the picture of the presented window.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target gfx_demo -j "$(nproc)"
mkdir -p output
./build/linux/hosts/demo/gfx_demo output/demo.png

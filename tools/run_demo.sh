#!/usr/bin/env bash
# Builds the demo host, runs it on the software platform's default machine
# and says where it wrote the picture of the last presented frame. Options
# go to the demo (--size WxH, --bits 16|32, --frames N, --output PATH,
# --every-frame, --help).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target gfx_demo -j "$(nproc)"
./build/linux/hosts/demo/gfx_demo "$@"

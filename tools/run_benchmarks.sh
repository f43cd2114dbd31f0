#!/usr/bin/env bash
# Builds the benchmarks (linux preset, optimised) and prints the performance
# report: every measure beside its reference, the ratio and the target.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target device_bench mip_filter_bench pipeline_bench render_bench capture_bench
python3 tools/performance_report.py build/linux/bench "$@"

#!/usr/bin/env bash
# Builds the benchmarks (linux preset, optimised) and prints the performance
# report: every measure beside its reference, the ratio and the target. Where
# Wine is installed it then compares the demo with Wine's rendering of the
# same scenes (the default scene at every size and at every core and two, the
# engine-sized scene), the DLL with the direct program under Wine, and prints
# the growth tables; where it is not, it says so and skips them.
#
#   tools/run_benchmarks.sh [--repetitions N] [--quick]
#
# --quick leaves out everything that needs Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
quick=0
report_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --repetitions) report_options+=("$1" "${2:?--repetitions needs a count}"); shift 2 ;;
    *) echo "usage: tools/run_benchmarks.sh [--repetitions N] [--quick]"; exit 2 ;;
  esac
done
cmake --preset linux >/dev/null || exit 1
cmake --build --preset linux -j 5 --target device_bench mip_filter_bench pipeline_bench render_bench frame_bench \
  capture_bench surface_bench gfx_demo demo_compare || exit 1
status=0
python3 tools/performance_report.py build/linux/bench "${report_options[@]}" || status=1
[ "$quick" = 1 ] && exit "$status"

source tools/wine_session.sh
missing=$(wine_session_missing)
if [ -n "$missing" ]; then
  echo
  echo "The comparisons with Wine are skipped: $missing not installed (tools/wine_deps.sh installs them)."
  exit "$status"
fi
echo
echo "== The renderer against Wine with llvmpipe, the default scene"
bash tools/compare_demo_speed.sh --frames 100 --runs 5 | sed -n '/^default scene/,$p' | grep -v '^result' || status=1
echo
echo "== The renderer against Wine with llvmpipe, the engine-sized scene"
bash tools/compare_demo_speed.sh --scene heavy --frames 8 --runs 5 --sizes 1024x768 |
  sed -n '/^heavy scene/,$p' | grep -v '^result' || status=1
echo
echo "== The DLL against the direct program under Wine, the default scene"
bash tools/compare_wine_overhead.sh --frames 150 --runs 5 | sed -n '/^default scene/,$p' || status=1
echo
echo "== The DLL against the direct program under Wine, the engine-sized scene"
bash tools/compare_wine_overhead.sh --scene heavy --frames 8 --runs 5 --sizes 1024x768 |
  sed -n '/^heavy scene/,$p' || status=1
echo
echo "== Growth"
bash tools/growth_table.sh || status=1
exit "$status"

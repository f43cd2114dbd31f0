#!/usr/bin/env bash
# The demo's speed on the software platform beside Wine's Direct3D 7 on the
# same machine: the same scene (without the palette-texture quad, which Wine
# cannot draw), size and frame count, at 640x480 and 1024x768. Prints the
# frames per second of both, their ratio (software platform / Wine; the goal
# is at least 1) and the threads the software renderer used. Each figure is
# the median of several runs. Builds the linux and win32 presets first.
#
#   tools/compare_demo_speed.sh [--frames N] [--runs N] [--threads N]
#
# --threads goes to the software renderer (0, the default: one per core);
# Wine renders through Mesa on its own Xvfb display (tests/wine/run_under_wine.sh).
# GFX_LINUX_BUILD_DIR and GFX_WIN32_BUILD_DIR name other configured build
# trees than the presets' build/linux and build/win32.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=120
runs=3
threads=0
sizes=(640x480 1024x768)
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames=${2:?--frames needs a count}; shift 2 ;;
    --runs) runs=${2:?--runs needs a count}; shift 2 ;;
    --threads) threads=${2:?--threads needs a count}; shift 2 ;;
    *) echo "usage: tools/compare_demo_speed.sh [--frames N] [--runs N] [--threads N]"; exit 2 ;;
  esac
done
scene_options="--frames $frames --bits 32 --no-palette-texture"

linux_build=${GFX_LINUX_BUILD_DIR:-build/linux}
win32_build=${GFX_WIN32_BUILD_DIR:-build/win32}
echo "== building the Linux demo ($linux_build) and the Windows demo with the DLL ($win32_build)"
[ -n "${GFX_LINUX_BUILD_DIR:-}" ] || cmake --preset linux >/dev/null
cmake --build "$linux_build" --target gfx_demo -j "$(nproc)" >/dev/null
[ -n "${GFX_WIN32_BUILD_DIR:-}" ] || cmake --preset win32 >/dev/null
cmake --build "$win32_build" --target gfx_demo gfxd3d7 -j "$(nproc)" >/dev/null
# Every run of every size goes through one Wine program: give it time.
export WINE_SUITE_TIMEOUT=${WINE_SUITE_TIMEOUT:-3600}

work=$(mktemp -d "${TMPDIR:-/tmp}/demo-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT

fps_lines() {  # fps_lines < demo output: one frames-per-second figure a line
  sed -nE 's/^frames presented: .* ([0-9.]+) frames per second$/\1/p'
}
median() {  # median <figure> ...
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "== software platform: $runs run(s) of $frames frames a size"
declare -A soft_fps
render_threads=""
for size in "${sizes[@]}"; do
  figures=()
  for ((run = 0; run < runs; ++run)); do
    output=$("$linux_build/hosts/demo/gfx_demo" --size "$size" $scene_options --threads "$threads" \
      --output "$work/soft_$size.png")
    render_threads=$(sed -nE 's/^software renderer: ([0-9]+) thread.*/\1/p' <<<"$output")
    figures+=("$(fps_lines <<<"$output")")
  done
  soft_fps[$size]=$(median "${figures[@]}")
  echo "$size: ${figures[*]} frames per second"
done

echo "== Wine: the same runs in one Wine prefix"
wine_runs=()
for size in "${sizes[@]}"; do
  for ((run = 0; run < runs; ++run)); do
    wine_runs+=("--size $size $scene_options --output $work/wine_${size}_$run.png")
  done
done
set +e
wine_output=$(bash tests/wine/run_wine_demo.sh "$win32_build/gfx_demo.exe" "$win32_build/gfxd3d7.dll" "${wine_runs[@]}")
wine_result=$?
set -e
wine_output=${wine_output//$'\r'/}  # Windows programs end their lines with CR LF
if [ "$wine_result" != 0 ]; then
  printf '%s\n' "$wine_output"
  [ "$wine_result" = 77 ] && echo "Wine is not installed: nothing to compare with"
  exit "$wine_result"
fi
mapfile -t wine_figures < <(fps_lines <<<"$wine_output")
declare -A wine_fps
for ((s = 0; s < ${#sizes[@]}; ++s)); do
  size=${sizes[s]}
  wine_fps[$size]=$(median "${wine_figures[@]:s*runs:runs}")
  echo "$size: ${wine_figures[*]:s*runs:runs} frames per second"
done
wine_version=$(sed -nE 's/^\((wine-[^,]*).*/\1/p' <<<"$wine_output")

echo
echo "demo scene, $frames frames a run, median of $runs run(s); software renderer: $render_threads thread(s)"
echo "Wine: ${wine_version:-wine} with Mesa's renderer on Xvfb; $(nproc) cores"
printf '%-10s %22s %14s %8s\n' size "software platform" Wine ratio
for size in "${sizes[@]}"; do
  ratio=$(awk -v s="${soft_fps[$size]}" -v w="${wine_fps[$size]}" 'BEGIN { printf "%.2f", (w > 0) ? s / w : 0 }')
  printf '%-10s %18.1f fps %10.1f fps %8s\n' "$size" "${soft_fps[$size]}" "${wine_fps[$size]}" "$ratio"
done

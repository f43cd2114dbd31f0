#!/usr/bin/env bash
# What gfxd3d7.dll costs under Wine: the demo scene drawn through the DLL
# (gfx_demo.exe) beside the same DirectDraw 7 and Direct3D 7 calls made
# directly (gfx_direct_demo.exe, hosts/direct/), on this machine, at the same
# size and frame count, in one Wine prefix on one Xvfb display. Prints the
# frames per second of both, each the median of several runs, and the ratio
# DLL / direct (the goal is at least 0.97), both as the ratio of the medians
# and as the median of the run-by-run ratios. The runs of the two programs
# alternate, and which goes first alternates too, so that drift in the
# machine's speed falls on both; a short run of each comes first, unmeasured.
# Also compares the two programs' last frames (they should be equal) and
# their platform calls per frame. Builds the win32 preset first.
#
#   tools/compare_wine_overhead.sh [--scene NAME] [--draws N] [--frames N] [--runs N] [--sizes "WxH ..."]
#
# GFX_WIN32_BUILD_DIR names another configured build tree than build/win32;
# GFX_LINUX_BUILD_DIR one whose demo_compare compares the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=300
runs=3
sizes=(640x480 1024x768)
scene=default
draws=""
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames=${2:?--frames needs a count}; shift 2 ;;
    --runs) runs=${2:?--runs needs a count}; shift 2 ;;
    --scene) scene=${2:?--scene needs a name}; shift 2 ;;
    --draws) draws=${2:?--draws needs a count}; shift 2 ;;
    --sizes) read -ra sizes <<<"${2:?--sizes needs sizes}"; shift 2 ;;
    *) echo "usage: tools/compare_wine_overhead.sh [--scene NAME] [--draws N] [--frames N] [--runs N] [--sizes \"WxH ...\"]"
       exit 2 ;;
  esac
done
scene_options="--frames $frames --bits 32 --no-palette-texture"
warm_up_options="--frames 2 --bits 32 --no-palette-texture"
if [ "$scene" != default ]; then
  scene_options+=" --scene $scene"
  warm_up_options+=" --scene $scene"
fi
if [ -n "$draws" ]; then
  scene_options+=" --draws $draws"
  warm_up_options+=" --draws $draws"
fi

win32_build=${GFX_WIN32_BUILD_DIR:-build/win32}
linux_build=${GFX_LINUX_BUILD_DIR:-build/linux}
echo "== building the DLL, its demo and the direct demo ($win32_build)"
[ -n "${GFX_WIN32_BUILD_DIR:-}" ] || cmake --preset win32 >/dev/null
cmake --build "$win32_build" --target gfx_demo gfx_direct_demo gfxd3d7 -j "$(nproc)" >/dev/null
export WINE_SUITE_TIMEOUT=${WINE_SUITE_TIMEOUT:-3600}

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-overhead.XXXXXX")
trap 'rm -rf "$work"' EXIT
windows_path() {  # windows_path <absolute Linux path>: the same file on Wine's Z: drive
  printf 'Z:%s' "${1//\//\\}"
}

# One command script: a marker line before each run names the program and
# the size, so each frames-per-second line is known by the marker above it.
script="$work/overhead_runs.cmd"
: >"$script"
add_run() {  # add_run <dll|direct> <size> <options> <picture>
  local program=gfx_demo.exe
  [ "$1" = direct ] && program=gfx_direct_demo.exe
  printf '@echo run %s %s\r\n@%s --size %s %s --output "%s"\r\n@if errorlevel 1 exit /b %%ERRORLEVEL%%\r\n' \
    "$1" "$2" "$program" "$2" "$3" "$(windows_path "$4")" >>"$script"
}
add_run dll 640x480 "$warm_up_options" "$work/warm_dll.png"
add_run direct 640x480 "$warm_up_options" "$work/warm_direct.png"
for size in "${sizes[@]}"; do
  for ((run = 0; run < runs; ++run)); do
    if ((run % 2 == 0)); then order=(dll direct); else order=(direct dll); fi
    for program in "${order[@]}"; do
      add_run "$program" "$size" "$scene_options" "$work/${program}_${size}.png"
    done
  done
done
printf '@exit /b 0\r\n' >>"$script"

echo "== Wine: $runs run(s) of $frames frames of each program at each size, alternating"
set +e
output=$(bash tests/wine/run_under_wine.sh "$script" "$win32_build/gfx_demo.exe" "$win32_build/gfx_direct_demo.exe" \
  "$win32_build/gfxd3d7.dll")
result=$?
set -e
output=${output//$'\r'/}  # Windows programs end their lines with CR LF
if [ "$result" != 0 ]; then
  printf '%s\n' "$output"
  [ "$result" = 77 ] && echo "Wine is not installed: nothing to compare"
  exit "$result"
fi

# "program size fps" for every measured run, in order.
measured=$(awk '
  /^run (dll|direct) / { program = $2; size = $3; next }
  /^frames presented: / && program != "" { fps = $(NF - 3); print program, size, fps; program = "" }
' <<<"$output" | tail -n +3)
median() {  # median <figure> ...
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
declare -A fps paired
for size in "${sizes[@]}"; do
  for program in dll direct; do
    mapfile -t figures < <(awk -v p="$program" -v s="$size" '$1 == p && $2 == s { print $3 }' <<<"$measured")
    if [ ${#figures[@]} -ne "$runs" ]; then
      printf '%s\n' "$output"
      echo "expected $runs figures of $program at $size, found ${#figures[@]}"
      exit 1
    fi
    fps[$program,$size]=$(median "${figures[@]}")
    eval "${program}_figures=(\"\${figures[@]}\")"
    echo "$size $program: ${figures[*]} frames per second"
  done
  # Each run's DLL figure over the direct one run beside it: drift between
  # runs cancels in the pair.
  pair_ratios=()
  for ((run = 0; run < runs; ++run)); do
    pair_ratios+=("$(awk -v d="${dll_figures[run]}" -v r="${direct_figures[run]}" 'BEGIN { printf "%.3f", (r > 0) ? d / r : 0 }')")
  done
  paired[$size]=$(median "${pair_ratios[@]}")
  echo "$size DLL / direct, run by run: ${pair_ratios[*]}"
done

direct_calls=$(sed -nE 's/^platform calls in the last frame: ([0-9]+)$/\1/p' <<<"$output" | tail -n 1)
device_name=$(sed -nE 's/^start-up at .* 3D device ([^:]*): started$/\1/p' <<<"$output" | head -n 1)
wine_version=$(sed -nE 's/^\((wine-[^,]*).*/\1/p' <<<"$output")
echo
echo "$scene scene, $frames frames a run, median of $runs run(s); ${wine_version:-wine}, Mesa on Xvfb; $(nproc) cores"
echo "direct program: 3D device ${device_name:-?}, $direct_calls platform calls in a frame"
if [ -x "$linux_build/hosts/demo/demo_compare" ]; then
  for size in "${sizes[@]}"; do
    printf 'last frames at %s, DLL against direct: ' "$size"
    "$linux_build/hosts/demo/demo_compare" "$work/dll_$size.png" "$work/direct_$size.png" --tolerance 0 \
      --required 100 | head -n 1 | sed -E 's/^[0-9x]+: //'
  done
fi
printf '%-10s %14s %14s %18s %14s\n' size DLL direct "ratio of medians" "paired ratio"
for size in "${sizes[@]}"; do
  ratio=$(awk -v d="${fps[dll,$size]}" -v r="${fps[direct,$size]}" 'BEGIN { printf "%.3f", (r > 0) ? d / r : 0 }')
  printf '%-10s %10.1f fps %10.1f fps %18s %14s\n' "$size" "${fps[dll,$size]}" "${fps[direct,$size]}" "$ratio" \
    "${paired[$size]}"
done

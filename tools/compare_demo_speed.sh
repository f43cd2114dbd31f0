#!/usr/bin/env bash
# The demo's speed on the software platform beside Wine's Direct3D 7 (Mesa's
# llvmpipe) on the same machine: the same scene (without the palette-texture
# quad, which Wine cannot draw), size and frame count. For each size and each
# core set, the runs of the two alternate, and which goes first alternates
# too, so that a change of load falls on both; both run on the same cores
# (taskset), with the software renderer's --threads and llvmpipe's
# LP_NUM_THREADS set alike. Prints the median frames per second of each, the
# ratio of the medians, the median of the run-by-run ratios (software
# platform / Wine), the target and whether it is met, and one "result" line
# per figure for the performance report. Builds the linux and win32 presets
# first; skips with a message (status 77) where Wine is not installed.
#
#   tools/compare_demo_speed.sh [--scene NAME] [--draws N] [--frames N] [--runs N] [--sizes "WxH ..."]
#                               [--cores all|two|both]
#
# --draws goes to the heavy scene (batches a frame).
#
# GFX_LINUX_BUILD_DIR and GFX_WIN32_BUILD_DIR name other configured build
# trees than the presets' build/linux and build/win32.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/wine_session.sh

scene=default
frames=150
runs=5
sizes="640x480 1024x768 1600x1200"
cores=both
draws=""
usage="usage: tools/compare_demo_speed.sh [--scene NAME] [--draws N] [--frames N] [--runs N] [--sizes \"WxH ...\"] [--cores all|two|both]"
while [ $# -gt 0 ]; do
  case "$1" in
    --scene) scene=${2:?--scene needs a name}; shift 2 ;;
    --draws) draws=${2:?--draws needs a count}; shift 2 ;;
    --frames) frames=${2:?--frames needs a count}; shift 2 ;;
    --runs) runs=${2:?--runs needs a count}; shift 2 ;;
    --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
    --cores) cores=${2:?--cores needs all, two or both}; shift 2 ;;
    *) echo "$usage"; exit 2 ;;
  esac
done
read -ra size_list <<<"$sizes"
case "$cores" in
  all) core_sets=(all) ;;
  two) core_sets=(two) ;;
  both) core_sets=(all two) ;;
  *) echo "$usage"; exit 2 ;;
esac
scene_options="--frames $frames --bits 32 --no-palette-texture"
[ "$scene" = default ] || scene_options+=" --scene $scene"
[ -z "$draws" ] || scene_options+=" --draws $draws"
# The targets: the default scene at least 3 times Wine's frames per second
# with every core and 2.5 times on two; the engine-sized scene 2 times.
target_for() {  # target_for <core set>
  if [ "$scene" != default ]; then echo 2.0; elif [ "$1" = all ]; then echo 3.0; else echo 2.5; fi
}

linux_build=${GFX_LINUX_BUILD_DIR:-build/linux}
win32_build=${GFX_WIN32_BUILD_DIR:-build/win32}
echo "== building the Linux demo ($linux_build) and the Windows demo with the DLL ($win32_build)"
[ -n "${GFX_LINUX_BUILD_DIR:-}" ] || cmake --preset linux >/dev/null
cmake --build "$linux_build" --target gfx_demo -j 5 >/dev/null
[ -n "${GFX_WIN32_BUILD_DIR:-}" ] || cmake --preset win32 >/dev/null
cmake --build "$win32_build" --target gfx_demo gfxd3d7 -j 5 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/demo-speed.XXXXXX")
cleanup() {
  wine_session_stop
  rm -rf "$work"
}
trap cleanup EXIT
cp "$win32_build/gfx_demo.exe" "$win32_build/gfxd3d7.dll" "$work/"
set +e
wine_session_start "$work" 2048x1536
started=$?
set -e
[ "$started" = 0 ] || exit "$started"

fps_of() {  # fps_of < demo output
  sed -nE 's/^frames presented: .* ([0-9.]+) frames per second$/\1/p' | tail -n 1
}
median() {  # median <figure> ...
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
last_core=$(($(nproc) - 1))
cpu_list() {  # cpu_list <core set>: the cores both programs run on
  if [ "$1" = two ]; then echo 0,1; else echo "0-$last_core"; fi
}
soft_run() {  # soft_run <core set> <size>
  local threads=0
  [ "$1" = two ] && threads=2
  taskset -c "$(cpu_list "$1")" "$linux_build/hosts/demo/gfx_demo" --size "$2" $scene_options --threads "$threads" \
    --output "$work/soft.png" | fps_of
}
wine_run() {  # wine_run <core set> <size>
  local output
  wine_session_launcher=(taskset -c "$(cpu_list "$1")")
  [ "$1" = two ] && wine_session_launcher=(env LP_NUM_THREADS=2 "${wine_session_launcher[@]}")
  output=$(wine_session_run gfx_demo.exe --size "$2" $scene_options --output "$(wine_session_path "$work/wine.png")")
  fps_of <<<"$output"
}

# A short run of each first, unmeasured: caches, the shader cache, the prefix.
soft_run all 640x480 >/dev/null
wine_run all 640x480 >/dev/null

results=()
for core_set in "${core_sets[@]}"; do
  for size in "${size_list[@]}"; do
    soft_figures=()
    wine_figures=()
    ratios=()
    for ((run = 0; run < runs; ++run)); do
      if ((run % 2 == 0)); then
        s=$(soft_run "$core_set" "$size")
        w=$(wine_run "$core_set" "$size")
      else
        w=$(wine_run "$core_set" "$size")
        s=$(soft_run "$core_set" "$size")
      fi
      if [ -z "$s" ] || [ -z "$w" ]; then
        echo "a run at $size on $core_set cores gave no figure (software platform '$s', Wine '$w')"
        exit 1
      fi
      soft_figures+=("$s")
      wine_figures+=("$w")
      ratios+=("$(awk -v s="$s" -v w="$w" 'BEGIN { printf "%.3f", (w > 0) ? s / w : 0 }')")
    done
    soft_median=$(median "${soft_figures[@]}")
    wine_median=$(median "${wine_figures[@]}")
    ratio_of_medians=$(awk -v s="$soft_median" -v w="$wine_median" 'BEGIN { printf "%.2f", (w > 0) ? s / w : 0 }')
    paired=$(median "${ratios[@]}")
    target=$(target_for "$core_set")
    met=$(awk -v p="$paired" -v t="$target" 'BEGIN { print (p >= t) ? "yes" : "NO" }')
    echo "$size, $core_set cores: software platform ${soft_figures[*]}; Wine ${wine_figures[*]}; run by run ${ratios[*]}"
    results+=("$size $core_set $soft_median $wine_median $ratio_of_medians $paired $target $met")
  done
done

echo
echo "$scene scene, $frames frames a run, $runs alternating runs; ${wine_session_version:-wine}, llvmpipe on Xvfb; $(nproc) cores"
echo "(all: every core, the renderer's threads one per core; two: taskset -c 0,1, --threads 2, LP_NUM_THREADS=2)"
printf '%-10s %-5s %14s %12s %10s %14s %8s %4s\n' size cores "software" Wine "ratio" "run-by-run" target met
for line in "${results[@]}"; do
  read -r size core_set soft_median wine_median ratio paired target met <<<"$line"
  printf '%-10s %-5s %10.1f fps %8.1f fps %10s %14s %8s %4s\n' "$size" "$core_set" "$soft_median" "$wine_median" \
    "$ratio" "$paired" ">= $target" "$met"
done
for line in "${results[@]}"; do echo "result $scene $line"; done

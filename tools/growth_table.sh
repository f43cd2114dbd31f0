#!/usr/bin/env bash
# How the software platform's and Wine's frame costs grow with the work:
# frames per second and milliseconds a frame against pixels (the default
# scene from 320x240 to 1600x1200) and against draws a frame (the
# engine-sized scene at 640x480 from 100 to 10,000 batches), every core,
# runs alternating as in compare_demo_speed.sh. Beside each row, the
# milliseconds a frame added per million pixels or per thousand draws since
# the row before: where a curve bends, that figure grows.
#
#   tools/growth_table.sh [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:?--runs needs a count}; shift 2 ;;
    *) echo "usage: tools/growth_table.sh [--runs N]"; exit 2 ;;
  esac
done

# "result scene size cores soft wine ratio paired target met" lines.
results() { grep '^result ' || true; }

table() {  # table <unit name> <per> < "amount soft_fps wine_fps ratio" lines
  awk -v unit="$1" -v per="$2" '
    BEGIN { printf "%-10s %12s %12s %10s %10s %8s %18s %18s\n", unit, "software", "Wine", "soft ms", "Wine ms",
                   "ratio", "soft ms per " per, "Wine ms per " per }
    {
      sm = 1000 / $2; wm = 1000 / $3
      if (NR == 1) { ds = "-"; dw = "-" }
      else { ds = sprintf("%.3f", (sm - psm) / (($1 - pa) / scale(per))); dw = sprintf("%.3f", (wm - pwm) / (($1 - pa) / scale(per))) }
      printf "%-10s %8.1f fps %8.1f fps %10.2f %10.2f %8.2f %18s %18s\n", $5, $2, $3, sm, wm, $4, ds, dw
      pa = $1; psm = sm; pwm = wm
    }
    function scale(p) { return p == "Mpixel" ? 1e6 : 1e3 }'
}

echo "== against pixels: the default scene, 100 frames a run, $runs run(s), every core"
pixel_results=$(bash tools/compare_demo_speed.sh --frames 100 --runs "$runs" --cores all \
  --sizes "320x240 640x480 1024x768 1600x1200" | results)
while read -r _ _ size _ soft wine _ paired _ _; do
  w=${size%x*} h=${size#*x}
  echo "$((w * h)) $soft $wine $paired $size"
done <<<"$pixel_results" | table size Mpixel

echo
echo "== against draws a frame: the engine-sized scene at 640x480, $runs run(s), every core"
for draws in 100 1000 3000 10000; do
  frames=$((draws >= 3000 ? 4 : 10))
  bash tools/compare_demo_speed.sh --scene heavy --draws "$draws" --frames "$frames" --runs "$runs" --cores all \
    --sizes 640x480 | results | while read -r _ _ _ _ soft wine _ paired _ _; do
    echo "$draws $soft $wine $paired $draws"
  done
done | table draws kdraw

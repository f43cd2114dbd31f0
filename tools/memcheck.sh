#!/usr/bin/env bash
# Runs the demo and every Linux test suite under valgrind's memcheck and
# prints a summary: tests run, memory errors and leaked bytes per suite, and
# the time taken. Each suite is cut into GoogleTest shards that run side by
# side; together they run every test once, except the two that load an x87
# control word, which valgrind cannot emulate (it keeps double precision
# and round to nearest whatever the program loads). The renderer's worker
# threads are checked twice: memcheck reports a thread never joined as
# possibly lost (its stack), and helgrind runs the demo and the renderer's
# thread tests looking for races. Exits non-zero when anything failed.
#
#   bash tools/memcheck.sh [shards per suite, default: the number of cores]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
shards=${1:-$jobs}
build=build/linux
out=$(mktemp -d /tmp/memcheck.XXXXXX)
started=$(date +%s)

command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed (apt-get install valgrind)"; exit 2; }

echo "== build ($build)"
if ! { cmake --preset linux && cmake --build --preset linux -j "$jobs"; } >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "memcheck: the build failed"
  exit 2
fi

suites=(
  "support:$build/tests/support_tests"
  "module:$build/tests/module_tests"
  "device:$build/tests/device_tests"
  "resources:$build/tests/resources_tests"
  "pipeline:$build/tests/pipeline_tests"
  "demo:$build/tests/demo_tests"
  "platform:$build/tests/platform/platform_tests"
)
excepted="FrameTest.BeginFrameSetsSinglePrecisionRoundToNearestAllMasked:FrameTest.FailingSceneStillSetsTheControlWord"
# Death tests fork; their children abort on purpose and are not checked.
export memcheck_options="--error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect
  --child-silent-after-fork=yes --num-callers=30"
export out excepted

# The pool's destructor wakes its workers after letting go of the lock,
# which is correct but which helgrind calls dubious.
cat >"$out/helgrind.supp" <<'EOF'
{
   thread-pool-wakes-its-workers-after-unlocking
   Helgrind:Misc
   obj:*vgpreload_helgrind*
   fun:_ZN4soft6render10ThreadPoolD1Ev
}
EOF

run_shard() {
  local name=$1 binary=$2 index=$3 total=$4
  local log="$out/$name.$index"
  # shellcheck disable=SC2086
  GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index valgrind $memcheck_options --log-file="$log.vg" \
    "$binary" --gtest_filter="-$excepted" >"$log.out" 2>&1
  echo $? >"$log.rc"
}
export -f run_shard

run_demo() {
  # shellcheck disable=SC2086
  valgrind $memcheck_options --log-file="$out/gfx_demo.vg" "$1" --frames 3 --size 160x120 \
    --output "$out/demo.png" >"$out/gfx_demo.out" 2>&1
  echo $? >"$out/gfx_demo.rc"
}
export -f run_demo

run_helgrind() {
  local name=$1
  shift
  valgrind --tool=helgrind --error-exitcode=1 --suppressions="$out/helgrind.supp" --log-file="$out/$name.vg" \
    "$@" >"$out/$name.out" 2>&1
  echo $? >"$out/$name.rc"
}
export -f run_helgrind

echo "== valgrind: ${#suites[@]} suites in $shards shards each, the demo, helgrind; $jobs at a time (logs: $out)"
{
  echo "run_demo $build/hosts/demo/gfx_demo"
  echo "run_helgrind threads_demo $build/hosts/demo/gfx_demo --frames 3 --size 160x120 --output $out/helgrind.png"
  echo "run_helgrind threads_tests $build/tests/platform/platform_tests --gtest_filter=RenderThreadsTest.*"
  for entry in "${suites[@]}"; do
    for ((i = 0; i < shards; ++i)); do echo "run_shard ${entry%%:*} ${entry#*:} $i $shards"; done
  done
} | xargs -P "$jobs" -L 1 bash -c '"$@"' _

# Adds up the number after a label over the given files.
sum_after() {
  local label=$1
  shift
  cat "$@" 2>/dev/null | sed -n "s/.*$label *\([0-9][0-9,]*\).*/\1/p" | tr -d , | awk '{s += $1} END {print s + 0}'
}
nonzero_codes() { cat "$@" 2>/dev/null | grep -vc '^0$' || true; }

failed=0
printf '\n%-14s %6s %6s %6s %7s %10s %10s %10s\n' run listed ran failed errors definite indirect possibly
for entry in "${suites[@]}"; do
  name=${entry%%:*}
  listed=$("${entry#*:}" --gtest_list_tests --gtest_filter="-$excepted" | grep -c '^  ')
  ran=$(sum_after '\[==========\]' "$out/$name".*.out)
  failures=$(cat "$out/$name".*.out | grep -cE '^\[  FAILED  \] .*\([0-9]+ ms\)$' || true)
  errors=$(sum_after 'ERROR SUMMARY:' "$out/$name".*.vg)
  definite=$(sum_after 'definitely lost:' "$out/$name".*.vg)
  indirect=$(sum_after 'indirectly lost:' "$out/$name".*.vg)
  possibly=$(sum_after 'possibly lost:' "$out/$name".*.vg)
  printf '%-14s %6d %6d %6d %7d %10d %10d %10d\n' "$name" "$listed" "$ran" "$failures" "$errors" "$definite" \
    "$indirect" "$possibly"
  if ((ran != listed || failures || errors || possibly)) || (($(nonzero_codes "$out/$name".*.rc))); then
    failed=1
  fi
done

errors=$(sum_after 'ERROR SUMMARY:' "$out/gfx_demo.vg")
possibly=$(sum_after 'possibly lost:' "$out/gfx_demo.vg")
printf '%-14s %6s %6s %6d %7d %10d %10d %10d\n' gfx_demo - - "$(nonzero_codes "$out/gfx_demo.rc")" "$errors" \
  "$(sum_after 'definitely lost:' "$out/gfx_demo.vg")" "$(sum_after 'indirectly lost:' "$out/gfx_demo.vg")" "$possibly"
if ((possibly)) || (($(nonzero_codes "$out/gfx_demo.rc"))) || [[ ! -s $out/demo.png ]]; then failed=1; fi

for name in threads_demo threads_tests; do
  printf '%-14s %6s %6s %6d %7d   (helgrind)\n' "$name" - - "$(nonzero_codes "$out/$name.rc")" \
    "$(sum_after 'ERROR SUMMARY:' "$out/$name.vg")"
  if (($(nonzero_codes "$out/$name.rc"))) || [[ ! -s $out/$name.rc ]]; then failed=1; fi
done
if (($(sum_after '\[==========\]' "$out/threads_tests.out") == 0)); then failed=1; fi

echo
echo "excepted from valgrind: ${excepted//:/, }"
echo "time: $(($(date +%s) - started)) s; logs in $out"
if ((failed)); then
  echo "memcheck: FAILED (see $out/<run>.<shard>.vg and .out)"
  exit 1
fi
echo "memcheck: clean"

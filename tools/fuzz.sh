#!/usr/bin/env bash
# Fuzzes the device's whole interface (tests/fuzz/README.md) until the
# workers together made a number of interface calls, a million by default,
# and prints the calls made, the coverage reached and any fault found.
#
#   bash tools/fuzz.sh [CALLS] [WORKERS]
#
# With clang's libFuzzer (the fuzz preset, build/fuzz) the workers share one
# growing corpus in build/fuzz-work/corpus, seeded from tests/fuzz/corpus, and
# the coverage is libFuzzer's cov: figure. Without it, or with
# GFX_FUZZ_ENGINE=seeded, the seeded driver of the linux-asan build runs one
# seed per worker, and the coverage is its count of distinct slot/outcome
# pairs. The first fault stops the run; its input is kept in
# build/fuzz-work/artifacts and the commands that replay it are printed.
set -uo pipefail
cd "$(dirname "$0")/.."

calls=${1:-1000000}
cores=$(nproc)
workers=${2:-$((cores < 8 ? cores : 8))}
work=build/fuzz-work
mkdir -p "$work/corpus" "$work/artifacts" "$work/logs"
rm -f "$work"/logs/*

engine=${GFX_FUZZ_ENGINE:-}
if [ -z "$engine" ]; then
  deps=$(bash tools/fuzz_deps.sh)
  echo "$deps"
  if grep -q "can build" <<<"$deps"; then engine=libfuzzer; else engine=seeded; fi
fi

# The value of one key of a worker's census file (the target rewrites it
# after every input).
census_value() { awk -v key="$2" '$1 == key { print $2 }' "$1" 2>/dev/null; }

total_calls() {
  local sum=0 value
  for file in "$work"/logs/census-*; do
    case "$file" in *.new) continue ;; esac
    [ -f "$file" ] || continue
    value=$(census_value "$file" calls)
    sum=$((sum + ${value:-0}))
  done
  echo "$sum"
}

# The reports a worker's log holds: the sanitizer's, libFuzzer's or the
# target's own first lines.
fault_lines() {
  grep -E "ERROR: |runtime error|device fuzz:|SUMMARY:|Test unit written|deadly signal" "$1" | head -8
}

pids=()
fault_worker=""

if [ "$engine" = libfuzzer ]; then
  echo "== fuzz: building the libFuzzer target (fuzz preset)"
  cmake --preset fuzz >/dev/null || exit 1
  cmake --build --preset fuzz -j "$cores" >"$work/logs/build.log" 2>&1 || { tail -30 "$work/logs/build.log"; exit 1; }
  binary=build/fuzz/tests/fuzz/device_fuzzer
  echo "== fuzz: libFuzzer, $workers workers, until $calls interface calls"
  for ((i = 1; i <= workers; ++i)); do
    GFX_FUZZ_CENSUS_FILE="$work/logs/census-$i" "$binary" -seed="$i" -max_len=1024 -len_control=0 -timeout=60 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/worker-$i-" \
      "$work/corpus" tests/fuzz/corpus >"$work/logs/worker-$i.log" 2>&1 &
    pids+=($!)
  done
  # libFuzzer leaves with 72 when interrupted; anything else but 0 is a fault.
  while :; do
    sleep 5
    for ((i = 0; i < workers; ++i)); do
      if ! kill -0 "${pids[$i]}" 2>/dev/null; then
        wait "${pids[$i]}"
        rc=$?
        if [ "$rc" != 0 ] && [ "$rc" != 72 ]; then fault_worker=$((i + 1)); fi
        pids[$i]=0
      fi
    done
    done_calls=$(total_calls)
    running=0
    for pid in "${pids[@]}"; do [ "$pid" != 0 ] && running=1; done
    if [ -n "$fault_worker" ] || [ "$done_calls" -ge "$calls" ] || [ "$running" = 0 ]; then break; fi
    echo "   $done_calls calls so far"
  done
  for pid in "${pids[@]}"; do
    if [ "$pid" != 0 ]; then
      kill -INT "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
else
  echo "== fuzz: building the seeded driver (linux-asan preset)"
  cmake --preset linux-asan >/dev/null || exit 1
  cmake --build --preset linux-asan -j "$cores" --target device_fuzz_seeded >"$work/logs/build.log" 2>&1 ||
    { tail -30 "$work/logs/build.log"; exit 1; }
  binary=build/linux-asan/tests/fuzz/device_fuzz_seeded
  per_worker=$(((calls + workers - 1) / workers))
  echo "== fuzz: seeded driver, $workers workers of $per_worker calls, seeds 1001 to $((1000 + workers))"
  for ((i = 1; i <= workers; ++i)); do
    GFX_FUZZ_CENSUS_FILE="$work/logs/census-$i" "$binary" --seed $((1000 + i)) --calls "$per_worker" \
      --save-input "$work/artifacts/worker-$i-input" tests/fuzz/corpus >"$work/logs/worker-$i.log" 2>&1 &
    pids+=($!)
  done
  for ((i = 0; i < workers; ++i)); do
    wait "${pids[$i]}"
    rc=$?
    if [ "$rc" != 0 ] && [ -z "$fault_worker" ]; then fault_worker=$((i + 1)); fi
  done
fi

echo "== fuzz: results ($engine)"
echo "calls made: $(total_calls)"
if [ "$engine" = libfuzzer ]; then
  best=0
  for log in "$work"/logs/worker-*.log; do
    cov=$(grep -oE "cov: [0-9]+" "$log" | tail -1 | awk '{ print $2 }')
    [ -n "$cov" ] && [ "$cov" -gt "$best" ] && best=$cov
  done
  echo "coverage: cov: $best (libFuzzer's covered code edges, the best worker's)"
else
  best=0
  for file in "$work"/logs/census-*; do
    case "$file" in *.new) continue ;; esac
    pairs=$(census_value "$file" pairs)
    [ -n "$pairs" ] && [ "$pairs" -gt "$best" ] && best=$pairs
  done
  echo "coverage: $best distinct slot/outcome pairs (the best worker's)"
fi

if [ -z "$fault_worker" ]; then
  echo "faults found: none"
  exit 0
fi
log="$work/logs/worker-$fault_worker.log"
echo "faults found: worker $fault_worker stopped on a fault ($log):"
fault_lines "$log" | sed 's/^/  /'
if [ "$engine" = libfuzzer ]; then
  input=$(ls -t "$work"/artifacts/worker-"$fault_worker"-* 2>/dev/null | head -1)
  echo "input: $input"
  echo "replay: $binary $input"
else
  input="$work/artifacts/worker-$fault_worker-input"
  echo "input: $input"
  echo "replay: $binary --calls 0 $input"
fi
echo "the calls it made: GFX_FUZZ_TRACE=1 UBSAN_OPTIONS=abort_on_error=1 ASAN_OPTIONS=abort_on_error=1 <replay>"
exit 1

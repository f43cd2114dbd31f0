#!/usr/bin/env bash
# Makes sure clang can build a libFuzzer target with AddressSanitizer and
# UndefinedBehaviorSanitizer. As root on a Debian machine it installs clang
# and its runtime libraries when the probe fails; anywhere else it says what
# to install. It exits 0 either way: tools/fuzz.sh then uses the seeded
# driver instead of libFuzzer.
set -u

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT

probe() {
  command -v clang++ >/dev/null 2>&1 || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe_dir/probe.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" >/dev/null 2>&1
}

if probe; then
  echo "libFuzzer: clang can build the fuzz target"
  exit 0
fi

packages="clang libclang-rt-dev"
if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
  echo "libFuzzer: installing $packages"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y -q $packages >/dev/null 2>&1; then
    apt-get update -q >/dev/null 2>&1 && apt-get install -y -q $packages >/dev/null 2>&1
  fi
  probe && { echo "libFuzzer: clang can build the fuzz target"; exit 0; }
  echo "libFuzzer: still not usable after installing $packages; the seeded driver stands in"
  exit 0
fi
echo "libFuzzer: clang cannot build the fuzz target; the seeded driver stands in"
echo "  (to use libFuzzer, install: $packages; on Debian 12 libclang-rt-dev brings libclang-rt-14-dev)"
exit 0

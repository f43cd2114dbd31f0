#!/usr/bin/env bash
# Builds and runs every test suite: the Linux suites (plain and with
# AddressSanitizer/UndefinedBehaviorSanitizer), then the 32-bit Windows DLL
# and its Wine suite. The Wine suite's packages are installed first when this
# runs as root on a Debian machine; elsewhere only that suite is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

bash tools/wine_deps.sh

for preset in linux linux-asan; do
  echo "== $preset: build and test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== win32: the DLL and its Wine suite"
if command -v i686-w64-mingw32-g++ >/dev/null 2>&1; then
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$jobs"
  ctest --test-dir build/win32 --output-on-failure
else
  echo "win32 suite skipped: install g++-mingw-w64-i686, wine, wine32:i386, xvfb, clang and lld"
fi

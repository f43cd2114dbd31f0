#!/usr/bin/env bash
# Makes sure the Wine suite can run: the mingw-w64 cross compiler, clang and
# lld for the ABI host, Wine with its 32-bit half, and Xvfb. As root on a
# Debian machine it installs what is missing; anywhere else it says what to
# install and still exits 0, so that only the Wine suite is skipped.
set -u

# command to look for, package that provides it
requirements=(
  "i686-w64-mingw32-g++ g++-mingw-w64-i686"
  "clang++ clang"
  "lld-link lld"
  "wine wine"
  "Xvfb xvfb"
)

missing=()
for requirement in "${requirements[@]}"; do
  read -r command package <<<"$requirement"
  command -v "$command" >/dev/null 2>&1 || missing+=("$package")
done
debian=false
if command -v apt-get >/dev/null 2>&1 && command -v dpkg >/dev/null 2>&1; then
  debian=true
  # Wine runs the 32-bit DLL only with its 32-bit half.
  [ "$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null)" = "install ok installed" ] || missing+=("wine32:i386")
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "Wine suite: all tools present"
  exit 0
fi

if ! $debian || [ "$(id -u)" != 0 ]; then
  echo "Wine suite will be skipped; to run it install: ${missing[*]}"
  $debian && echo "  (as root: dpkg --add-architecture i386 && apt-get update && apt-get install -y ${missing[*]})"
  exit 0
fi

echo "Wine suite: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386 && [ "$(dpkg --print-architecture)" != i386 ]; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -q && apt-get install -y -q "${missing[@]}"; }; then
  echo "Wine suite: installing failed; it will be skipped"
fi
exit 0

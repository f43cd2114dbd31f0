#!/usr/bin/env bash
# Runs a Windows program under Wine, in a fresh 32-bit Wine prefix and on an
# Xvfb display of its own, with the given files copied beside it, and exits
# with the program's result. Exits 77 (skipped) naming the packages to
# install when a tool is missing.
#
#   run_under_wine.sh path/to/program.exe [path/to/file-beside-it ...]
#
# The build tools named by GFX_MINGW_CXX, GFX_CLANGXX and GFX_LLD_LINK are
# checked only when the variable is set: a program needs the ones that built it.
set -u
usage="usage: run_under_wine.sh program.exe [file-beside-it ...]"
program=${1:?$usage}
shift
companions=("$@")
program_timeout=${WINE_SUITE_TIMEOUT:-300}
prefix_timeout=180

tool() {  # tool <variable value> <default name>: the command to use
  case "$1" in ''|*-NOTFOUND) echo "$2" ;; *) echo "$1" ;; esac
}

missing=()
add_missing() {  # add_missing <package>
  case " ${missing[*]} " in *" $1 "*) ;; *) missing+=("$1") ;; esac
}
need() {  # need <command> <package>
  command -v "$1" >/dev/null 2>&1 || add_missing "$2"
}
[ -n "${GFX_MINGW_CXX+set}" ] && need "$(tool "$GFX_MINGW_CXX" i686-w64-mingw32-g++)" g++-mingw-w64-i686
[ -n "${GFX_CLANGXX+set}" ] && need "$(tool "$GFX_CLANGXX" clang++)" clang
[ -n "${GFX_LLD_LINK+set}" ] && need "$(tool "$GFX_LLD_LINK" lld-link)" lld
need wine wine
need wineserver wine
need Xvfb xvfb
# Tools the build could not find when it was configured: the host was not built.
for package in ${GFX_UNCONFIGURED_PACKAGES:-}; do
  add_missing "$package"
done
# Debian splits the 32-bit half of Wine into its own package.
if command -v dpkg-query >/dev/null 2>&1 && command -v wine >/dev/null 2>&1 &&
   [ "$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null)" != "install ok installed" ]; then
  add_missing wine32:i386
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Wine suite skipped; install: ${missing[*]} (tools/wine_deps.sh installs them)"
  exit 77
fi
for built in "$program" "${companions[@]}"; do
  if [ ! -f "$built" ]; then
    echo "not built: $built"
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-suite.XXXXXX")
xvfb_pid=""
export WINEPREFIX="$work/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, no menu entries written for the user.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Caches and settings that Wine, Mesa or fontconfig write go to the temporary
# folder too, and so does the wineserver's socket directory.
export HOME="$work/home"
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"

cleanup() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number once it accepts
# clients; it listens on local sockets only. Wine offers the screen's size as
# the display modes, so it stays within the 3D device's 1280-pixel limit.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:"
  cat "$work/xvfb.log"
  exit 1
fi
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

mkdir -p "$work/run"
program_name=$(basename "$program")
cp "$program" "${companions[@]}" "$work/run/"

set_prefix_value() {  # set_prefix_value <key> <value name> <type> <data>
  if ! timeout "$prefix_timeout" wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >>"$work/wineboot.log" 2>&1; then
    echo "cannot configure the Wine prefix:"
    cat "$work/wineboot.log"
    exit 1
  fi
}

started=$(date +%s)
if ! timeout "$prefix_timeout" wineboot -i >"$work/wineboot.log" 2>&1; then
  echo "wineboot failed:"
  cat "$work/wineboot.log"
  exit 1
fi
# A crash prints its backtrace and ends the host instead of waiting on a
# dialog nobody will answer.
set_prefix_value 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0
# No window manager runs on the Xvfb display: Wine must not wait for one,
# or every DestroyWindow of the host's window waits two seconds for nothing.
set_prefix_value 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
prefix_ready=$(date +%s)

cd "$work/run" || exit 1
timeout "$program_timeout" wine "$program_name"
result=$?
finished=$(date +%s)
echo "($(wine --version), Wine prefix $((prefix_ready - started)) s, $program_name $((finished - prefix_ready)) s, display $DISPLAY)"
if [ "$result" = 124 ]; then
  echo "$program_name did not finish within $program_timeout s"
fi
# A skip code from the program would be a fault, not a skip.
[ "$result" = 77 ] && result=1
exit "$result"

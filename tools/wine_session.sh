# A Wine session for the speed comparisons, sourced by them: one Xvfb screen
# large enough for every size measured, one 32-bit Wine prefix kept under
# the build folder, a wineserver that stays up between runs, so that each
# run of a Windows program starts as fast as a native one.
#
#   source tools/wine_session.sh
#   wine_session_start <folder of the programs> [screen WxH]   # 77: Wine is missing
#   wine_session_run <program.exe> [argument ...]               # in that folder
#   (wine_session_launcher=(env X=1 taskset -c 0,1) goes before wine)
#   wine_session_stop
#
# GFX_WINE_PREFIX names the prefix (default build/wineprefix-perf),
# GFX_WINE_DISPLAY the X display number to try first (default 47; a free one
# is taken when it is in use).

wine_session_missing() {
  local tool missing=()
  for tool in wine wineserver Xvfb; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  printf '%s' "${missing[*]}"
}

wine_session_start() {  # wine_session_start <program folder> [screen WxH]
  wine_session_folder=$1
  local screen=${2:-2048x1536}
  local missing
  missing=$(wine_session_missing)
  if [ -n "$missing" ]; then
    echo "Wine comparison skipped: $missing not installed (tools/wine_deps.sh installs them)"
    return 77
  fi
  export WINEPREFIX=${GFX_WINE_PREFIX:-$PWD/build/wineprefix-perf}
  export WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Mesa's shader cache stays beside the prefix.
  export XDG_CACHE_HOME="$WINEPREFIX-cache"
  wine_session_work=$(mktemp -d "${TMPDIR:-/tmp}/wine-session.XXXXXX")
  local display=${GFX_WINE_DISPLAY:-47}
  if [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; then display=""; fi
  if [ -n "$display" ]; then
    Xvfb ":$display" -screen 0 "${screen}x24" -nolisten tcp >"$wine_session_work/xvfb.log" 2>&1 &
    wine_session_xvfb=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$display" ] && break
      kill -0 "$wine_session_xvfb" 2>/dev/null || break
      sleep 0.1
    done
  else
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$wine_session_work/display" \
      >"$wine_session_work/xvfb.log" 2>&1 &
    wine_session_xvfb=$!
    for _ in $(seq 100); do
      [ -s "$wine_session_work/display" ] && break
      kill -0 "$wine_session_xvfb" 2>/dev/null || break
      sleep 0.1
    done
    display=$(head -n1 "$wine_session_work/display" 2>/dev/null)
  fi
  if ! kill -0 "$wine_session_xvfb" 2>/dev/null || [ -z "$display" ]; then
    echo "Xvfb did not start:"
    cat "$wine_session_work/xvfb.log"
    return 1
  fi
  export DISPLAY=":$display"
  mkdir -p "$WINEPREFIX"
  if ! timeout 180 wineboot -i >"$wine_session_work/wineboot.log" 2>&1; then
    echo "wineboot failed:"
    cat "$wine_session_work/wineboot.log"
    return 1
  fi
  # No crash dialog to wait on, no window manager to wait for.
  timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  # The wineserver stays up until wine_session_stop.
  wineserver -p >/dev/null 2>&1
  wine_session_version=$(wine --version)
  return 0
}

# wine_session_launcher, an array, goes before wine (env VAR=value, taskset).
wine_session_launcher=()
wine_session_run() {  # wine_session_run <program.exe> [argument ...]
  (cd "$wine_session_folder" && "${wine_session_launcher[@]}" timeout "${WINE_SUITE_TIMEOUT:-600}" wine "$@") |
    tr -d '\r'
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
  fi
  if [ -n "${wine_session_xvfb:-}" ]; then
    kill "$wine_session_xvfb" 2>/dev/null
    wait "$wine_session_xvfb" 2>/dev/null
    wine_session_xvfb=""
  fi
  [ -n "${wine_session_work:-}" ] && rm -rf "$wine_session_work"
  wine_session_work=""
}

# A Linux path as Wine's Z: drive shows it.
wine_session_path() { printf 'Z:%s' "${1//\//\\}"; }

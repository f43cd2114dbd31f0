#!/usr/bin/env bash
# Runs the Windows demo under Wine, through run_under_wine.sh (a fresh Wine
# prefix, an Xvfb display of its own), once for each run given, all in the
# same prefix. A run is one string of demo options; its --output is a Linux
# path, handed to the demo as Wine's Z: drive shows it, so the picture
# outlives the temporary prefix.
#
#   run_wine_demo.sh gfx_demo.exe gfxd3d7.dll "--size 640x480 --frames 20 --output /abs/wine.png" [run ...]
#
# Exits with the status of the first run that fails, 1 when a run wrote no
# picture, 77 (skipped) when Wine's tools are missing.
set -u
usage='usage: run_wine_demo.sh gfx_demo.exe gfxd3d7.dll "demo options" ["demo options" ...]'
demo=${1:?$usage}
dll=${2:?$usage}
shift 2
[ $# -gt 0 ] || { echo "$usage"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
script="$work/gfx_demo_runs.cmd"
pictures=()

windows_path() {  # windows_path <absolute Linux path>: the same file on Wine's Z: drive
  printf 'Z:%s' "${1//\//\\}"
}

: >"$script"
for run in "$@"; do
  read -ra words <<<"$run"
  line="@$(basename "$demo")"
  for ((i = 0; i < ${#words[@]}; ++i)); do
    word=${words[i]}
    if [ "$word" = --output ] && [ $((i + 1)) -lt ${#words[@]} ]; then
      picture=$(realpath -m "${words[i + 1]}")
      mkdir -p "$(dirname "$picture")"
      rm -f "$picture"
      pictures+=("$picture")
      line+=" --output \"$(windows_path "$picture")\""
      i=$((i + 1))
    else
      line+=" $word"
    fi
  done
  printf '%s\r\n@if errorlevel 1 exit /b %%ERRORLEVEL%%\r\n' "$line" >>"$script"
done
printf '@exit /b 0\r\n' >>"$script"

bash "$here/run_under_wine.sh" "$script" "$demo" "$dll"
result=$?
[ "$result" = 0 ] || exit "$result"
for picture in "${pictures[@]}"; do
  if [ ! -s "$picture" ]; then
    echo "the demo wrote no picture at $picture"
    exit 1
  fi
done
exit 0

#!/usr/bin/env bash
# Prints the conformance table: each case's result on the software platform
# and under Wine, beside each other, and the counts of both columns.
#
#   print_table.sh [soft-column.txt wine-column.txt]
#
# Without arguments it runs both columns: the software platform's program
# from build/linux and the Windows program from build/win32 under Wine
# (tests/wine/run_under_wine.sh). A result in a column's expected-failure
# list reads "not built" (software platform) or "Wine differs" (Wine).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 2 ]; then
  soft=$1
  wine=$2
else
  soft=$work/soft.txt
  wine=$work/wine.txt
  "$root/build/linux/tests/conformance/conformance_soft" >"$soft" 2>&1 || echo "the software column did not run" >&2
  GFX_MINGW_CXX=${GFX_MINGW_CXX:-i686-w64-mingw32-g++} \
    bash "$root/tests/wine/run_under_wine.sh" "$root/build/win32/conformance_wine.exe" >"$wine" 2>&1 ||
    echo "the Wine column did not run (exit $?)" >&2
fi
listed() {  # listed <list file>: the case names it holds
  grep -v '^[[:space:]]*\(#\|$\)' "$1" | awk '{print $1}'
}
listed "$here/soft_not_built.txt" >"$work/soft_list"
listed "$here/wine_known_differences.txt" >"$work/wine_list"
awk -v softList="$work/soft_list" -v wineList="$work/wine_list" '
  BEGIN {
    while ((getline name < softList) > 0) softExpected[name] = 1
    while ((getline name < wineList) > 0) wineExpected[name] = 1
  }
  FNR == 1 { column++ }
  { sub(/\r$/, "") }
  /^#/ || NF < 2 || ($2 != "pass" && $2 != "fail") { next }
  {
    if (!($1 in seen)) { seen[$1] = 1; order[++count] = $1 }
    result[column, $1] = $2
  }
  function verdict(col, name, expected,   r) {
    r = result[col, name]
    if (r == "") return "did not run"
    if (r == "pass") return "pass"
    return (name in expected) ? (col == 1 ? "not built" : "Wine differs") : "FAIL"
  }
  END {
    printf "%-40s %-18s %-18s\n", "case", "software platform", "Wine"
    for (i = 1; i <= count; i++) {
      name = order[i]
      s = verdict(1, name, softExpected); w = verdict(2, name, wineExpected)
      printf "%-40s %-18s %-18s\n", name, s, w
      if (s == "pass") softPass++; else if (s == "not built") softListed++
      if (w == "pass") winePass++; else if (w == "Wine differs") wineListed++
    }
    printf "\n%d cases. Software platform: %d pass, %d not built, %d fail. Wine: %d pass, %d known differences, %d fail.\n",
      count, softPass, softListed, count - softPass - softListed, winePass, wineListed, count - winePass - wineListed
  }' "$soft" "$wine"

#!/usr/bin/env bash
# Runs one column of the conformance program and checks it against its list
# of expected failures: every case must pass unless the list names it, and
# every case the list names must still fail (a list entry that passes is
# stale). Exits 77 when the command did (a skipped Wine suite).
#
#   check_column.sh <expected-failures.txt> <command ...>
#
# CONFORMANCE_OUTPUT, when set, names a file that keeps the column's output.
set -u
list=${1:?usage: check_column.sh expected-failures.txt command ...}
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
# Windows programs end their lines with carriage returns.
"$@" 2>&1 | tr -d '\r' >"$output"
status=${PIPESTATUS[0]}
if [ -n "${CONFORMANCE_OUTPUT:-}" ]; then
  mkdir -p "$(dirname "$CONFORMANCE_OUTPUT")"
  cp "$output" "$CONFORMANCE_OUTPUT"
fi
cat "$output"
[ "$status" = 77 ] && exit 77
if [ "$status" != 0 ] || ! grep -q '^# .* cases pass$' "$output"; then
  echo "the conformance program did not finish (exit $status)"
  exit 1
fi
# Names listed as expected failures: the first field of each line that is
# neither blank nor a comment.
listed=$(grep -v '^[[:space:]]*\(#\|$\)' "$list" | awk '{print $1}')
faults=0
while read -r name verdict _; do
  case "$verdict" in pass|fail) ;; *) continue ;; esac
  if printf '%s\n' "$listed" | grep -qxF "$name"; then
    if [ "$verdict" = pass ]; then
      echo "STALE: $name passes but $(basename "$list") lists it"
      faults=$((faults + 1))
    fi
  elif [ "$verdict" != pass ]; then
    echo "UNEXPECTED: $name fails and $(basename "$list") does not list it"
    faults=$((faults + 1))
  fi
done <"$output"
for name in $listed; do
  grep -q "^$name " "$output" || { echo "UNKNOWN: $(basename "$list") lists $name, which did not run"; faults=$((faults + 1)); }
done
echo "$faults differences from $(basename "$list")"
[ "$faults" = 0 ]

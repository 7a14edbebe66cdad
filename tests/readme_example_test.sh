#!/usr/bin/env bash
# The README's interactive program and its input script, as a reader would
# take them: the program shown is examples/arrows.cpp word for word, and the
# script shown drives the built program headless to the expected screen.
#   readme_example_test.sh README ARROWS_SOURCE ARROWS_PROGRAM EXPECTED_PNG
set -euo pipefail
readme=$1 source=$2 program=$(realpath "$3") expected=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The fenced block that follows the marker line.
block() { awk -v marker="<!-- $1 -->" '
  $0 == marker { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$readme"; }

block arrows.cpp >"$tmp/shown.cpp"
diff -u "$source" "$tmp/shown.cpp" >&2 || fail "the README's program is not $source"

block arrows.txt >"$tmp/arrows.txt"
[ -s "$tmp/arrows.txt" ] || fail "the README shows no input script"
(cd "$tmp" && env -u PCEMU_DISPLAY -u PCEMU_SCREENSHOTS -u PCEMU_RECORD \
  PCEMU_INPUT=arrows.txt "$program") || fail "the program ended with status $? on the README's script"
cmp "$tmp/arrows.png" "$expected" || fail "the screenshot differs from $expected"
exit $status

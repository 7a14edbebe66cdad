#!/usr/bin/env bash
# The README's examples, as a reader would take them, word for word:
# - its interactive program is examples/arrows.cpp, and the input script it
#   shows drives the built program headless to the expected screen;
# - its library and game-layer programs are examples/box.cpp and
#   examples/edges.cpp, and the built programs leave the expected screenshots;
# - its tool commands run, in order, in an empty folder, with the built
#   tools on PATH, and leave what they say;
# - its Python example runs there too, against the module of this build
#   (left out when PYTHON is not given: a build without the module).
#   readme_example_test.sh README SOURCE_DIR BUILD_DIR EXPECTED_DIR [PYTHON]
set -euo pipefail
readme=$1 source=$2 build=$(realpath "$3") expected=$(realpath "$4") python=${5:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
headless() { env -u PCEMU_DISPLAY -u PCEMU_SCREENSHOTS -u PCEMU_RECORD -u PCEMU_INPUT "$@"; }

# The fenced block that follows the marker line.
block() { awk -v marker="<!-- $1 -->" '
  $0 == marker { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$readme"; }

for program in arrows box edges; do
  block "$program.cpp" >"$tmp/$program.cpp"
  diff -u "$source/examples/$program.cpp" "$tmp/$program.cpp" >&2 ||
    fail "the README's program is not examples/$program.cpp"
done

block arrows.txt >"$tmp/arrows.txt"
[ -s "$tmp/arrows.txt" ] || fail "the README shows no input script"
(cd "$tmp" && headless PCEMU_INPUT=arrows.txt "$build/examples/arrows") ||
  fail "arrows ended with status $? on the README's script"
cmp "$tmp/arrows.png" "$expected/arrows.png" || fail "arrows' screenshot differs from $expected/arrows.png"

for program in box edges; do
  (cd "$tmp" && headless "$build/examples/$program") || fail "$program ended with status $?"
  cmp "$tmp/$program.png" "$expected/$program.png" ||
    fail "$program's screenshot differs from $expected/$program.png"
done

mkdir "$tmp/tools"
block tools.sh >"$tmp/tools.sh"
grep -q celconv "$tmp/tools.sh" || fail "the README shows no tool commands"
tools_path=$build/tools/tilt:$build/tools/greyout:$build/tools/convert:$build/tools/view:$build/examples
(cd "$tmp/tools" && headless PATH="$tools_path:$PATH" bash -euo pipefail ../tools.sh >../tools.out 2>&1) ||
  { cat "$tmp/tools.out" >&2; fail "the README's tool commands failed"; }
# What the commands say they leave: the round trip gives back the same
# bytes, the sheet is cut into 16 sprites, the viewer left its screen.
(cd "$tmp/tools" && cmp tile.cel back.cel) || fail "cel-to-png and back changed the tile"
[ "$(wc -c <"$tmp/tools/grey.pal")" = 768 ] || fail "cel-to-pal left no palette"
[ "$(od -An -tu2 -j12 -N2 "$tmp/tools/tiles.rsd" | tr -d ' ')" = 16 ] ||
  fail "sheet-to-rsd did not cut 16 sprites"
[ -s "$tmp/tools/tiles.png" ] || fail "rasterview left no screenshot"

if [ -n "$python" ]; then
  block example.py >"$tmp/example.py"
  (cd "$tmp/tools" && PYTHONPATH="$build/python" "$python" ../example.py >../python.out 2>&1) ||
    { cat "$tmp/python.out" >&2; fail "the README's Python example failed"; }
  grep -qx "count: 1" "$tmp/python.out" || fail "the Python example's set does not hold one sprite"
fi
exit $status

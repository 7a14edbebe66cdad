#!/usr/bin/env bash
# Installs the kit into a temporary prefix, builds the consumer program against
# it twice (find_package, then pkg-config), runs both builds and compares what
# they drew with what the consumer asks for.
#   consumer_test.sh BUILD_DIR SOURCE_DIR VERSION CXX [EXTRA_FLAGS]
# EXTRA_FLAGS go to the consumer's compile and link (the sanitizer flags when
# the kit itself is instrumented).
set -euo pipefail
CMAKE=${CMAKE:-cmake}
build=$(cd "$1" && pwd) root=$(cd "$2" && pwd) version=$3 cxx=$4 flags=${5:-}
src=$root/tests/package/consumer

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
"$CMAKE" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

# No installed text file (package files, pkg-config file, headers, pages)
# may point back into the tree that built it.
if grep -rlIF -e "$build" -e "$root" "$prefix"; then
  fail "installed files above name the build or source tree"
fi

# Screen offset and palette offset (64000 + byte) of every nonzero byte drawn.
expected='322 9
323 9
324 9
642 9
643 9
644 9
960 4
961 4
63998 7
63999 200
64003 63
64004 32
64005 5'

check_drawing() {  # program label [screenshot]
  local dump=$tmp/$2.dump
  "$1" "$dump" ${3:+"$3"} || fail "$2: consumer exited with status $?"
  local size
  size=$(stat -c %s "$dump")
  [ "$size" -eq 64768 ] || fail "$2: wrote $size bytes, not 64768"
  local got
  got=$(od -An -v -tu1 -w1 "$dump" | awk '$1 != 0 { print NR - 1, $1 }')
  [ "$got" = "$expected" ] || fail "$2: drew
$got
instead of
$expected"
}

is_png() {  # file
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ]
}

# The headless adapter is the default; a window asked for below goes to SDL's
# dummy driver, which shows nothing on the user's screen.
export SDL_VIDEODRIVER=dummy

cmake_consumer() {  # build-dir [cmake arguments...]
  local dir=$1
  shift
  "$CMAKE" -S "$src" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DRASTERLIB_VERSION="$version" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" "$@" >"$dir.log" 2>&1 &&
    "$CMAKE" --build "$dir" >>"$dir.log" 2>&1 ||
    { cat "$dir.log" >&2; fail "building the find_package consumer in $dir"; }
}

# 1. CMake: find_package(rasterlib) and the imported target.
cmake_consumer "$tmp/cmake-build"
check_drawing "$tmp/cmake-build/consumer" find_package

# 1b. A kit built with the adapter's display side: the view component, whose
# screenshot writer must reach the program through the installed package.
if [ -e "$(dirname "$(find "$prefix" -name rasterlibConfig.cmake)")/rasterlibViewTargets.cmake" ]; then
  cmake_consumer "$tmp/view-build" -DRASTERLIB_WITH_VIEW=ON
  PCEMU_DISPLAY=headless PCEMU_SCREENSHOTS=$tmp/shots \
    check_drawing "$tmp/view-build/consumer" view
  shot=$(find "$tmp/shots" -name '*.png' 2>/dev/null | head -n 1)
  [ -n "$shot" ] || fail "view: PCEMU_SCREENSHOTS gave no PNG file"
  is_png "$shot" || fail "view: $shot is not a PNG file"
  # The window's SDL is loaded when a window is asked for, not linked: it
  # opens (on SDL's display-less driver, named) without the program needing it.
  if find "$prefix" -name 'libpc_window.a' | grep -q .; then
    ! ldd "$tmp/view-build/consumer" | grep -q libSDL2 ||
      fail "view: the consumer needs libSDL2 to start"
    PCEMU_DISPLAY=window check_drawing "$tmp/view-build/consumer" view-window 2>"$tmp/window.err"
    ! grep -q 'no window' "$tmp/window.err" || fail "view: $(cat "$tmp/window.err")"
  fi
fi

# 2. pkg-config, with nothing but what the .pc file says.
pcdir=$(dirname "$(find "$prefix" -name rasterlib.pc)")
system_pc_path=$(pkg-config --variable pc_path pkg-config)
export PKG_CONFIG_PATH=$pcdir PKG_CONFIG_LIBDIR=$pcdir
[ "$(pkg-config --modversion rasterlib)" = "$version" ] ||
  fail "pkg-config reports version $(pkg-config --modversion rasterlib), not $version"
# The compiler is given no flag of its own: the C++ standard comes from the
# .pc file too.
pc_build() {  # module output
  # shellcheck disable=SC2046,SC2086
  "$cxx" $flags $(pkg-config --cflags "$1") "$src/consumer.cpp" -o "$2" \
    $(pkg-config --libs "$1") || fail "building the pkg-config consumer of $1"
}
pc_build rasterlib "$tmp/consumer-pc"
check_drawing "$tmp/consumer-pc" pkg-config
# Headless, a screenshot cannot be had, and the program says so by its status.
if "$tmp/consumer-pc" "$tmp/headless.dump" "$tmp/headless.png"; then
  fail "pkg-config: a program without the display side took a screenshot"
fi
[ ! -e "$tmp/headless.png" ] || fail "pkg-config: a headless program wrote a screenshot"

# 3. pkg-config's second module brings the display side: the screenshot
# writer reaches the program with no source of the kit compiled into it. It
# needs libpng, found where the system keeps it.
export PKG_CONFIG_LIBDIR=$pcdir:$system_pc_path
[ "$(pkg-config --modversion rasterlib-view)" = "$version" ] ||
  fail "pkg-config reports rasterlib-view $(pkg-config --modversion rasterlib-view)"
pc_build rasterlib-view "$tmp/consumer-view-pc"
check_drawing "$tmp/consumer-view-pc" pkg-config-view "$tmp/view-pc.png"
is_png "$tmp/view-pc.png" || fail "pkg-config-view: save_screenshot wrote no PNG file"
PCEMU_SCREENSHOTS=$tmp/pc-shots check_drawing "$tmp/consumer-view-pc" pkg-config-view-env
ls "$tmp/pc-shots"/*.png >/dev/null 2>&1 ||
  fail "pkg-config-view: PCEMU_SCREENSHOTS gave no PNG file"
# 4. The example game installed with the documentation, built as its reader
# would: with its own CMake project, then with pkg-config and celconv by
# hand. Each build plays the installed script to the expected screen.
game=$(find "$prefix" -path '*/doc/rasterkit/examples/game' -type d | head -n 1)
if [ -n "$game" ]; then
  play_game() {  # program sprites label
    local run=$tmp/$3-run
    mkdir -p "$run"
    cp "$game/play.input" "$run/"
    (cd "$run" && PCEMU_INPUT=play.input "$1" "$2") || fail "$3: the game exited with status $?"
    is_png "$run/game.png" || fail "$3: the game's script gave no screenshot"
    cmp -s "$run/game.png" "$root/tests/data/examples/game.png" ||
      fail "$3: the installed game's screen differs from tests/data/examples/game.png"
  }
  "$CMAKE" -S "$game" -B "$tmp/game-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags -Werror" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$tmp/game-build.log" 2>&1 &&
    "$CMAKE" --build "$tmp/game-build" >>"$tmp/game-build.log" 2>&1 ||
    { cat "$tmp/game-build.log" >&2; fail "building the installed game with CMake"; }
  play_game "$tmp/game-build/catch" "$tmp/game-build/sprites.rsd" game-cmake

  celconv=$(find "$prefix" -path '*/bin/celconv' | head -n 1)
  "$celconv" sheet-to-rsd "$game/sprites.png" "$tmp/game-sprites.rsd" --grid 16x16 >/dev/null ||
    fail "celconv could not cut the installed game's sprites"
  # shellcheck disable=SC2046,SC2086
  "$cxx" $flags -Wall -Wextra -Wconversion -Wsign-conversion -Werror \
    $(pkg-config --cflags rasterlib-view) "$game/catch.cpp" -o "$tmp/catch-pc" \
    $(pkg-config --libs rasterlib-view) || fail "building the installed game with pkg-config"
  play_game "$tmp/catch-pc" "$tmp/game-sprites.rsd" game-pkg-config
fi
echo "every consumer drew what it should"

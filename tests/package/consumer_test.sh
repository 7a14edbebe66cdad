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

check_drawing() {  # program label
  local dump=$tmp/$2.dump
  "$1" "$dump" || fail "$2: consumer exited with status $?"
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
  if find "$prefix" -name 'provide_png.cpp' | grep -q .; then
    shot=$(find "$tmp/shots" -name '*.png' 2>/dev/null | head -n 1)
    [ -n "$shot" ] || fail "view: PCEMU_SCREENSHOTS gave no PNG file"
    [ "$(head -c 4 "$shot" | od -An -tx1 | tr -d ' ')" = "89504e47" ] ||
      fail "view: $shot is not a PNG file"
  fi
  # The window's SDL is loaded when a window is asked for, not linked: it
  # opens (on SDL's display-less driver, named) without the program needing it.
  if find "$prefix" -name 'provide_window.cpp' | grep -q .; then
    ! ldd "$tmp/view-build/consumer" | grep -q libSDL2 ||
      fail "view: the consumer needs libSDL2 to start"
    PCEMU_DISPLAY=window check_drawing "$tmp/view-build/consumer" view-window 2>"$tmp/window.err"
    ! grep -q 'no window' "$tmp/window.err" || fail "view: $(cat "$tmp/window.err")"
  fi
fi

# 2. pkg-config, with nothing but what the .pc file says.
pcdir=$(dirname "$(find "$prefix" -name rasterlib.pc)")
export PKG_CONFIG_PATH=$pcdir PKG_CONFIG_LIBDIR=$pcdir
[ "$(pkg-config --modversion rasterlib)" = "$version" ] ||
  fail "pkg-config reports version $(pkg-config --modversion rasterlib), not $version"
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 $flags $(pkg-config --cflags rasterlib) "$src/consumer.cpp" \
  -o "$tmp/consumer-pc" $(pkg-config --libs rasterlib) || fail "building the pkg-config consumer"
check_drawing "$tmp/consumer-pc" pkg-config
echo "both consumers drew what they should"

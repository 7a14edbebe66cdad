#!/usr/bin/env bash
# Installs the kit into a temporary prefix and checks its manual pages: every
# installed program has a section-1 page, the library's section-3 page names
# every routine of the installed headers, and every page renders with
# `man -l` without a warning.
#   man_pages_test.sh BUILD_DIR
set -euo pipefail
CMAKE=${CMAKE:-cmake}
build=$1
# A fixed locale, so that only the pages themselves can cause a warning.
export LC_ALL=C.UTF-8

command -v man >/dev/null || { echo "FAIL: man is not installed (man-db)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
"$CMAKE" --install "$build" --prefix "$prefix" >/dev/null
mandir=$prefix/share/man

status=0
fail() { echo "FAIL: $*" >&2; status=1; }

for program in "$prefix"/bin/*; do
  [ -e "$program" ] || continue
  name=$(basename "$program")
  [ -e "$mandir/man1/$name.1" ] || fail "no manual page for $name"
done

library_page=$mandir/man3/rasterlib.3
if [ -e "$library_page" ]; then
  # Every name followed by "(" outside comments in the installed headers:
  # the routines, methods and helpers that a program can call.
  text=$(MANWIDTH=200 man -l "$library_page" 2>/dev/null)
  names=$(cat "$prefix"/include/rasterlib/*.h | grep -v '^[[:space:]]*//' |
    grep -oE '\b[A-Za-z_][A-Za-z0-9_]*\(' | tr -d '(' | sort -u)
  for name in $names; do
    grep -qw -- "$name" <<<"$text" || fail "rasterlib(3) does not describe $name"
  done
else
  fail "rasterlib(3) is not installed"
fi

pages=$(find "$mandir" \( -type f -o -type l \) -name '*.[0-9]' | sort)
[ -n "$pages" ] || fail "no manual pages installed"
for page in $pages; do
  out=$tmp/out err=$tmp/err
  if ! MANWIDTH=80 man --warnings -l "$page" >"$out" 2>"$err"; then
    fail "man -l $page failed: $(cat "$err")"
  elif [ -s "$err" ]; then
    fail "man -l $page warns:"
    cat "$err" >&2
  elif [ ! -s "$out" ]; then
    fail "man -l $page printed nothing"
  fi
done
exit $status

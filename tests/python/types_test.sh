#!/usr/bin/env bash
# The type stubs against the module as built: mypy's stubtest finds every
# name, class and signature of the stubs at run time (and no public one
# missing from them), and mypy --strict takes the example programs and the
# probe of accepted and refused calls. Run with Debian's /usr/bin/python3,
# which python3-mypy serves; PYTHONPATH names the built package.
set -euo pipefail
source_dir=$1
python=${PYTHON:-/usr/bin/python3}
if ! "$python" -c "import mypy" 2>/dev/null; then
  echo "mypy is not installed for $python (python3-mypy): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$python" -m mypy.stubtest rasterkit
# MYPYPATH would take the stubs from the sources; the built package is
# what users get, found on PYTHONPATH as an installed package would be.
"$python" -m mypy --strict --no-incremental --cache-dir "$work/cache" \
  "$source_dir/examples/sprite_sheet.py" "$source_dir/tests/python/typing_probe.py"

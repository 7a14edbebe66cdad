#!/usr/bin/env bash
# Installs the module as the README says, into a new virtual environment of
# Debian's python3 and without the package index, then runs the module's
# example test with that installation instead of the build tree's. Given the
# tree's CMake build, pip takes the extension from it (brought up to date
# there) rather than building the kit again in a folder of its own.
#   install_test.sh SOURCE_DIR WORK_DIR [TREE_BUILD_DIR]
set -euo pipefail
source_dir=$1
work=$2
if [ -n "${3:-}" ]; then
  export RASTERKIT_PYTHON_CMAKE_BUILD=$3
fi
rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
python="$work/venv/bin/python"

RASTERKIT_PYTHON_BUILD_DIR="$work/build" \
  "$python" -m pip install --quiet --no-build-isolation --no-index "$source_dir"

unset PYTHONPATH
cd "$work"
"$python" - <<'PY'
import pathlib, rasterkit
package = pathlib.Path(rasterkit.__file__).parent
assert package.is_relative_to(pathlib.Path("venv").resolve()), package
for name in ("__init__.pyi", "far_heap.py", "far_heap.pyi", "py.typed"):
    assert (package / name).is_file(), name
print("installed", rasterkit.__version__, "in", package)
PY
"$python" -m pytest -q -p no:cacheprovider "$source_dir/tests/python/test_example.py"

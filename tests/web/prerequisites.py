"""What the browser tests' runners need before they can run, checked the
same way for each: the built page, the programs that drive a browser, the
Python modules of the tests. Without them a runner reports its test skipped
(CTest's status 77), or failed when RASTERKIT_REQUIRE_PAGE=1 asks for it to
run (CI, wherever emscripten is installed).
"""

import importlib
import os
import shutil
import sys

SKIPPED = 77


def missing(programs=(), modules=()):
    """Why the tests cannot run here, or None when everything is there."""
    from kit_fixtures import PAGE_DIR
    if not (PAGE_DIR / "rasterkit.mjs").exists():
        return (f"no page at {PAGE_DIR}: cmake --preset wasm && cmake --build --preset wasm "
                "builds it")
    for program in programs:
        if not shutil.which(program):
            return f"{program} is not installed (scripts/setup installs it)"
    for module in modules:
        try:
            importlib.import_module(module)
        except ImportError as e:
            return f"{e.name} is missing for {sys.executable} (scripts/setup installs it)"
    return None


def unmet(what, why):
    """Says why `what` cannot run; the runner's exit status for it."""
    if os.environ.get("RASTERKIT_REQUIRE_PAGE") == "1":
        print(f"{what} required but cannot run: {why}")
        return 1
    print(f"{what} skipped: {why}")
    return SKIPPED

"""CTest's entry to the browser tests: runs them with pytest when the page has
been built and a browser is there to drive, and otherwise reports the test
skipped (status 77), unless RASTERKIT_REQUIRE_PAGE=1 asks for them (CI).

    /usr/bin/python3 tests/web/run_browser_tests.py [pytest arguments]
"""

import os
import shutil
import sys
from pathlib import Path

SKIPPED = 77
here = Path(__file__).resolve().parent
sys.path.insert(0, str(here))


def missing():
    from kit_fixtures import PAGE_DIR
    if not (PAGE_DIR / "rasterkit.mjs").exists():
        return (f"no page at {PAGE_DIR}: cmake --preset wasm && cmake --build --preset wasm "
                "builds it")
    for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not shutil.which(tool):
            return f"{tool} is not installed (scripts/setup installs it)"
    try:
        import numpy  # noqa: F401
        import PIL  # noqa: F401
        import pytest  # noqa: F401
        import selenium  # noqa: F401
    except ImportError as e:
        return f"{e.name} is missing for {sys.executable} (scripts/setup installs it)"
    return None


why = missing()
if why:
    print(f"browser tests skipped: {why}")
    sys.exit(1 if os.environ.get("RASTERKIT_REQUIRE_PAGE") == "1" else SKIPPED)

import pytest  # noqa: E402

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", str(here), *sys.argv[1:]]))

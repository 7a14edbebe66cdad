"""CTest's entry to the browser tests: runs them with pytest when the page has
been built and a browser is there to drive, and otherwise reports the test
skipped (status 77), unless RASTERKIT_REQUIRE_PAGE=1 asks for them (CI).

    /usr/bin/python3 tests/web/run_browser_tests.py [pytest arguments]
"""

import sys
from pathlib import Path

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here))

from prerequisites import missing, unmet  # noqa: E402

why = missing(programs=("/usr/bin/chromium", "/usr/bin/chromedriver"),
              modules=("numpy", "PIL", "pytest", "selenium"))
if why:
    sys.exit(unmet("browser tests", why))

import pytest  # noqa: E402

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", str(here), *sys.argv[1:]]))

"""Shared for the browser tests: one local server for the built page and one
headless Chromium for the whole session, the fixture files, and a check
after every test that the browser's console holds no error."""

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))

from kit_browser import Browser, PageServer  # noqa: E402
from kit_fixtures import make_fixtures, page_or_skip  # noqa: E402


@pytest.fixture(scope="session")
def page_dir():
    return page_or_skip()


@pytest.fixture(scope="session")
def server(page_dir):
    s = PageServer(str(page_dir))
    yield s
    s.close()


@pytest.fixture(scope="session")
def downloads(tmp_path_factory):
    return tmp_path_factory.mktemp("downloads")


@pytest.fixture(scope="session")
def browser(server, downloads):
    b = Browser(download_dir=str(downloads))
    b.open(server.url + "index.html")
    yield b
    b.close()


@pytest.fixture(autouse=True)
def no_console_errors(request):
    yield
    if "browser" in request.fixturenames:
        errors = request.getfixturevalue("browser").errors()
        assert not errors, f"errors in the browser's console: {errors}"


@pytest.fixture(scope="session")
def fixtures():
    return make_fixtures()

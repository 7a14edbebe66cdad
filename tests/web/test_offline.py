"""The page offline: after one visit its service worker holds every file of
the page, the tools' module and the worker they run on among them, so that
with the server gone the page loads, opens a file and runs the tools; and
its manifest makes it an application Chromium can install."""

import json
import time
from pathlib import Path

import pytest
from selenium.webdriver.common.by import By

from kit_browser import JS_HELPERS, Browser, PageServer, b64, unb64
from kit_fixtures import run_native

WAIT_FOR_CONTROL = """
    const sw = navigator.serviceWorker;
    const control = (async () => {
        await sw.ready;
        if (!sw.controller) await new Promise((r) => sw.addEventListener('controllerchange', r));
    })();
    const never = new Promise((_, reject) => setTimeout(
        () => reject(new Error('no service worker took control of the page')), 30000));
    await Promise.race([control, never]);
    const names = [];
    for (const key of await caches.keys()) {
        const cache = await caches.open(key);
        for (const r of await cache.keys()) names.push(new URL(r.url).pathname.slice(1));
    }
    return names.sort();
"""


@pytest.fixture
def visited(page_dir):
    """A fresh browser after its first visit to the page, the page under
    its service worker's control; and the server, to take away."""
    server = PageServer(str(page_dir))
    browser = Browser()
    try:
        browser.open(server.url + "index.html")
        browser.cached = browser.call(WAIT_FOR_CONTROL)
        yield browser, server
    finally:
        browser.close()
        server.close()


def page_files(page_dir):
    return sorted(p.relative_to(page_dir).as_posix() for p in Path(page_dir).rglob("*")
                  if p.is_file() and p.name != "service_worker.js")


def wait_for(browser, condition, what, timeout=30):
    end = time.monotonic() + timeout
    while not browser.driver.execute_script(f"return {condition}"):
        assert time.monotonic() < end, f"timed out waiting for {what}"
        time.sleep(0.05)


def test_the_first_visit_keeps_every_file_of_the_page(visited, page_dir):
    browser, _ = visited
    assert browser.cached == page_files(page_dir)
    assert "rasterkit_tools.wasm" in browser.cached and "rasterkit_worker.mjs" in browser.cached
    assert browser.errors() == []


def test_with_the_server_gone_the_page_opens_a_file_and_runs_the_tools(visited, fixtures,
                                                                         tmp_path):
    browser, server = visited
    server.close()
    browser.open(server.url + "index.html")
    wait_for(browser, "document.body.dataset.state === 'idle'", "the page to start")
    assert browser.driver.title == "rasterkit"
    # A file chosen as a user chooses one, shown through the tools' worker.
    path = tmp_path / "tile.cel"
    path.write_bytes(fixtures["tile.cel"])
    browser.driver.find_element(By.CSS_SELECTOR, "input[type=file]").send_keys(str(path))
    wait_for(browser, "Number(document.body.dataset.jobs) > 0", "the file to be opened")
    files = {"tile.cel": fixtures["tile.cel"]}
    got = browser.call(JS_HELPERS + """
        const { run } = await import('./rasterkit.mjs');
        const r = await run('celconv', ['cel-to-png', 'tile.cel', 'tile.png'], filesIn(args[0]));
        return { status: r.status, png: toB64(r.files['tile.png'] ?? new Uint8Array()) };
    """, {k: b64(v) for k, v in files.items()})
    want = run_native("celconv", ["cel-to-png", "tile.cel", "tile.png"], files)
    assert got["status"] == 0
    assert unb64(got["png"]) == want["files"]["tile.png"]
    # Anything asked of the network would have failed, and said so.
    assert browser.errors() == []


def test_the_manifest_makes_the_page_installable(visited, page_dir):
    browser, _ = visited
    driver = browser.driver
    manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
    assert manifest["errors"] == [], manifest["errors"]
    assert json.loads(manifest["data"])["start_url"] == "index.html"
    errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
    assert errors == [], errors

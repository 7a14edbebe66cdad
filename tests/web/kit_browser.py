"""The page in a real browser, for the browser tests: a local static server
for the built page, headless Chromium driven through chromedriver, files
handed over as base64, and the console checked for errors.

Run with Debian's interpreter (/usr/bin/python3), whose python3-selenium
this needs."""

import base64
import functools
import http.server
import os
import shutil
import tempfile
import threading
from urllib.parse import urlsplit

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    # The plain handler of `python3 -m http.server`, as the README serves the
    # page, only quiet and keeping a list of what was asked for.
    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.requests.append(urlsplit(self.path).path)
        super().do_GET()


class PageServer:
    """Serves one folder on a free local port, noting every path asked for."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.requests = []
        self.folder = folder
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    @property
    def requests(self):
        return list(self.httpd.requests)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium with a fresh profile. `call` runs an async function
    body in the page and returns what it resolves to."""

    def __init__(self, download_dir=None):
        self.profile = tempfile.mkdtemp(prefix="rasterkit-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        flags = [
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            f"--user-data-dir={self.profile}",
            "--window-size=1280,1000",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to start as root
        for f in flags:
            options.add_argument(f)
        if download_dir:
            options.add_experimental_option(
                "prefs",
                {"download.default_directory": download_dir, "download.prompt_for_download": False},
            )
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_script_timeout(120)
        self.console = []
        if download_dir:
            # Headless Chromium saves downloads only when told where.
            self.driver.execute_cdp_cmd(
                "Browser.setDownloadBehavior",
                {"behavior": "allow", "downloadPath": download_dir},
            )

    def open(self, url):
        self.driver.get(url)

    def call(self, body, *args):
        """Runs `body` as an async function of `args` in the page."""
        script = (
            "const done = arguments[arguments.length - 1];"
            "const given = Array.prototype.slice.call(arguments, 0, -1);"
            f"(async (args) => {{ {body} }})(given)"
            ".then(v => done({ok: v}), e => done({error: String(e) + '\\n' + (e && e.stack)}));"
        )
        result = self.driver.execute_async_script(script, *args)
        if "error" in result:
            raise AssertionError(f"in the page: {result['error']}")
        return result.get("ok")

    def take_console(self):
        """The console's messages since the last call, as (level, text)."""
        entries = self.driver.get_log("browser")
        self.console.extend(entries)
        return [(e["level"], e["message"]) for e in entries]

    def errors(self):
        return [m for level, m in self.take_console() if level == "SEVERE"]

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


def b64(data):
    return base64.b64encode(data).decode("ascii")


def unb64(text):
    return base64.b64decode(text)


# In the page: base64 <-> Uint8Array, and a files object both ways.
JS_HELPERS = """
const fromB64 = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
const toB64 = (u) => { let s = ''; for (let i = 0; i < u.length; i += 0x8000)
  s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000)); return btoa(s); };
const filesIn = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, fromB64(v)]));
const filesOut = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, toB64(v)]));
"""

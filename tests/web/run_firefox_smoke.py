"""CTest's entry to the Firefox smoke test, which needs no driver: a local
server hands the built page and a test-only harness page (firefox/) to a
headless firefox-esr with a fresh profile; the harness runs a few tools
through rasterkit.mjs, opens a file in the page through its own file input
and posts every result and every error it saw back to the server, which
compares the results byte for byte with the native tools of this build.
Reported skipped (status 77) without the page or Firefox, unless
RASTERKIT_REQUIRE_PAGE=1 asks for it (CI).

    /usr/bin/python3 tests/web/run_firefox_smoke.py
"""

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
from pathlib import Path
from urllib.parse import urlsplit

FIREFOX = "/usr/bin/firefox-esr"
TIMEOUT_S = 90
HERE = Path(__file__).resolve().parent
HARNESS_DIR = HERE / "firefox"
HARNESS_FILES = ("harness.html", "harness.js")
sys.path.insert(0, str(HERE))

from prerequisites import missing, unmet  # noqa: E402

# (tool, arguments, fixture files given): a shear, a conversion, greying a
# picture of another format, and failures that must fail the same way.
CASES = [
    ("tiltbig", ["tile.cel"], ["tile.cel"]),
    ("celconv", ["cel-to-png", "tile.cel", "out.png"], ["tile.cel"]),
    ("celconv", ["png-to-cel", "rgb.png", "out.cel"], ["rgb.png"]),
    ("greyout", ["tile.cel"], ["tile.cel"]),
    ("greyout", ["picture.pcx"], ["picture.pcx"]),
    ("celconv", ["cel-to-png", "broken.cel", "out.png"], ["broken.cel"]),
    ("tiltbig", ["missing.cel"], []),
]

# A fresh profile that asks nothing of the network beyond this machine: every
# proxied request goes to a closed local port, and what would start one on its
# own (updates, telemetry, safe browsing, first-run pages) is off.
USER_JS = {
    "app.update.enabled": False,
    "app.update.auto": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.startup.homepage": "about:blank",
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "toolkit.startup.max_resumed_crashes": -1,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.firstRunURL": "",
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.server": "",
    "browser.crashReports.unsubmittedCheck.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.socks": "127.0.0.1",
    "network.proxy.socks_port": 9,
    "network.proxy.no_proxies_on": "",
    "network.proxy.allow_hijacking_localhost": False,
    "network.proxy.socks_remote_dns": True,
    "network.trr.mode": 5,
    "network.predictor.enabled": False,
    # The console on standard output too: errors that come before the harness
    # can watch a window (a module that fails to load) are still seen.
    "devtools.console.stdout.content": True,
}


def b64(data):
    return base64.b64encode(data).decode("ascii")


class Handler(http.server.SimpleHTTPRequestHandler):
    # The plain static handler for the page, the harness's two files beside
    # it, the plan of cases, and the POSTs that carry the results back or
    # hold the page's files back while the harness starts watching it.
    def log_message(self, *args):
        pass

    def send_response(self, code, message=None):
        if code >= 400:
            self.server.failures.append(f"{code} for {self.command} {self.path}")
        super().send_response(code, message)

    def translate_path(self, path):
        name = urlsplit(path).path.lstrip("/")
        if name in HARNESS_FILES:
            return str(HARNESS_DIR / name)
        return super().translate_path(path)

    def do_GET(self):
        path = urlsplit(self.path).path
        if path not in ("/index.html", *(f"/{n}" for n in HARNESS_FILES)):
            if not self.server.watching.wait(30):
                self.send_error(503, "the harness never watched the page")
                return
        if path == "/plan.json":
            body = json.dumps(self.server.plan).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def do_POST(self):
        path = urlsplit(self.path).path
        if path not in ("/result", "/done", "/hold", "/watching"):
            self.send_error(404)
            return
        body = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        self.send_response(204)
        self.end_headers()
        with self.server.lock:
            if path == "/result":
                self.server.results[body["id"]] = body
            elif path == "/hold":
                self.server.watching.clear()
            elif path == "/watching":
                self.server.watching.set()
            else:
                self.server.final = body
                self.server.done.set()


def start_server(page_dir, plan):
    clash = [n for n in HARNESS_FILES if (page_dir / n).exists()]
    if clash:
        raise SystemExit(f"the page has files of the harness's names: {clash}")
    handler = functools.partial(Handler, directory=str(page_dir))
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    httpd.plan = plan
    httpd.results = {}
    httpd.final = None
    httpd.failures = []
    httpd.lock = threading.Lock()
    httpd.done = threading.Event()
    httpd.watching = threading.Event()
    httpd.watching.set()
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


def run_firefox(url, done):
    """Firefox on `url` until the harness says it is done or the time is up;
    returns what Firefox printed and whether the harness finished."""
    home = tempfile.mkdtemp(prefix="rasterkit-firefox-")
    profile = Path(home) / "profile"
    profile.mkdir()
    (profile / "user.js").write_text(
        "".join(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in USER_JS.items()))
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("MOZ_", "DISPLAY", "WAYLAND_"))}
    env.update(HOME=home, MOZ_HEADLESS="1", MOZ_CRASHREPORTER_DISABLE="1",
               # without which release builds ignore services.settings.server
               MOZ_REMOTE_SETTINGS_DEVTOOLS="1",
               XDG_RUNTIME_DIR=home, TMPDIR=home)
    log = Path(home) / "firefox.log"
    with open(log, "wb") as out:
        ff = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", str(profile), url],
            stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
            start_new_session=True)
        try:
            finished = done.wait(TIMEOUT_S)
        finally:
            # Firefox and its content processes share the session it leads.
            try:
                os.killpg(ff.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            ff.wait()
    text = log.read_text(errors="replace")
    shutil.rmtree(home, ignore_errors=True)
    return text, finished


def console_errors(firefox_output, origin):
    # console.error lines are the content's only; Firefox's own scripts may
    # report errors of theirs, which are no fault of the page.
    return [line for line in firefox_output.splitlines()
            if line.startswith("console.error:")
            or (line.startswith("JavaScript error:") and origin in line)]


def compare(case_id, want, got):
    """The differences between a native run and the page's, as messages."""
    if "thrown" in got:
        return [f"{case_id}: run threw {got['thrown']}"]
    out = []
    got_files = {k: base64.b64decode(v) for k, v in got["files"].items()}
    if got["status"] != want["status"]:
        out.append(f"{case_id}: status {got['status']}, native {want['status']}")
    for stream in ("stdout", "stderr"):
        if base64.b64decode(got[stream]) != want[stream]:
            out.append(f"{case_id}: {stream} {base64.b64decode(got[stream])!r}, "
                       f"native {want[stream]!r}")
    if sorted(got_files) != sorted(want["files"]):
        out.append(f"{case_id}: files {sorted(got_files)}, native {sorted(want['files'])}")
    else:
        out += [f"{case_id}: {n} differs" for n in want["files"]
                if got_files[n] != want["files"][n]]
    return out


def main():
    # pytest: kit_fixtures reports through it.
    why = missing(programs=(FIREFOX,), modules=("PIL", "pytest"))
    if why:
        return unmet("Firefox smoke test", why)

    from kit_fixtures import PAGE_DIR, make_fixtures, run_native
    fixtures = make_fixtures()
    cases, wants = [], {}
    for n, (tool, args, given) in enumerate(CASES):
        files = {g: fixtures[g] for g in given}
        case_id = f"{n}: {tool} {' '.join(args)}"
        cases.append({"id": case_id, "tool": tool, "args": args,
                      "files": {k: b64(v) for k, v in files.items()}})
        wants[case_id] = run_native(tool, args, files)
    plan = {"cases": cases, "open": {"name": "tile.cel", "data": b64(fixtures["tile.cel"])}}

    httpd = start_server(PAGE_DIR, plan)
    try:
        origin = f"http://127.0.0.1:{httpd.server_port}/"
        url = origin + "harness.html"
        output, finished = run_firefox(url, httpd.done)
    finally:
        httpd.shutdown()
        httpd.server_close()

    problems = []
    if not finished:
        problems.append(f"the harness did not finish within {TIMEOUT_S} s")
    final = httpd.final or {}
    problems += [f"in the browser: {e}" for e in final.get("errors", [])]
    problems += [f"Firefox's console: {e}" for e in console_errors(output, origin)]
    problems += [f"the server answered {f}" for f in httpd.failures]
    for case_id, want in wants.items():
        if case_id not in httpd.results:
            problems.append(f"{case_id}: no result")
        else:
            problems += compare(case_id, want, httpd.results[case_id])
    page = final.get("page")
    if finished and not page:
        problems.append("the page did not open the file")
    elif page:
        if page["message"]:
            problems.append(f"the page shows a message: {page['message']}")
        if page["fileName"] != "tile.cel" or "width: 128" not in page["info"]:
            problems.append(f"the page did not show tile.cel's header: {page}")
        if not page["shearEnabled"]:
            problems.append("the page does not offer the shear for a 128 x 128 CEL")

    if problems:
        print("Firefox smoke test failed:")
        print("\n".join(f"  {p}" for p in problems))
        print("Firefox's output:\n" + output)
        return 1
    print(f"Firefox smoke test passed: {len(wants)} runs match the native tools; "
          "the page opened tile.cel with no error")
    return 0


if __name__ == "__main__":
    sys.exit(main())

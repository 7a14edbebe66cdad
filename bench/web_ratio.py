#!/usr/bin/python3
"""The library's workloads in WebAssembly beside the native build, in one run:
builds rasterkit_workloads natively (build-bench-web/, Release at -O2, as
bench/run.py builds the suite) and for WebAssembly (build-wasm/, the wasm
preset), then times every workload natively with the row kernels held to
16-byte and to 32-byte lanes, in node's V8 and in a headless Chromium, and
prints each engine's time against both native ones and whether every build
left the same picture.

    bench/web_ratio.py [--no-build] [--rounds N] [--batches N] [--batch-ms MS]
                       [--filter TEXT] [--markdown] [--native-dir D] [--wasm-dir D]
                       [--skip-when-missing]

--native-dir and --wasm-dir take builds made elsewhere (with --no-build);
--skip-when-missing ends with status 77, as CTest's skipped test, when one of
them, node or the browser is not there (unless RASTERKIT_REQUIRE_PAGE=1).

Every workload runs in a process (and a browser) of its own, once per round,
the engines taking turns; each time printed is the fastest batch of all the
rounds. The status is 1 when any picture differs between the builds.

Needs node, and Debian's python3-selenium, chromium and chromium-driver
(scripts/setup).
"""

import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "web"))

NATIVE_BUILD = SOURCE / "build-bench-web"
WASM_BUILD = SOURCE / "build-wasm"
ENGINES = ("native_16", "native_32", "node", "chromium")


def build(native_dir):
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "6")
    quiet = {"check": True, "stdout": subprocess.DEVNULL}
    subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(native_dir),
                    "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG",
                    "-DRASTERKIT_TESTS=OFF", "-DRASTERKIT_BENCH=OFF"], **quiet)
    subprocess.run(["cmake", "--build", str(native_dir), "-j", jobs, "--target",
                    "rasterkit_workloads"], **quiet)
    subprocess.run(["cmake", "--preset", "wasm"], cwd=SOURCE, **quiet)
    subprocess.run(["cmake", "--build", "--preset", "wasm", "--target", "rasterkit_workloads",
                    "rasterkit_workloads_node"], cwd=SOURCE, **quiet)


def parse(text):
    out = {}
    for line in text.splitlines():
        name, checksum, ns = line.split()
        out[name] = (checksum, float(ns))
    return out


class Native:
    def __init__(self, folder, lanes):
        self.exe = folder / "bench" / "portable" / "rasterkit_workloads"
        self.lanes = lanes

    def available(self):
        return subprocess.run([str(self.exe), "--batches", "1", "--batch-ms", "0",
                               "--filter", "fill_screen", "--lanes", str(self.lanes)],
                              capture_output=True).returncode == 0

    def run(self, args):
        return parse(subprocess.run([str(self.exe), *args, "--lanes", str(self.lanes)],
                                    check=True, capture_output=True, text=True).stdout)


class Node:
    """The module built for node. This emscripten's loader fetches its .wasm
    when the engine has fetch, which node's takes for a URL and refuses:
    without it, the loader reads the file."""

    def __init__(self, folder):
        self.script = folder / "bench" / "portable" / "rasterkit_workloads_node.js"

    def run(self, args):
        return parse(subprocess.run(["node", "--no-experimental-fetch", str(self.script), *args],
                                    check=True, capture_output=True, text=True).stdout)

    def version(self):
        return subprocess.run(["node", "--version"], capture_output=True,
                              text=True).stdout.strip()


RUN_IN_PAGE = """
    const create = (await import('./rasterkit_workloads.mjs')).default;
    const lines = [];
    let done;
    const ended = new Promise((r) => { done = r; });
    const m = await create({
      print: (t) => lines.push(t), printErr: (t) => console.error(t),
      onExit: (code) => done(code), noInitialRun: true });
    try { m.callMain(args[0]); } catch (e) { if (!String(e).includes('ExitStatus')) throw e; }
    const code = await ended;
    if (code !== 0) throw new Error('status ' + code);
    return lines.join('\\n');
"""


class Chromium:
    """Each run in a browser of its own: the engine keeps one compiled copy of
    a module per process, and what it made of one workload's code would carry
    over to the next."""

    def __init__(self, folder):
        from kit_browser import PageServer
        self.server = PageServer(str(folder / "bench" / "portable"))
        self.browser_version = "?"

    def run(self, args):
        from kit_browser import Browser
        browser = Browser()
        try:
            browser.driver.set_script_timeout(1800)
            browser.open(self.server.url)
            text = browser.call(RUN_IN_PAGE, args)
            # The folder listing it is loaded into has no icon; nothing else may fail.
            errors = [e for e in browser.errors() if "favicon.ico" not in e]
            if errors:
                raise SystemExit(f"errors in the browser's console: {errors}")
            self.browser_version = browser.driver.capabilities.get("browserVersion", "?")
        finally:
            browser.close()
        return parse(text)

    def version(self):
        return f"Chromium {self.browser_version}"

    def close(self):
        self.server.close()


def workload_names(native, filter_text):
    out = subprocess.run([str(native.exe), "--batches", "1", "--batch-ms", "0",
                          *(["--filter", filter_text] if filter_text else [])],
                         check=True, capture_output=True, text=True).stdout
    return [line.split()[0] for line in out.splitlines()]


def missing(opts):
    wanted = [opts.native_dir / "bench" / "portable" / "rasterkit_workloads",
              opts.wasm_dir / "bench" / "portable" / "rasterkit_workloads.mjs",
              opts.wasm_dir / "bench" / "portable" / "rasterkit_workloads_node.js"]
    for path in wanted:
        if not path.exists():
            return f"no {path}: cmake --preset wasm && cmake --build --preset wasm builds it"
    for tool in ("node", "/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not shutil.which(tool):
            return f"{tool} is not installed (scripts/setup installs it)"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return f"selenium is missing for {sys.executable} (scripts/setup installs it)"
    return None


def keep_fastest(best, results):
    for name, (checksum, ns) in results.items():
        if name not in best or ns < best[name][1]:
            best[name] = (checksum, ns)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--batches", type=int, default=5)
    ap.add_argument("--batch-ms", type=float, default=40)
    ap.add_argument("--filter", default="")
    ap.add_argument("--markdown", action="store_true")
    ap.add_argument("--native-dir", type=Path, default=NATIVE_BUILD)
    ap.add_argument("--wasm-dir", type=Path, default=WASM_BUILD)
    ap.add_argument("--skip-when-missing", action="store_true")
    opts = ap.parse_args()
    if not opts.no_build:
        build(opts.native_dir)
    if opts.skip_when_missing:
        why = missing(opts)
        if why:
            print(f"web_ratio skipped: {why}")
            return 1 if os.environ.get("RASTERKIT_REQUIRE_PAGE") == "1" else 77

    engines = {"native_16": Native(opts.native_dir, 16)}
    wide = Native(opts.native_dir, 32)
    if wide.available():
        engines["native_32"] = wide
    engines["node"] = Node(opts.wasm_dir)
    chromium = Chromium(opts.wasm_dir)
    engines["chromium"] = chromium

    # Each workload in a process of its own, in every engine, so that what a
    # just-in-time compiler made of one workload's code does not carry over to
    # the next: timed one after another in one process, runs that came after
    # the full-screen fills took 2.5 times the time they take alone.
    names = workload_names(engines["native_16"], opts.filter)
    timing = ["--batches", str(opts.batches), "--batch-ms", str(opts.batch_ms)]
    best = {engine: {} for engine in engines}
    try:
        for r in range(opts.rounds):
            for name in names:
                for engine, runner in engines.items():
                    keep_fastest(best[engine], runner.run([*timing, "--filter", name]))
            print(f"round {r + 1} of {opts.rounds} done", file=sys.stderr)
    finally:
        chromium.close()

    rows = []
    for name in best["native_16"]:
        sums = {best[e][name][0] for e in engines}
        us = {e: best[e][name][1] / 1000 for e in engines}
        rows.append((name, us, len(sums) == 1))

    versions = f"node {engines['node'].version()}, {chromium.version()}"
    wasm_engines = ("node", "chromium")
    native_engines = [e for e in ("native_16", "native_32") if e in engines]
    ratio_columns = [(w, n) for w in wasm_engines for n in native_engines]
    if opts.markdown:
        print(f"Fastest of {opts.rounds} rounds of {opts.batches} batches; {versions}.\n")
        head = ["workload", *[f"{e} µs" for e in engines],
                *[f"{w} ÷ {n.replace('native_', '')}" for w, n in ratio_columns], "same picture"]
        print("| " + " | ".join(head) + " |")
        print("|---|" + "---:|" * (len(head) - 2) + "---|")
        for name, us, same in rows:
            cells = [f"`{name}`", *[f"{us[e]:,.2f}" for e in engines],
                     *[f"{us[w] / us[n]:.2f}" for w, n in ratio_columns],
                     "yes" if same else "NO"]
            print("| " + " | ".join(cells) + " |")
    else:
        print(f"fastest of {opts.rounds} rounds of {opts.batches} batches; {versions}")
        head = f"{'workload':26}" + "".join(f"{e + ' us':>14}" for e in engines)
        head += "".join(f"{w + '/' + n.replace('native_', ''):>13}" for w, n in ratio_columns)
        print(head + "  picture")
        for name, us, same in rows:
            line = f"{name:26}" + "".join(f"{us[e]:14.2f}" for e in engines)
            line += "".join(f"{us[w] / us[n]:13.2f}" for w, n in ratio_columns)
            print(line + ("  same" if same else "  DIFFERS"))
    return 0 if all(same for *_, same in rows) else 1


if __name__ == "__main__":
    sys.exit(main())

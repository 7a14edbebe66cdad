#!/usr/bin/python3
"""The library's workloads in the browser's engine beside the native build,
in one run: builds rasterkit_workloads natively (build-bench-web/, Release)
and for WebAssembly (build-wasm/, the wasm preset), runs each workload in a
native process and then in a headless Chromium of its own, and prints each workload's times, the ratio and whether both
builds left the same picture.

    bench/web_ratio.py [--no-build] [--batches N] [--filter TEXT] [--markdown]

Needs Debian's python3-selenium, chromium and chromium-driver (scripts/setup).
"""

import argparse
import os
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "web"))

from kit_browser import Browser, PageServer  # noqa: E402

NATIVE_BUILD = SOURCE / "build-bench-web"
WASM_BUILD = SOURCE / "build-wasm"


def build():
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "6")
    subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(NATIVE_BUILD),
                    "-DCMAKE_BUILD_TYPE=Release", "-DRASTERKIT_TESTS=OFF",
                    "-DRASTERKIT_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(NATIVE_BUILD), "-j", jobs, "--target",
                    "rasterkit_workloads"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--preset", "wasm"], cwd=SOURCE, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "wasm", "--target", "rasterkit_workloads"],
                   cwd=SOURCE, check=True, stdout=subprocess.DEVNULL)


def parse(text):
    out = {}
    for line in text.splitlines():
        name, checksum, ns = line.split()
        out[name] = (checksum, float(ns))
    return out


def run_native(args):
    exe = NATIVE_BUILD / "bench" / "portable" / "rasterkit_workloads"
    return parse(subprocess.run([str(exe), *args], check=True, capture_output=True,
                                text=True).stdout)


def workload_names(filter_text):
    exe = NATIVE_BUILD / "bench" / "portable" / "rasterkit_workloads"
    out = subprocess.run([str(exe), "--batches", "1", "--batch-ms", "0.01",
                          *(["--filter", filter_text] if filter_text else [])],
                         check=True, capture_output=True, text=True).stdout
    return [line.split()[0] for line in out.splitlines()]


def run_wasm(runs):
    """Each argument list in `runs` in a browser of its own: the engine keeps
    one compiled copy of a module per process, and what it made of one
    workload's code would carry over to the next."""
    server = PageServer(str(WASM_BUILD / "bench" / "portable"))
    results = {}
    version = "?"
    try:
        for args in runs:
            browser = Browser()
            try:
                browser.driver.set_script_timeout(1800)
                browser.open(server.url)
                text = browser.call("""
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
                """, args)
                results.update(parse(text))
                # The folder listing it is loaded into has no icon; nothing else may fail.
                errors = [e for e in browser.errors() if "favicon.ico" not in e]
                if errors:
                    raise SystemExit(f"errors in the browser's console: {errors}")
                version = browser.driver.capabilities.get("browserVersion", "?")
            finally:
                browser.close()
    finally:
        server.close()
    return results, version


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--batches", type=int, default=7)
    ap.add_argument("--filter", default="")
    ap.add_argument("--markdown", action="store_true")
    opts = ap.parse_args()
    if not opts.no_build:
        build()
    # Each workload in a process of its own, natively and in the browser, so
    # that what the browser's just-in-time compiler made of one workload's
    # code does not carry over to the next: timed one after another in one
    # process, runs that came after the full-screen fills took 2.5 times the
    # time they take alone.
    runs = [["--batches", str(opts.batches), "--filter", name]
            for name in workload_names(opts.filter)]
    native = {}
    for args in runs:
        native.update(run_native(args))
    wasm, version = run_wasm(runs)

    rows = []
    for name, (sum_n, ns_n) in native.items():
        sum_w, ns_w = wasm[name]
        rows.append((name, ns_n / 1000, ns_w / 1000, ns_w / ns_n, sum_n == sum_w))
    if opts.markdown:
        print(f"| workload | native µs | WebAssembly µs (Chromium {version}) | ratio | same picture |")
        print("|---|---:|---:|---:|---|")
        for name, n, w, r, same in rows:
            print(f"| `{name}` | {n:,.1f} | {w:,.1f} | {r:.2f}× | {'yes' if same else 'NO'} |")
    else:
        print(f"{'workload':28} {'native us':>11} {'wasm us':>11} {'ratio':>7}  picture")
        for name, n, w, r, same in rows:
            print(f"{name:28} {n:11.1f} {w:11.1f} {r:6.2f}x  {'same' if same else 'DIFFERS'}")
    return 0 if all(same for *_, same in rows) else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The library's workloads in the browser's engine beside the native build,
in one run: builds rasterkit_workloads natively (build-bench-web/, Release)
and for WebAssembly (build-wasm/, the wasm preset), runs the native program,
then the module in headless Chromium, and prints each workload's times, the
ratio and whether both builds left the same picture.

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


def run_wasm(args):
    server = PageServer(str(WASM_BUILD / "bench" / "portable"))
    browser = Browser()
    try:
        browser.driver.set_script_timeout(1800)
        browser.open(server.url)
        text = browser.call("""
            const create_rasterkit_workloads = (await import('./rasterkit_workloads.mjs')).default;
            const lines = [];
            let done;
            const ended = new Promise((r) => { done = r; });
            const m = await create_rasterkit_workloads({
              print: (t) => lines.push(t), printErr: (t) => console.error(t),
              onExit: (code) => done(code), noInitialRun: true });
            try { m.callMain(args[0]); } catch (e) { if (!String(e).includes('ExitStatus')) throw e; }
            const code = await ended;
            if (code !== 0) throw new Error('status ' + code);
            return lines.join('\\n');
        """, args)
        # The folder listing it is loaded into has no icon; nothing else may fail.
        errors = [e for e in browser.errors() if "favicon.ico" not in e]
        if errors:
            raise SystemExit(f"errors in the browser's console: {errors}")
        version = browser.driver.capabilities.get("browserVersion", "?")
    finally:
        browser.close()
        server.close()
    return parse(text), version


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--batches", type=int, default=7)
    ap.add_argument("--filter", default="")
    ap.add_argument("--markdown", action="store_true")
    opts = ap.parse_args()
    if not opts.no_build:
        build()
    args = ["--batches", str(opts.batches)]
    if opts.filter:
        args += ["--filter", opts.filter]
    native = run_native(args)
    wasm, version = run_wasm(args)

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

#!/usr/bin/python3
"""The page's budget: the size of its files, and how long a dropped CEL takes
to appear on the canvas in headless Chromium, on a freshly loaded page (the
modules fetched and compiled on the way) and once they are.

    bench/web_page.py [--trials N]

Needs the page (cmake --preset wasm && cmake --build --preset wasm) and the
native build in build/ for the example tile (or RASTERKIT_NATIVE_DIR).
"""

import argparse
import statistics
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "web"))

from kit_browser import JS_HELPERS, Browser, PageServer, b64  # noqa: E402
from kit_fixtures import PAGE_DIR, make_fixtures  # noqa: E402

DROP_AND_TIME = JS_HELPERS + """
    const before = Number(document.body.dataset.jobs);
    const t0 = performance.now();
    const dt = new DataTransfer();
    dt.items.add(new File([fromB64(args[0])], 'tile.cel'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true }));
    while (Number(document.body.dataset.jobs) === before) await new Promise(r => setTimeout(r, 1));
    return performance.now() - t0;
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--trials", type=int, default=5)
    opts = ap.parse_args()
    files = sorted(p for p in PAGE_DIR.iterdir() if p.is_file())
    total = sum(p.stat().st_size for p in files)
    for p in files:
        print(f"{p.name:24} {p.stat().st_size:>9,} bytes")
    print(f"{'total':24} {total:>9,} bytes ({total / 1e6:.2f} MB)")

    tile = b64(make_fixtures()["tile.cel"])
    server = PageServer(str(PAGE_DIR))
    cold, warm = [], []
    try:
        for _ in range(opts.trials):
            browser = Browser()
            try:
                browser.open(server.url + "index.html")
                cold.append(browser.call(DROP_AND_TIME, tile))
                warm.append(browser.call(DROP_AND_TIME, tile))
                errors = browser.errors()
                if errors:
                    raise SystemExit(f"errors in the browser's console: {errors}")
            finally:
                browser.close()
            time.sleep(0.2)
    finally:
        server.close()
    print(f"dropped 128 x 128 CEL shown, page just loaded: median {statistics.median(cold):.0f} ms "
          f"(max {max(cold):.0f}) over {len(cold)} fresh browsers")
    print(f"the same once the modules are loaded: median {statistics.median(warm):.0f} ms "
          f"(max {max(warm):.0f})")


if __name__ == "__main__":
    main()

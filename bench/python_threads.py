#!/usr/bin/python3
"""A batch of conversions in 1, 2 and 4 threads, and a batch of files
written one by one against one FileBatch.

Runs with Debian's /usr/bin/python3, the module from a build tree:
    PYTHONPATH=build/python bench/python_threads.py
The conversions (png_to_cel and cel_to_png of pictures in memory) release
the interpreter's lock while they work, so threads run them side by side;
the target is four threads at least 2.5 times as fast as one. Each figure
is the best of several rounds.
"""
import argparse
import os
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import rasterkit as rk


def pictures(count, width, height):
    """PNGs of lines in many colours, each a little different."""
    out = []
    for k in range(count):
        p = rk.Picture(width, height, palette=rk.Palette.standard())
        for i in range(0, width, 5):
            p.line(i, 0, width - 1 - i, height - 1, (i + k) % 256)
        p.text(8, 8, 15, f"picture {k}")
        out.append(rk.write_picture(p))
    return out


def convert(png):
    return rk.cel_to_png(rk.png_to_cel(png))


def batch_time(pngs, threads, rounds):
    best = float("inf")
    with ThreadPoolExecutor(threads) as pool:
        list(pool.map(convert, pngs[:threads]))  # threads started, code warm
        for _ in range(rounds):
            start = time.perf_counter()
            list(pool.map(convert, pngs))
            best = min(best, time.perf_counter() - start)
    return best


def write_times(count, size, rounds):
    """Seconds to write `count` files one by one (each replaced and synced on
    its own) and as one FileBatch (one sync), the best of `rounds`."""
    data = bytes(size)
    one_by_one = batch = float("inf")
    with tempfile.TemporaryDirectory(dir=".") as folder:
        names = [os.path.join(folder, f"f{i}.pal") for i in range(count)]
        palette = rk.Palette(data[:768])
        for _ in range(rounds):
            start = time.perf_counter()
            for name in names:
                rk.write_pal(palette, name)
            one_by_one = min(one_by_one, time.perf_counter() - start)
            start = time.perf_counter()
            with rk.FileBatch() as b:
                for name in names:
                    b.write(name, data[:768])
            batch = min(batch, time.perf_counter() - start)
    return one_by_one, batch


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pictures", type=int, default=32, help="pictures in the batch")
    parser.add_argument("--size", default="640x480", help="each picture's WxH")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--files", type=int, default=200, help="files written in the write test")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    pngs = pictures(args.pictures, width, height)
    print(f"{args.pictures} pictures of {width} x {height}, png-to-cel then cel-to-png each; "
          f"{os.cpu_count()} processors")
    one = batch_time(pngs, 1, args.rounds)
    for threads in (1, 2, 4):
        seconds = one if threads == 1 else batch_time(pngs, threads, args.rounds)
        print(f"{threads} thread{'s' if threads > 1 else ' '}  {seconds * 1e3:8.1f} ms  "
              f"{one / seconds:5.2f} x one thread")
    serial, batched = write_times(args.files, 768, max(1, args.rounds // 2))
    print(f"{args.files} files: one by one {serial * 1e3:.1f} ms, one FileBatch "
          f"{batched * 1e3:.1f} ms ({serial / batched:.1f} x)")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""read_picture of a PNG in memory against Pillow's decode of the same bytes.

Runs with Debian's /usr/bin/python3 and python3-pil, the module from a
build tree:  PYTHONPATH=build/python bench/python_read_picture.py
Each figure is the best of several rounds of many calls; the ratio is the
module's time over Pillow's (the target: at most 1.5).
"""
import argparse
import io
import timeit

from PIL import Image

import rasterkit as rk


def png_bytes(width, height, indexed):
    """A picture of at most 256 colours, which read_picture takes either way."""
    pixels = bytes((x * 7 + y * 13) % 256 for y in range(height) for x in range(width))
    image = Image.frombytes("P", (width, height), pixels)
    image.putpalette(bytes((i * 3 + c * 85) % 256 for i in range(256) for c in range(3)))
    if not indexed:
        image = image.convert("RGB")
    out = io.BytesIO()
    image.save(out, "PNG")
    return out.getvalue()


def best(call, seconds):
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    rounds = max(3, int(seconds / max(1e-9, timer.timeit(number) / number * number)))
    return min(timer.repeat(repeat=min(rounds, 15), number=number)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=0.5, help="time per measurement")
    args = parser.parse_args()
    print(f"{'picture':<22}{'read_picture':>14}{'Pillow':>12}{'ratio':>8}")
    for width, height in ((37, 23), (320, 200), (1024, 1024)):
        for indexed in (True, False):
            data = png_bytes(width, height, indexed)
            assert rk.read_picture(data).tobytes() == rk.read_picture(data).tobytes()
            mine = best(lambda: rk.read_picture(data), args.seconds)
            pillow = best(lambda: Image.open(io.BytesIO(data)).load(), args.seconds)
            name = f"{width} x {height} {'indexed' if indexed else 'RGB'}"
            print(f"{name:<22}{mine * 1e6:>11.1f} us{pillow * 1e6:>9.1f} us{mine / pillow:>8.2f}")


if __name__ == "__main__":
    main()

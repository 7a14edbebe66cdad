"""Shared pieces of the module's tests: the reference program that runs the
same calls through the C++ library, the native tools, and a runner of call
scripts through the module."""
import os
import subprocess
from pathlib import Path

import pytest

import rasterkit as rk

BLOCK_BYTES = 255 * 255 + 1


def tool(name):
    """The path of a native program of this build, from the test's environment."""
    path = os.environ.get("RASTERKIT_" + name.upper())
    if not path:
        pytest.skip(f"RASTERKIT_{name.upper()} not set: run through ctest")
    return path


def pattern(n, seed, modulus):
    return bytes((i * 31 + seed) % modulus for i in range(n))


def run_reference(script):
    """What the C++ library leaves behind after the script (see reference.cpp)."""
    done = subprocess.run([tool("reference")], input=script.encode(), capture_output=True,
                          check=True)
    return done.stdout


def run_module(script):
    """The same through the module, laid out as the reference writes it."""
    rk.reset_machine()
    frames = {"F": rk.FrameBuffer(), "S": rk.screen()}
    block = bytearray(BLOCK_BYTES)
    palette = bytearray(768)
    sprites = {}
    points = bytearray()
    for line in script.strip().splitlines():
        op, *words = line.split()
        fb = next((frames[w] for w in words if w in frames), None)
        path = next((w for w in words if w.startswith("/")), None)
        n = [int(w) for w in words if w not in ("F", "S", "B", "P") and not w.startswith("/")]
        if op == "reset":
            rk.reset_machine()
        elif op in ("on", "off"):
            getattr(rk, op)()
        elif op == "pal_set":
            rk.pal_set(palette)
        elif op == "pal_get":
            rk.pal_get(palette)
        elif op in ("rgb", "sum_to_grey"):
            getattr(rk, op)(*n)
        elif op == "fill":
            what = words[0]
            if what in frames:
                memoryview(frames[what]).cast("B")[:] = pattern(rk.FRAME_BYTES, n[0], 251)
            elif what == "B":
                block[:] = pattern(BLOCK_BYTES, n[0], 251)
            else:
                palette[:] = pattern(768, n[0], 64)
        elif op == "point":
            points += rk.point(*n, fb).to_bytes(2, "little", signed=True)
        elif op in ("put1", "cel1", "inv1", "get1"):
            getattr(rk, op)(*n, block, fb)
        elif op == "sprite":
            k, w, h = n
            sprites[k] = rk.SPRITE(w, h, block[: w * h])
        elif op.endswith("_sprite"):
            getattr(sprites[n[0]], op)(*n[1:], fb)
        elif op == "screenshot":
            rk.screenshot(path)
        elif op == "save_CEL":
            points += rk.save_CEL(sprites[n[0]], path).to_bytes(2, "little", signed=True)
        elif op == "load_CEL":
            sprites[n[0]] = rk.SPRITE()
            points += rk.load_CEL(sprites[n[0]], path).to_bytes(2, "little", signed=True)
        elif op == "save_RSD":
            array = [sprites[k] for k in sorted(sprites)]
            points += rk.save_RSD(array, path).to_bytes(2, "little", signed=True)
        elif op == "load_RSD":
            array = [rk.SPRITE() for _ in range(n[0])]
            points += rk.load_RSD(array, path).to_bytes(2, "little", signed=True)
            sprites = dict(enumerate(array))
        elif op == "PCX":
            points += rk.PCX(path, fb, palette if "P" in words else None).to_bytes(
                2, "little", signed=True)
        elif op in ("load_PAL", "save_PAL"):
            points += getattr(rk, op)(palette, path).to_bytes(2, "little", signed=True)
        else:
            getattr(rk, op)(*n, fb)
    shown = rk.screenshot()
    out = bytes(frames["F"]) + bytes(frames["S"]) + bytes(block) + bytes(palette)
    out += bytes(shown.palette) + bytes([rk.mode()]) + bytes(points)
    for k in sorted(sprites):
        out += sprites[k].WxH.to_bytes(2, "little") + sprites[k].tobytes()
    return out


def describe_difference(expected, got):
    """Where two dumps first differ, in the reference's layout."""
    parts = [("F", rk.FRAME_BYTES), ("S", rk.FRAME_BYTES), ("block", BLOCK_BYTES),
             ("palette", 768), ("DAC", 768), ("mode", 1)]
    if len(expected) != len(got):
        return f"lengths differ: {len(expected)} from C++, {len(got)} from Python"
    at = next(i for i in range(len(expected)) if expected[i] != got[i])
    start = 0
    for name, size in parts:
        if at < start + size:
            offset = at - start
            where = f" (x {offset % 320}, y {offset // 320})" if size == rk.FRAME_BYTES else ""
            return (f"{name} byte {offset}{where}: {expected[at]} from C++, {got[at]} from Python")
        start += size
    return f"results byte {at - start}: {expected[at]} from C++, {got[at]} from Python"


@pytest.fixture
def same_as_cpp():
    def check(script):
        expected = run_reference(script)
        got = run_module(script)
        assert got == expected, describe_difference(expected, got)
    return check


@pytest.fixture
def sample_picture():
    """An odd-sized, asymmetric picture with a palette of all 64 levels."""
    picture = rk.Picture(13, 7, pattern(13 * 7, 5, 256), pattern(768, 1, 64))
    return picture

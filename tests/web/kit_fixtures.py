"""The native side of the browser tests: where the built page and the native
programs are, runs of a native program on files in a fresh folder, and the
fixture files, made by the kit's own native tools where the kit writes the
format and here where it only reads it (PCX)."""

import io
import os
import struct
import subprocess
import tempfile
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
PAGE_DIR = Path(os.environ.get("RASTERKIT_PAGE_DIR", SOURCE_DIR / "build-wasm" / "page")).resolve()
NATIVE_DIR = Path(os.environ.get("RASTERKIT_NATIVE_DIR", SOURCE_DIR / "build")).resolve()

NATIVE_PROGRAMS = {
    "tiltbig": "tools/tilt/tiltbig",
    "tiltsmall": "tools/tilt/tiltsmall",
    "greyout": "tools/greyout/greyout",
    "celconv": "tools/convert/celconv",
    "make_example_tile": "examples/make_example_tile",
    "rasterdemo": "examples/rasterdemo",
    "rasterview": "tools/view/rasterview",
}


def native(program):
    path = NATIVE_DIR / NATIVE_PROGRAMS[program]
    if not path.exists():
        pytest.fail(f"native {program} not built at {path}")
    return str(path)


def page_or_skip():
    """The built page; without it the tests skip, unless the run requires
    them (RASTERKIT_REQUIRE_PAGE=1, as CI does)."""
    if (PAGE_DIR / "rasterkit.mjs").exists():
        return PAGE_DIR
    why = f"no page at {PAGE_DIR}: build it with cmake --preset wasm && cmake --build --preset wasm"
    if os.environ.get("RASTERKIT_REQUIRE_PAGE") == "1":
        pytest.fail(why)
    pytest.skip(why)


def folder_files(root):
    out = {}
    for p in sorted(Path(root).rglob("*")):
        if p.is_file():
            out[p.relative_to(root).as_posix()] = p.read_bytes()
    return out


def run_native(program, args, files, env=None):
    """Runs a native program as rasterkit.mjs runs it: in a folder holding
    `files` and nothing else. Returns status, stdout, stderr and the files."""
    with tempfile.TemporaryDirectory(prefix="rasterkit-native-") as d:
        for name, data in files.items():
            (Path(d) / name).parent.mkdir(parents=True, exist_ok=True)
            (Path(d) / name).write_bytes(data)
        run_env = {k: v for k, v in os.environ.items() if not k.startswith("PCEMU_")}
        run_env.update(env or {})
        p = subprocess.run([native(program), *args], cwd=d, capture_output=True, env=run_env,
                           timeout=60)
        return {"status": p.returncode, "stdout": p.stdout, "stderr": p.stderr,
                "files": folder_files(d)}


def run_length(line):
    """A PCX line's bytes, run-length encoded."""
    out = bytearray()
    x = 0
    while x < len(line):
        run = 1
        while x + run < len(line) and run < 63 and line[x + run] == line[x]:
            run += 1
        if run > 1 or line[x] >= 0xC0:
            out += bytes([0xC0 | run, line[x]])
        else:
            out.append(line[x])
        x += run
    return out


def pcx_header(width, height, bits, planes, line_bytes, palette16=b""):
    header = bytearray(128)
    header[0:4] = bytes([0x0A, 5, 1, bits])
    struct.pack_into("<HHHHHH", header, 4, 0, 0, width - 1, height - 1, 72, 72)
    header[16:16 + len(palette16)] = palette16
    header[65] = planes
    struct.pack_into("<HH", header, 66, line_bytes, 1)
    return bytes(header)


def pcx_bytes(pixels, palette8, marker=True, width=320, height=200):
    """A PCX picture of 8 bits in one plane, run-length encoded."""
    line_bytes = width + width % 2
    body = bytearray()
    for y in range(height):
        body += run_length(bytes(pixels[y * width:(y + 1) * width]) + bytes(line_bytes - width))
    return (pcx_header(width, height, 8, 1, line_bytes) + bytes(body) +
            (b"\x0c" if marker else b"") + bytes(palette8))


def pcx16_bytes(pixels, palette16, width, height):
    """A 16-colour PCX picture: 1 bit in each of 4 planes, the colours in the
    header."""
    line_bytes = (width + 15) // 16 * 2
    body = bytearray()
    for y in range(height):
        line = bytearray()
        for plane in range(4):
            bits = bytearray(line_bytes)
            for x in range(width):
                if pixels[y * width + x] >> plane & 1:
                    bits[x // 8] |= 0x80 >> (x % 8)
            line += bits
        body += run_length(line)
    return pcx_header(width, height, 1, 4, line_bytes, bytes(palette16)) + bytes(body)


def cel_bytes(width, height, palette8, pixels):
    """A CEL picture: the header, the palette in 6-bit levels, the pixels."""
    header = bytearray(32)
    struct.pack_into("<HHHHHBBI", header, 0, 0x9119, width, height, 0, 0, 8, 0, width * height)
    return bytes(header) + bytes(v >> 2 for v in palette8) + bytes(pixels[:width * height])


def make_fixtures():
    """name -> bytes: the kit's file kinds, good and broken."""
    out = {}
    with tempfile.TemporaryDirectory(prefix="rasterkit-fixtures-") as d:
        d = Path(d)
        subprocess.run([native("make_example_tile"), str(d / "tile.cel"), "128"], check=True)
        subprocess.run([native("make_example_tile"), str(d / "small.cel"), "32"], check=True)
        out["tile.cel"] = (d / "tile.cel").read_bytes()
        out["small.cel"] = (d / "small.cel").read_bytes()
        celconv = native("celconv")
        subprocess.run([celconv, "cel-to-png", str(d / "tile.cel"), str(d / "tile.png")],
                       check=True)
        out["tile.png"] = (d / "tile.png").read_bytes()
        (d / "set").mkdir()
        (d / "set" / "000.cel").write_bytes(out["small.cel"])
        (d / "set" / "001.cel").write_bytes(out["tile.cel"])
        subprocess.run([celconv, "dir-to-rsd", str(d / "set"), str(d / "sprites.rsd")],
                       check=True)
        out["sprites.rsd"] = (d / "sprites.rsd").read_bytes()
    out["default.pal"] = (SOURCE_DIR / "tests" / "data" / "vga-mode13h-default.pal").read_bytes()
    pixels = bytes((x // 20 + (y // 25) * 16 + (x * y) % 7) & 0xFF
                   for y in range(200) for x in range(320))
    palette8 = bytes((k * m) & 0xFF for k in range(256) for m in (1, 3, 7))
    out["picture.pcx"] = pcx_bytes(pixels, palette8)
    # An RGB picture of few colours, which the converter gives a palette of its own.
    from PIL import Image  # python3-pil
    img = Image.new("RGB", (40, 30))
    img.putdata([((x * 60) % 256, (y * 40) % 256, 128) for y in range(30) for x in range(40)])
    with tempfile.TemporaryDirectory() as d:
        img.save(Path(d) / "rgb.png")
        out["rgb.png"] = (Path(d) / "rgb.png").read_bytes()
    # Every other kind the viewer shows, each of a size or depth that a
    # reader of the kit's own layouts alone would refuse.
    out["full.cel"] = cel_bytes(320, 200, palette8, pixels)
    out["small.pcx"] = pcx_bytes(pixels[:150 * 200], palette8, width=200, height=150)
    palette16 = bytes((k * 17 + m * 50) & 0xFF for k in range(16) for m in range(3))
    out["sixteen.pcx"] = pcx16_bytes([(x // 7 + y // 5) % 16 for y in range(90) for x in range(123)],
                                     palette16, 123, 90)
    big = Image.new("P", (300, 180))
    big.putpalette(list(palette8))
    big.putdata([(x + 3 * y) % 256 for y in range(180) for x in range(300)])
    for name, form in (("big.png", "PNG"), ("picture.gif", "GIF"), ("picture.bmp", "BMP")):
        buf = io.BytesIO()
        big.save(buf, format=form)
        out[name] = buf.getvalue()
    colours = [((k * 5) % 256, (k * 11) % 256, 255 - k) for k in range(256)]
    out["colours.gpl"] = ("GIMP Palette\nName: test\n#\n" + "".join(
        f"{r:3} {g:3} {b:3}\tentry {k}\n" for k, (r, g, b) in enumerate(colours))).encode()
    out["colours-jasc.pal"] = ("JASC-PAL\r\n0100\r\n256\r\n" + "".join(
        f"{r} {g} {b}\r\n" for r, g, b in reversed(colours))).encode()
    out["broken.cel"] = out["tile.cel"][:500]
    out["noise.bin"] = bytes(range(7, 250, 3))
    out["empty.bin"] = b""
    return out

"""Calls the type stubs must accept (they run) and must refuse (they fail at
run time), checked by mypy --strict: each refused line carries an ignore of
the error mypy should give, and --strict reports an ignore that is not
needed, so a stub that lets a failing call through fails the check too.
Never run, only type-checked."""
from pathlib import Path

import numpy as np

import rasterkit as rk


def accepted() -> None:
    fb = rk.FrameBuffer()
    rk.fbox(0, 0, 10, 10, 4, fb)
    fb.fbox(0, 0, 10, 10, 4)
    rk.dot(1, 1, 2, np.zeros((200, 320), np.uint8))
    rk.dot(1, 1, 2, bytearray(64000))
    pal = rk.Palette([(1, 2, 3)] * 256)
    pal[0] = (63, 0, 0)
    pal = rk.Palette(bytes(768))
    picture = rk.Picture(4, 4, bytes(16), pal)
    picture.palette = pal
    cel: bytes = rk.write_cel(picture)
    rk.write_cel(picture, Path("x.cel"))
    png: bytes = rk.write_picture(picture, format="gif")
    shown: rk.Picture = rk.read_cel(cel)
    out: bytes = rk.cel_to_png(cel)
    maybe: rk.Output = rk.cel_to_png(cel)
    written: None = rk.cel_to_png(Path("a.cel"), "a.png", nearest=True)
    rk.info(cel, max_pixels=100)
    rk.pal_set([(1, 2, 3)] * 256)
    rk.write_pal(bytes(768))
    picture = rk.Picture(2, 2, palette=[0] * 768)
    rk.pal_convert(in_=b"x", out=None, form="gpl")
    source: rk.Source = png
    rk.read(source)
    grey: rk.Picture = rk.greyout(shown)
    rk.greyout("a.cel")
    sprites = rk.read_rsd(Path("a.rsd"))
    rk.write_rsd([sprites[0], sprites[0]])
    rk.save_RSD(sprites, 1, "b.rsd")
    rk.far_heap.set_limit(1000)
    used: int = rk.far_heap.bytes_in_use()
    rk.rgb(1, 63, 0, 0)
    got: rk.Palette = rk.pal_get()
    print(out, maybe, written, grey, used, got)


def refused() -> None:
    fb = rk.FrameBuffer()
    picture = rk.Picture(4, 4)
    rk.fbox(0, 0, 10, 10, 4, "screen")  # type: ignore[arg-type]
    rk.fbox(0, 0, 10, 10, 4.5, fb)  # type: ignore[arg-type]
    rk.write_cel(None)  # type: ignore[call-overload]
    rk.read_cel(picture)  # type: ignore[arg-type]
    rk.cel_to_png(None)  # type: ignore[call-overload]
    rk.cel_to_png(picture)  # type: ignore[call-overload]
    rk.write_picture(picture, b"x.png")  # type: ignore[call-overload]
    rk.remap(picture, None)  # type: ignore[arg-type]
    rk.far_heap()  # type: ignore[operator]
    rk.tiltbig(None)  # type: ignore[call-overload]
    rk.Palette(None)  # type: ignore[call-overload]
    rk.load_RSD([None, None], "x.rsd")  # type: ignore[list-item]
    text: str = rk.write_cel(picture)  # type: ignore[assignment]
    data: bytes = rk.cel_to_png(b"x", "x.png")  # type: ignore[assignment]
    print(text, data)

"""The buffer protocol: numpy views the module's objects without a copy, in
the shapes the library's data have, and views keep what they view alive."""
import gc

import numpy as np
import pytest

import rasterkit as rk


def test_frame_buffer_is_a_200_by_320_view():
    fb = rk.FrameBuffer()
    view = np.asarray(fb)
    assert view.shape == (200, 320) and view.dtype == np.uint8
    view[199, 319] = 42
    assert rk.point(319, 199, fb) == 42
    rk.dot(3, 2, 9, fb)
    assert view[2, 3] == 9
    assert np.shares_memory(view, np.asarray(fb))


def test_screen_view_is_display_memory():
    rk.reset_machine()
    rk.on()
    view = np.asarray(rk.screen())
    view[10, 20] = 77
    assert rk.point(20, 10, rk.screen()) == 77
    assert rk.screenshot().tobytes()[10 * 320 + 20] == 77
    rk.off()


def test_picture_and_palette_views(sample_picture):
    pixels = np.asarray(sample_picture)
    assert pixels.shape == (7, 13)
    assert pixels.tobytes() == sample_picture.tobytes()
    pixels[6, 12] = 200
    assert sample_picture.pixels[6, 12] == 200

    levels = np.asarray(sample_picture.palette)
    assert levels.shape == (256, 3)
    levels[255] = (1, 2, 3)
    assert sample_picture.palette[255] == (1, 2, 3)
    assert sample_picture.palette[-1] == (1, 2, 3)


def test_views_outlive_their_names():
    view = np.asarray(rk.Picture(4, 3, bytes(range(12))))
    palette = np.asarray(rk.Picture(1, 1).palette)
    gc.collect()
    assert view[2, 3] == 11 and palette.shape == (256, 3)


def test_sprite_block_view_and_its_guard():
    sprite = rk.SPRITE(5, 3, bytes(range(15)))
    view = np.asarray(sprite.pixels)
    assert view.shape == (3, 5) and view[2, 4] == 14
    view[0, 0] = 99
    assert sprite.tobytes()[0] == 99
    for refused in (sprite.free, lambda: sprite.allocate(2, 2)):
        with pytest.raises(BufferError, match="while its pixels are viewed"):
            refused()
    del view
    gc.collect()
    sprite.free()
    assert sprite.pixels is None and repr(sprite) == "<rasterkit.SPRITE 0 x 0, no block>"


def test_numpy_arrays_are_accepted_where_bytes_are():
    block = np.arange(12, dtype=np.uint8).reshape(3, 4)
    fb = np.zeros((200, 320), dtype=np.uint8)
    rk.put1(1, 1, 0x0403, block, fb)
    assert fb[3, 4] == 11
    picture = rk.Picture(4, 3, block, np.zeros((256, 3), np.uint8))
    assert np.array_equal(np.asarray(picture), block)


def test_reprs_show_sizes_and_content(sample_picture):
    # The sizes as they always were, followed by what the pixels and levels hold.
    assert repr(sample_picture) == "<rasterkit.Picture 13 x 7, 91 colours used>"
    assert repr(rk.FrameBuffer()) == "<rasterkit.FrameBuffer 320 x 200, 1 colour used: 0>"
    assert repr(rk.screen()).startswith("<rasterkit.FrameBuffer 320 x 200, the screen, ")
    assert repr(rk.SPRITE(3, 2)) == "<rasterkit.SPRITE 3 x 2>"
    assert repr(rk.Palette()) == "<rasterkit.Palette: every entry (0, 0, 0)>"
    assert repr(rk.Palette.standard()) == "<rasterkit.Palette: the standard palette>"
    few = rk.Picture(4, 1, bytes([9, 0, 9, 200]))
    assert repr(few) == "<rasterkit.Picture 4 x 1, 3 colours used: 0, 9, 200>"
    grey = rk.Palette([(k // 4, k // 4, k // 4) for k in range(256)])
    assert repr(grey) == ("<rasterkit.Palette (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), ...: "
                          "64 colours in 256 entries>")

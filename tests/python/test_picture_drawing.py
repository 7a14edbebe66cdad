"""Drawing on pictures of any size: each routine on a picture smaller than
the frame gives the frame buffer's pixels cropped to it; rows count as whole
values, so a picture clips its top edge as its left one; the game layer's
puts and blits on pictures and frame buffers alike."""
import pytest

import rasterkit as rk

SIZES = [(1, 1), (37, 23), (17, 150), (320, 200)]


def sprite(width, height):
    # Zeros on a diagonal, so that transparency shows.
    return rk.SPRITE(width, height, bytes(0 if (i + i // width) % 3 == 0 else 1 + (i * 7) % 250
                                          for i in range(width * height)))


SPRITE = sprite(9, 7)

# (what a frame buffer is given, what a picture is given): the library's
# routine on the frame, the picture's method of the same name. Rows stay in
# 0-199, where the frame's 8-bit rows and the picture's whole ones agree.
SAME_ON_BOTH = [
    ("dot", (3, 4, 9)),
    ("dot", (36, 22, 9)),
    ("hline", (-5, 400, 10, 11)),
    ("hline", (30, 2, 22, 11)),
    ("vline", (20, 0, 199, 12)),
    ("vline", (0, 150, 3, 12)),
    ("fbox", (-3, 5, 30, 40, 13)),
    ("fbox", (30, 5, 3, 40, 13)),  # corners reversed: nothing, on both
    ("filled_box", (45, 33, 30, 15, 13)),
    ("box", (50, 40, -3, 2, 14)),
    ("line", (-40, 150, 400, 3, 15)),
    ("line", (2, 30, 40, 0, 16)),
    ("line", (36, 22, 36, 22, 16)),
    ("circle", (30, 12, 25, 17)),
    ("circle", (4, 4, 6, 18)),
    ("ellipse", (20, 20, 30, 9, 19)),
    ("ellipse", (0, 100, 3, 40, 19)),
    ("text", (-3, 18, 7, "Hi!")),
    ("text", (30, 0, 7, b"\x01\xdb")),
]


def cropped(fb, width, height):
    rows = fb.tobytes()
    return b"".join(rows[y * rk.WIDTH:y * rk.WIDTH + width] for y in range(height))


def filled(width, height, background=0x5A):
    return rk.Picture(width, height, bytes([background]) * (width * height))


@pytest.mark.parametrize("name, args", SAME_ON_BOTH)
def test_a_picture_holds_the_frame_buffers_pixels_cropped(name, args):
    fb = rk.FrameBuffer(bytes([0x5A]) * rk.FRAME_BYTES)
    getattr(rk, name)(*args, fb)
    drew = fb != rk.FrameBuffer(bytes([0x5A]) * rk.FRAME_BYTES)
    assert drew != (args == (30, 5, 3, 40, 13))
    for width, height in SIZES:
        picture = filled(width, height)
        getattr(picture, name)(*args)
        assert picture.tobytes() == cropped(fb, width, height), (width, height)


@pytest.mark.parametrize("put, transparent", [("block_put_sprite", False),
                                              ("cel_put_sprite", True)])
@pytest.mark.parametrize("x, y", [(-4, 0), (30, 18), (315, 195), (0, 150)])
def test_puts_are_the_sprites_puts_cropped(put, transparent, x, y):
    fb = rk.FrameBuffer(bytes([0x5A]) * rk.FRAME_BYTES)
    getattr(SPRITE, put)(x, y, fb)
    for width, height in SIZES:
        picture = filled(width, height)
        picture.put(x, y, SPRITE, transparent=transparent)
        assert picture.tobytes() == cropped(fb, width, height), (width, height)


# Calls with rows above the top as well: a picture inside a larger one,
# moved by (20, 20), must come out the same as the larger one's middle.
WHOLE_VALUES = SAME_ON_BOTH + [
    ("vline", (5, -30, 10, 12)),
    ("fbox", (-3, -5, 10, 4, 13)),
    ("box", (-10, -10, 5, 5, 14)),
    ("line", (-20, -30, 30, 20, 15)),
    ("circle", (10, -5, 12, 17)),
    ("text", (2, -3, 7, "Ok")),
    ("put", (-3, -4, SPRITE)),
    ("put", (-3, -4, SPRITE, True, "both")),
    ("put", (30, -8, SPRITE, False, None, 3)),
    ("write_text", (-5, -2, 7, "ab", 1)),
]


def shifted(name, args, by):
    """The call's coordinates moved by (by, by)."""
    a = list(args)
    if name in ("hline", "vline"):
        for i in range(3):
            a[i] += by
    elif name in ("fbox", "filled_box", "box", "line"):
        for i in range(4):
            a[i] += by
    else:
        a[0] += by
        a[1] += by
    return tuple(a)


@pytest.mark.parametrize("name, args", WHOLE_VALUES)
def test_every_edge_clips_as_whole_values(name, args):
    width, height = 37, 23
    small = filled(width, height)
    getattr(small, name)(*args)
    large = filled(width + 40, height + 40)
    getattr(large, name)(*shifted(name, args, 20))
    assert large.cut(20, 20, width, height).tobytes() == small.tobytes()


@pytest.mark.parametrize("call", [
    lambda s: s.put(-3, -4, SPRITE, transparent=True, flip="horizontal"),
    lambda s: s.put(300, 190, SPRITE, scale=4),
    lambda s: s.write_text(-6, -3, 9, "Edge", paper=2),
    lambda s: s.blit(rk.Picture(50, 40, bytes(range(200)) * 10), -10, -10, (5, 5, 40, 30)),
])
def test_the_game_layer_draws_alike_on_pictures_and_frame_buffers(call):
    fb = rk.FrameBuffer(bytes([0x5A]) * rk.FRAME_BYTES)
    call(fb)
    assert fb != rk.FrameBuffer(bytes([0x5A]) * rk.FRAME_BYTES)
    for width, height in SIZES:
        picture = filled(width, height)
        call(picture)
        assert picture.tobytes() == cropped(fb, width, height), (width, height)


def test_a_wide_picture_takes_puts_and_blits_past_column_320():
    wide = rk.Picture(700, 30)
    strip = rk.Picture(250, 2, bytes(range(250)) * 2)
    wide.put(400, 3, strip, flip="horizontal")
    assert wide.tobytes()[3 * 700 + 400:3 * 700 + 650] == bytes(reversed(range(250)))
    wide.put(-10, 10, strip, scale=3)
    row = wide.tobytes()[12 * 700:13 * 700]
    assert row == bytes(strip.tobytes()[(x + 10) // 3] for x in range(700))
    copy = rk.Picture(700, 30)
    copy.blit(wide, 0, 0)
    assert copy == rk.Picture(700, 30, wide.tobytes())
    wide.blit(wide, 100, 0, (0, 0, 700, 30))  # overlapping within one picture
    assert wide.tobytes()[3 * 700 + 500:3 * 700 + 700] == bytes(reversed(range(250)))[:200]


@pytest.mark.parametrize("call, error, words", [
    (lambda p: p.dot(0, 0, 256), ValueError, "colour 256; colours are 0-255"),
    (lambda p: p.fbox(0, 0, 1, 1, -1), ValueError, "colour -1"),
    (lambda p: p.write_text(0, 0, 1, "a", paper=300), ValueError, "paper 300"),
    (lambda p: p.put(0, 0, SPRITE, flip="sideways"), ValueError, "flip is 'horizontal'"),
    (lambda p: p.put(0, 0, SPRITE, scale=0), ValueError, "scale 0"),
    (lambda p: p.put(0, 0, SPRITE, flip="both", scale=2), ValueError, "flipped or scaled"),
    (lambda p: p.put(0, 0, b"pixels"), TypeError, "a SPRITE or a Picture to put"),
    (lambda p: p.blit(b"x" * 64000), TypeError, "a Picture or a FrameBuffer"),
    (lambda p: p.blit(p, 0, 0, (1, 2, 3)), ValueError, "area is (x, y, width, height)"),
    (lambda p: p.text(0, 0, 1, "a\0b"), ValueError, "NUL"),
    (lambda p: p.text(0, 0, 1, "\u20ac"), ValueError, "holds .\u20ac., which the PC.s character set"),
    (lambda p: p.text(0, 0, 1, 5), TypeError, "str or bytes"),
])
def test_refused_drawing_says_why(call, error, words):
    picture = rk.Picture(8, 8)
    with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)")):
        call(picture)
    assert picture == rk.Picture(8, 8)


def test_a_picture_put_on_itself_is_put_as_it_was():
    picture = rk.Picture(6, 4, bytes(range(24)))
    before = picture.copy()
    picture.put(1, 1, picture)
    expected = before.copy()
    expected.put(1, 1, before)
    assert picture == expected


def test_a_sprite_without_pixels_and_an_empty_picture_draw_nothing():
    empty = rk.Picture(0, 0)
    empty.fbox(0, 0, 10, 10, 3)
    empty.put(0, 0, SPRITE)
    empty.clear(4)
    assert empty.tobytes() == b"" and empty.point(0, 0) == 0
    picture = rk.Picture(5, 5)
    picture.put(0, 0, rk.SPRITE())
    picture.blit(empty)
    assert picture == rk.Picture(5, 5)

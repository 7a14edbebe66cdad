"""Pictures, palettes and sprites in memory: Pillow images both ways, the
kit's one 6-bit to 8-bit conversion, remapping to a game's palette."""
import warnings

import numpy as np
import pytest
from PIL import Image

import rasterkit as rk
from conftest import pattern


def test_to_pillow_and_back_keeps_indices_and_palette(sample_picture):
    image = sample_picture.to_pil()
    assert (image.mode, image.size) == ("P", (13, 7))
    assert image.tobytes() == sample_picture.tobytes()
    assert bytes(image.getpalette()) == sample_picture.palette.to_8bit()
    assert rk.Picture.from_pil(image) == sample_picture


def test_pillow_images_of_other_modes_get_the_converters_palette():
    image = Image.new("RGB", (3, 2))
    image.putdata([(255, 0, 0), (0, 0, 0), (0, 0, 255), (255, 0, 0), (0, 0, 0), (0, 0, 0)])
    picture = rk.Picture.from_pil(image)
    # Colours in increasing red, green, blue order: black, blue, red.
    assert picture.tobytes() == bytes([2, 0, 1, 2, 0, 0])
    assert [picture.palette[k] for k in range(3)] == [(0, 0, 0), (0, 0, 63), (63, 0, 0)]


def test_six_bit_levels_survive_eight_bits():
    levels = rk.Palette(pattern(768, 0, 64))
    assert rk.Palette.from_8bit(levels.to_8bit()) == levels
    assert rk.Palette([(63, 32, 0)] * 256).to_8bit()[:3] == bytes([255, 130, 0])


def test_standard_palette_is_what_a_mode_set_loads():
    rk.reset_machine()
    rk.on()
    assert rk.pal_get() == rk.Palette.standard()
    rk.off()


def test_cut_copies_a_rectangle_with_the_palette(sample_picture):
    part = sample_picture.cut(2, 3, 4, 2)
    assert np.array_equal(np.asarray(part), np.asarray(sample_picture)[3:5, 2:6])
    assert part.palette == sample_picture.palette
    part.palette[0] = (9, 9, 9)
    assert sample_picture.palette[0] != (9, 9, 9)


def test_sprites_and_pictures_convert_both_ways(sample_picture):
    sprite = sample_picture.to_sprite()
    assert (sprite.width, sprite.height, sprite.WxH) == (13, 7, 13 << 8 | 7)
    back = rk.Picture.from_sprite(sprite, sample_picture.palette)
    assert back == sample_picture
    with pytest.raises(ValueError, match="at most 255 x 255"):
        rk.Picture(256, 1).to_sprite()


def test_remap_finds_each_colour_in_the_game_palette():
    own = rk.Palette([(0, 0, 0), (10, 20, 30), (63, 0, 0)] + [(0, 0, 0)] * 253)
    game = rk.Palette([(1, 1, 1)] * 5 + [(63, 0, 0), (10, 20, 30)] + [(0, 0, 0)] * 249)
    picture = rk.Picture(4, 1, bytes([0, 1, 2, 1]), own)
    remapped = rk.remap(picture, game)
    assert remapped.tobytes() == bytes([7, 6, 5, 6])
    assert remapped.palette == game
    with pytest.raises(ValueError,
                       match=r"the colour #285179 at \(1, 0\) is not in the palette"):
        rk.remap(picture, rk.Palette())
    assert rk.remap(picture, rk.Palette([(10, 20, 31)] * 256), nearest=True).tobytes() == bytes(4)


def test_remap_keeps_the_originals_indices_where_its_colours_are_unchanged():
    # The game shows one colour at entries 3 and 9; the editor's palette
    # holds it once, at 0.
    game = rk.Palette([(k % 64, k // 64, 5) for k in range(256)])
    game[9] = game[3]
    original = rk.Picture(4, 1, bytes([9, 3, 9, 1]), game)
    own = rk.Palette([game[3], game[1]] + [(0, 0, 0)] * 254)
    edited = rk.Picture(4, 1, bytes([0, 0, 1, 1]), own)  # the third pixel painted over
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert rk.remap(edited, game, original=original).tobytes() == bytes([9, 3, 1, 1])
        assert rk.remap(edited, game, original=rk.write_cel(original)).tobytes() == bytes(
            [9, 3, 1, 1])
    with pytest.warns(UserWarning) as chose:
        assert rk.remap(edited, game).tobytes() == bytes([3, 3, 1, 1])
    assert [str(w.message) for w in chose] == [
        "'<bytes>': warning: 2 pixels of the colour #0C0014 matched entries 3 and 9 and took 3; "
        "original= keeps the indices of the picture they came from"]

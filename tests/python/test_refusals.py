"""No silent wrong file and no argument taken for something else: every
refused call raises TypeError or ValueError in the kit's words (never
pybind11's), writes nothing and draws nothing; file-system failures are
OSErrors with errno and filename; greyout of a picture leaves the display
alone."""
import ast
import errno
import inspect
import sys
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import rasterkit as rk
from conftest import pattern, tool

FB = rk.FrameBuffer
PIC = rk.Picture(4, 4)
SPRITE = rk.SPRITE(2, 2)

# (call, exception, the message it must match)
REFUSED = [
    # colours, levels, registers and coordinates: range errors, not masked
    (lambda: rk.fbox(0, 0, 1, 1, 300, FB()), ValueError, "a colour is at most 255, not 300"),
    (lambda: rk.dot(0, 0, -1, FB()), ValueError, "a colour is at least 0, not -1"),
    (lambda: rk.fbox(0, 0, 1, 1, 70000, FB()), ValueError, "a colour is at most 255, not 70000"),
    (lambda: rk.dot(40000, 0, 1, FB()), ValueError, "a coordinate is at most 32767, not 40000"),
    (lambda: rk.dot(0, 0, 1.5, FB()), TypeError, "a colour is an int, not float"),
    (lambda: rk.dot(0, None, 1, FB()), TypeError, "a coordinate is an int, not NoneType"),
    (lambda: rk.dot(0, 0, True, FB()), TypeError, "a colour is an int, not bool"),
    (lambda: rk.put1(0, 0, 70000, None, FB()), ValueError, "WxH is at most 65535, not 70000"),
    (lambda: rk.rgb(300, 1, 2, 3), ValueError, "a DAC register is at most 255, not 300"),
    (lambda: rk.rgb(1, 99, 2, 3), ValueError, "a level is at most 63, not 99"),
    (lambda: rk.sum_to_grey(200, 100), ValueError, "first . count is at most 256, not 300"),
    (lambda: rk.sum_to_grey(0, 257), ValueError, "count is at most 256, not 257"),
    (lambda: rk.SPRITE(-1, 1), ValueError, "the width of a sprite is at least 0, not -1"),
    (lambda: rk.SPRITE().allocate(1, 256), ValueError, "the height of a sprite is at most 255"),
    (lambda: rk.RFP(65536, 0), ValueError, "a segment or offset is at most 65535"),
    # frame buffers: shaped as 200 rows of 320 bytes of uint8, or not at all
    (lambda: rk.dot(0, 0, 1, np.zeros((320, 200), np.uint8)), ValueError,
     r"a frame buffer is 200 rows of 320 bytes.*not shape \(320, 200\)"),
    (lambda: rk.dot(0, 0, 1, rk.Picture(64000, 1)), ValueError, r"not shape \(1, 64000\)"),
    (lambda: rk.dot(0, 0, 1, np.zeros((200, 320, 1), np.uint8)), ValueError,
     r"not shape \(200, 320, 1\)"),
    (lambda: rk.dot(0, 0, 1, np.zeros((200, 320), np.int8)), TypeError,
     "fb must hold unsigned bytes .uint8., not items of format 'b'"),
    (lambda: SPRITE.cel_put_sprite(0, 0, np.zeros((320, 200), np.uint8)), ValueError,
     r"not shape \(320, 200\)"),
    (lambda: rk.FrameBuffer(np.zeros((320, 200), np.uint8)), ValueError,
     r"not shape \(320, 200\)"),
    # pixels: a transposed array would be taken sheared
    (lambda: rk.Picture(3, 2, np.zeros((3, 2), np.uint8)), ValueError,
     r"a pixel array of this picture is 2 rows of 3 bytes.*not shape \(3, 2\)"),
    (lambda: rk.SPRITE(3, 2, np.zeros((3, 2), np.uint8)), ValueError,
     r"a pixel array of this sprite is 2 rows of 3 bytes"),
    (lambda: rk.Picture(-1, 2), ValueError, "a picture's width or height is at least 0, not -1"),
    (lambda: rk.Picture(2, 2).cut(-1, 0, 1, 1), ValueError, "a place in a picture is at least 0"),
    # palettes: levels above 63 wherever one is made or changed
    (lambda: rk.Palette(b"\x40" * 768), ValueError,
     "palette entry 0 has a level of 64; palette levels are 6-bit, 0-63"),
    (lambda: rk.Palette([(0, 0, 0)] * 255 + [(1, 2, 64)]), ValueError,
     "palette entry 255 has a level of 64"),
    (lambda: rk.Palette([0] * 767 + [-1]), ValueError, "palette entry 255 has a level of -1"),
    (lambda: rk.Palette().__setitem__(7, (64, 0, 0)), ValueError,
     "palette entry 7 has a level of 64"),
    (lambda: rk.Palette().__setitem__(7, "abc"), TypeError, "a palette entry must be"),
    (lambda: rk.Palette()["7"], TypeError, "a palette entry's number is an int, not str"),
    (lambda: rk.Palette().__setitem__(1.0, (1, 2, 3)), TypeError, "number is an int, not float"),
    (lambda: rk.Palette()[256], IndexError, "numbered 0-255"),
    (lambda: rk.Palette()[-257], IndexError, "numbered 0-255"),
    (lambda: rk.Palette([("a", 1, 2)] * 256), TypeError, "palette entry 0: a level is an int, not str"),
    (lambda: rk.Picture(1, 1, b"\0", b"\0" * 767 + b"\x41"), ValueError,
     "palette entry 255 has a level of 65"),
    (lambda: setattr(rk.Picture(1, 1), "palette", bytes(3) + b"\x50" + bytes(764)), ValueError,
     "palette entry 1 has a level of 80"),
    (lambda: rk.pal_set(b"\xff" * 768), ValueError, "palette entry 0 has a level of 255"),
    (lambda: rk.Palette(None), TypeError, "source must be a Palette, 768 bytes"),
    # sources: a path or a file's bytes, never a Picture, a Palette or None
    (lambda: rk.read_cel(None), TypeError,
     "source must be a path .str or os.PathLike. or the file's bytes, not NoneType"),
    (lambda: rk.read_cel(PIC), TypeError, "the file's bytes, not Picture; write_cel"),
    (lambda: rk.read(rk.Palette()), TypeError, "the file's bytes, not Palette"),
    (lambda: rk.read_picture(FB()), TypeError, "the file's bytes, not FrameBuffer"),
    (lambda: rk.cel_to_png(None), TypeError, "the file's bytes, not NoneType"),
    (lambda: rk.cel_to_png(PIC), TypeError, "the file's bytes, not Picture"),
    (lambda: rk.rsd_to_sheet(PIC), TypeError, "the file's bytes, not Picture"),
    (lambda: rk.dir_to_rsd(None), TypeError, "DIR must be a path, not NoneType"),
    (lambda: rk.rsd_to_cels(None, "folder"), TypeError, "the file's bytes, not NoneType"),
    (lambda: rk.rsd_to_cels(PIC, "folder"), TypeError, "the file's bytes, not Picture"),
    (lambda: rk.remap(PIC, None), TypeError,
     "palette must be a Palette, a palette file's bytes or its path, not NoneType"),
    (lambda: rk.remap(PIC, PIC), TypeError, r"a picture's is picture.palette.*not Picture"),
    (lambda: rk.png_to_cel(rk.write_picture(PIC), palette=PIC), TypeError, "not Picture"),
    # other kinds of argument: what is wanted, not pybind11's signatures
    (lambda: rk.load_CEL(None, "x.cel"), TypeError, "sprite must be a SPRITE, not NoneType"),
    (lambda: rk.save_CEL(SPRITE, None), TypeError, "path must be a str or os.PathLike, not NoneType$"),
    (lambda: rk.save_RSD((SPRITE,), "x.rsd"), TypeError, "sprites must be a list of SPRITE, not tuple"),
    (lambda: rk.write_rsd((SPRITE,)), TypeError, "sprites must be a list of SPRITE, not tuple"),
    (lambda: rk.save_PAL(rk.Palette(), b"x.pal"), TypeError, "not bytes .bytes are a file's contents"),
    (lambda: rk.write_cel(None), TypeError, "picture must be a Picture, not NoneType"),
    (lambda: rk.write_pcx(b"x"), TypeError, "picture must be a Picture, not bytes"),
    (lambda: rk.tilt(3), TypeError, "tile must be a Picture, not int"),
    (lambda: rk.tiltbig(None), TypeError, "target must be a path or a Picture, not NoneType"),
    (lambda: rk.greyout(b"x"), TypeError, "target must be a path or a Picture, not bytes"),
    (lambda: rk.load_RSD([None, None], "x.rsd"), TypeError,
     r"sprites\[0\] must be a SPRITE, not NoneType"),
    (lambda: rk.write_rsd([SPRITE, 3]), TypeError, r"sprites\[1\] must be a SPRITE, not int"),
    (lambda: rk.load_RSD([SPRITE, SPRITE], "x.rsd"), ValueError,
     r"sprites\[1\] is a sprite already in the list"),
    (lambda: rk.Picture.from_pil(None), TypeError, "image must be a Pillow image, not NoneType"),
    # writers' ranges: what the file cannot store is refused
    (lambda: rk.save_RSD([SPRITE], -3, "x.rsd"), ValueError, "count is at least 0, not -3"),
    (lambda: rk.save_RSD([SPRITE], 40000, "x.rsd"), ValueError, "count is at most 32767"),
    (lambda: rk.load_RSD([rk.SPRITE()], -1, "x.rsd"), ValueError, "capacity is at least 0"),
    # formats: the one asked for, or the one the ending names
    (lambda: rk.write_picture(PIC, format="jpeg"), ValueError,
     "format is 'png', 'gif' or 'bmp', not"),
    (lambda: rk.write_picture(PIC, format=3), TypeError, "format must be a str, not int"),
    (lambda: rk.write_picture(PIC, "x.jpg"), ValueError,
     "x.jpg: write_picture writes PNG, GIF and BMP, told by the ending .png, .gif or .bmp"),
    (lambda: rk.write_picture(PIC, "x"), ValueError, "told by the ending"),
    (lambda: rk.write_picture(PIC, "x.png", format="gif"), ValueError,
     "format gif is not what the ending .png says"),
    (lambda: rk.write_palette(rk.Palette(), "x.txt"), ValueError,
     "x.txt: write_palette tells the form by the ending .pal .the kit's., .gpl .GIMP. or .png"),
    # bytes are a file's contents, never a name
    (lambda: rk.write_cel(PIC, b"x.cel"), TypeError,
     r"path must be a str or os.PathLike, not bytes \(bytes are a file's contents"),
    (lambda: rk.write_pal(rk.Palette(), b"x.pal"), TypeError, "path must be a str"),
    (lambda: rk.screenshot(b"x.png"), TypeError, "path must be a str"),
    (lambda: rk.cel_to_png(rk.write_cel(PIC), b"x.png"), TypeError, "path must be a str"),
]


@pytest.mark.parametrize("call, error, message", REFUSED,
                         ids=[f"{i}-{e.__name__}" for i, (_, e, _) in enumerate(REFUSED)])
def test_refused_in_the_kits_words(call, error, message, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error, match=message) as refused:
        call()
    assert type(refused.value) is error
    for leak in ("incompatible function arguments", "pybind11", "Unable to cast", "C++"):
        assert leak not in str(refused.value)
    assert list(tmp_path.iterdir()) == [], "a refused call left a file"


def test_refused_calls_draw_nothing():
    fb = rk.FrameBuffer()
    array = np.zeros((320, 200), np.uint8)
    for call in (lambda: rk.fbox(0, 0, 5, 5, 300, fb), lambda: rk.dot(1, 1, 9, array),
                 lambda: rk.line(0, 0, 40000, 5, 3, fb)):
        with pytest.raises((TypeError, ValueError)):
            call()
    assert not np.asarray(fb).any() and not array.any()


def test_writers_tell_the_format_by_the_ending_or_the_form(tmp_path):
    picture = rk.Picture(2, 1, b"\1\2", rk.Palette.standard())
    for ending in ("png", "GIF", "bmp"):
        rk.write_picture(picture, tmp_path / f"a.{ending}")
        assert rk.read_picture(tmp_path / f"a.{ending}").tobytes() == b"\1\2"
        assert (tmp_path / f"a.{ending}").read_bytes() == \
            rk.write_picture(picture, format=ending.lower())
    rk.write_palette(picture.palette, tmp_path / "a.txt", form="jasc")
    assert (tmp_path / "a.txt").read_bytes() == rk.write_palette(picture.palette, form="jasc")
    rk.write_palette(picture.palette, tmp_path / "b.gpl")
    assert (tmp_path / "b.gpl").read_bytes().startswith(b"GIMP Palette")


def test_pixels_in_rows_or_in_one_row_are_taken():
    rows = np.arange(6, dtype=np.uint8).reshape(2, 3)
    for pixels in (rows, rows.tobytes(), rows.ravel()):
        assert rk.Picture(3, 2, pixels).tobytes() == bytes(range(6))
        assert rk.SPRITE(3, 2, pixels).tobytes() == bytes(range(6))


def test_frame_buffers_of_the_right_shape_are_taken():
    for fb in (bytearray(64000), np.zeros((200, 320), np.uint8), rk.Picture(320, 200),
               np.zeros(64000, np.uint8), memoryview(bytearray(64000))):
        rk.dot(319, 199, 255, fb)
        rk.dot(1, 0, 0x2C, fb)
        assert rk.point(319, 199, fb) == 255 and bytes(memoryview(fb).cast("B"))[1] == 0x2C


def test_the_largest_and_smallest_values_are_taken():
    fb = rk.FrameBuffer()
    rk.dot(-32768, 32767, 255, fb)
    rk.line(-32768, 0, 32767, 0, 7, fb)
    rk.fbox(0, 0, 319, 199, 255, fb)
    assert np.asarray(fb).min() == 255
    rk.dot(0, 0, 0, fb)
    assert rk.point(0, 0, fb) == 0
    rk.reset_machine()
    rk.on()
    rk.rgb(255, 63, 0, 63)
    rk.sum_to_grey(255, 1)
    rk.sum_to_grey(0, 0)
    assert rk.pal_get()[255] == (26, 26, 26)  # (77 * 63 + 28 * 63 + 128) >> 8
    rk.off()


def test_no_writer_makes_a_file_its_reader_refuses(tmp_path):
    # A palette poked to 64 through its buffer, which is writable, is
    # caught where the file would be made.
    picture = rk.Picture(2, 2, bytes(4), pattern(768, 1, 64))
    np.asarray(picture.palette)[3, 1] = 64
    writers = [lambda: rk.write_cel(picture, tmp_path / "a.cel"),
               lambda: rk.write_picture(picture, tmp_path / "a.png"),
               lambda: rk.write_pcx(picture, tmp_path / "a.pcx"),
               lambda: rk.write_pal(picture.palette, tmp_path / "a.pal"),
               lambda: rk.write_palette(picture.palette, tmp_path / "a.gpl"),
               lambda: rk.save_PAL(picture.palette, str(tmp_path / "b.pal")),
               lambda: rk.swatch(picture.palette)]
    for write in writers:
        with pytest.raises(ValueError, match="palette entry 3 has a level of 64"):
            write()
    assert list(tmp_path.iterdir()) == []


def test_save_rsd_refuses_a_list_its_count_cannot_hold(tmp_path):
    path = tmp_path / "set.rsd"
    path.write_bytes(b"kept")
    tile = rk.SPRITE(1, 1)
    many = [tile.copy() for _ in range(32768)]
    with pytest.raises(ValueError, match="a list of 32768 sprites; an RSD set holds at most 32767"):
        rk.save_RSD(many, str(path))
    with pytest.raises(ValueError, match="at most 32767"):
        rk.write_rsd(many, path)
    assert path.read_bytes() == b"kept"
    assert rk.save_RSD(many[:32767], str(path)) == 1
    assert path.read_bytes()[12:14] == (32767).to_bytes(2, "little")


def test_a_set_may_repeat_a_tile():
    grass, wall = rk.SPRITE(2, 1, b"\1\2"), rk.SPRITE(1, 1, b"\3")
    back = rk.read_rsd(rk.write_rsd([grass, wall, grass]))
    assert [s.tobytes() for s in back] == [b"\1\2", b"\3", b"\1\2"]
    assert grass.tobytes() == b"\1\2" and grass.has_block


def test_tool_failures_are_os_errors_with_errno_filename_and_reason(tmp_path):
    missing = tmp_path / "missing.cel"
    cases = [("tiltbig", missing, FileNotFoundError, errno.ENOENT, "No such file or directory"),
             ("greyout", missing, FileNotFoundError, errno.ENOENT, "No such file or directory"),
             ("tiltsmall", tmp_path, IsADirectoryError, errno.EISDIR, "is a folder, not a file")]
    for program, target, error, number, reason in cases:
        with pytest.raises(error) as failed:
            getattr(rk, program)(target)
        e = failed.value
        assert (str(e), e.errno, e.filename, e.strerror) == \
            ("Could not open file", number, target, reason), program
        if sys.version_info >= (3, 11):
            assert e.__notes__ == [reason]
        assert isinstance(e, OSError)


def test_os_errors_pickle_as_the_errnos_class(tmp_path):
    # As a pool's worker hands its failure back to the parent.
    import pickle
    with pytest.raises(FileNotFoundError) as failed:
        rk.tiltbig(str(tmp_path / "missing.cel"))
    back = pickle.loads(pickle.dumps(failed.value))
    assert type(back) is FileNotFoundError
    assert (back.errno, back.strerror, back.filename) == \
        (errno.ENOENT, "No such file or directory", str(tmp_path / "missing.cel"))


def test_a_tools_refusal_of_a_file_keeps_its_reason(tmp_path):
    path = tmp_path / "short.cel"
    path.write_bytes(bytes(10))
    with pytest.raises(ValueError) as failed:
        rk.greyout(path)
    assert str(failed.value) == "Not a CEL file"
    if sys.version_info >= (3, 11):
        assert failed.value.__notes__ == [
            "the file is 10 bytes long, too short for a CEL header and palette (800)"]


def test_converter_failures_name_the_file(tmp_path):
    missing = tmp_path / "missing.cel"
    # In process, and through the command line (the folder commands).
    for call in (lambda: rk.read_cel(missing), lambda: rk.cel_to_png(missing),
                 lambda: rk.read(str(missing)), lambda: rk.rsd_to_cels(missing, tmp_path / "o")):
        with pytest.raises(FileNotFoundError) as failed:
            call()
        assert (failed.value.errno, failed.value.filename) == (errno.ENOENT, str(missing))
        assert str(failed.value) == f"[Errno 2] {failed.value.strerror}"
        assert failed.value.strerror.startswith(f"{missing}: cannot be opened")
    # Bytes given pass through a temporary, whose name is not the caller's.
    with pytest.raises(ValueError, match="^'<bytes>': RSD file cut off before its count$"):
        rk.rsd_to_cels(b"SAVEtheB52s\0", tmp_path / "o")


def test_greyout_of_a_picture_leaves_the_screen_the_dac_and_the_mode(tmp_path):
    rk.reset_machine()
    rk.on()
    screen = np.asarray(rk.screen())
    screen[:] = np.arange(64000, dtype=np.uint32).reshape(200, 320) % 251
    rk.pal_set(pattern(768, 7, 64))
    before = (screen.copy(), rk.pal_get(), rk.mode())
    pictures = [rk.Picture(w, h, pattern(w * h, 3, 256), pattern(768, 2, 64))
                for w, h in ((13, 7), (300, 2))]
    greys = [rk.greyout(picture) for picture in pictures]
    assert (screen == before[0]).all() and rk.pal_get() == before[1]
    assert rk.mode() == before[2] == 0x13
    # What the program writes for the same file, through the display.
    for picture, grey in zip(pictures, greys):
        path = tmp_path / f"{picture.width}.cel"
        rk.write_cel(picture, path)
        rk.greyout(path)
        assert rk.read_cel(path) == grey
        assert grey.tobytes() == picture.tobytes() and grey.palette[255] == picture.palette[255]
    rk.reset_machine()


PALETTE_FILES = {
    "kit PAL": rk.write_pal(rk.Palette(pattern(768, 4, 64))),
    "8-bit bare": rk.write_palette(rk.Palette(pattern(768, 4, 64)), form="8bit"),
    "GIMP": rk.write_palette(rk.Palette(pattern(768, 4, 64)), form="gpl"),
    "GIMP, few colours": b"GIMP Palette\nName: x\n#\n255 0 0 red\n0 255 0\n",
    "GIMP, CRLF": b"GIMP Palette\r\n#\r\n255\t0\t0\r\n",
    "JASC-PAL": rk.write_palette(rk.Palette(pattern(768, 4, 64)), form="jasc"),
}


@pytest.mark.parametrize("name", PALETTE_FILES)
def test_read_takes_every_palette_read_palette_reads(tmp_path, name):
    path = tmp_path / "x.gpl"
    path.write_bytes(PALETTE_FILES[name])
    assert rk.read(path) == rk.read_palette(path) == rk.read(PALETTE_FILES[name])


def test_pillow_images_of_kinds_png_lacks_are_taken_in_their_colours():
    rgb = Image.new("RGB", (3, 1))
    rgb.putdata([(255, 0, 0), (0, 0, 255), (0, 0, 0)])
    for mode in ("CMYK", "YCbCr", "HSV"):
        converted = rgb.convert(mode)
        expected = rk.Picture.from_pil(converted.convert("RGB"))
        assert rk.Picture.from_pil(converted) == expected, mode


def test_converter_functions_have_their_operands_as_parameters(tmp_path):
    cel = rk.write_cel(rk.Picture(2, 1, b"\1\2", rk.Palette.standard()))
    for command, operands in rk._rasterkit._converter_commands():
        signature = inspect.signature(getattr(rk, command.replace("-", "_")))
        names = [p for p in signature.parameters if p != "options"]
        assert len(names) == len(operands.split()), command
        assert signature.parameters["options"].kind is inspect.Parameter.VAR_KEYWORD
    assert list(inspect.signature(rk.pal_convert).parameters) == ["in_", "out", "options"]
    assert rk.cel_to_png(in_cel=cel) == rk.cel_to_png(cel, None)
    assert rk.cel_to_png(cel, out_png=tmp_path / "a.png") is None
    with pytest.raises(TypeError, match="takes 2 operands"):
        rk.cel_to_png()
    with pytest.raises(TypeError, match="takes 2 operands"):
        rk.cel_to_png(cel, in_cel=cel)


def test_the_typing_probes_refused_calls_fail_when_run(tmp_path, monkeypatch):
    # Each call the probe says mypy must refuse fails at run time too, so
    # that the stubs refuse only what cannot work.
    probe = Path(__file__).with_name("typing_probe.py")
    tree = ast.parse(probe.read_text())
    refused = next(f for f in tree.body if isinstance(f, ast.FunctionDef) and f.name == "refused")
    calls = [ast.get_source_segment(probe.read_text(), s) for s in refused.body
             if isinstance(s, ast.Expr) and isinstance(s.value, ast.Call)
             and ast.unparse(s.value.func) != "print"]
    assert len(calls) >= 10
    monkeypatch.chdir(tmp_path)
    scope = {"rk": rk, "fb": rk.FrameBuffer(), "picture": rk.Picture(4, 4)}
    for call in calls:
        with pytest.raises((TypeError, ValueError)):
            eval(call, scope)
    assert list(tmp_path.iterdir()) == []


def test_native_tools_agree_on_the_folder_failure(tmp_path):
    import subprocess
    done = subprocess.run([tool("tiltsmall"), str(tmp_path)], capture_output=True, text=True)
    assert done.stdout.strip() == "Could not open file"
    assert done.stderr.strip().endswith(": is a folder, not a file")

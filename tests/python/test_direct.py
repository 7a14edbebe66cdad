"""The module's picture and palette calls and its single-file commands run
in process, on bytes in memory: no temporary folder is made, and every
result, message and warning is the converter's own."""
import tempfile
import warnings

import pytest
from PIL import Image

import rasterkit as rk
from conftest import pattern, tool
from test_files import celconv
from test_tools import cel_bytes


@pytest.fixture
def no_temporary_folder(tmp_path, monkeypatch):
    """tempfile's folder is a file: any temporary folder made fails at once."""
    blocker = tmp_path / "not-a-folder"
    blocker.write_bytes(b"")
    monkeypatch.setattr(tempfile, "tempdir", str(blocker))
    with pytest.raises(OSError):
        tempfile.mkdtemp()


@pytest.fixture
def files(tmp_path):
    """Pictures and palettes of the kinds the loader reads, made by Pillow."""
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "a.cel").write_bytes(cel_bytes(13, 7))
    (folder / "a.pal").write_bytes(pattern(768, 5, 64))
    (folder / "a8.pal").write_bytes(pattern(768, 5, 256))
    indexed = Image.frombytes("P", (37, 23), pattern(37 * 23, 1, 200))
    indexed.putpalette(pattern(768, 2, 256))
    for ending in ("png", "gif", "bmp", "pcx"):
        indexed.save(folder / f"a.{ending}")
    rgb = Image.new("RGB", (5, 3))
    rgb.putdata([(i * 40 % 256, 0, 255 - i * 17) for i in range(15)])
    rgb.save(folder / "rgb.png")
    rgb.save(folder / "rgb.bmp")
    rgb.save(folder / "rgb.pcx")
    colours = [(i, 255 - i, i * 7 % 256) for i in range(256)]
    (folder / "a.gpl").write_text("GIMP Palette\nName: a\n#\n" + "".join(
        f"{r} {g} {b}\tc\n" for r, g, b in colours))
    (folder / "a.jasc").write_text("JASC-PAL\r\n0100\r\n256\r\n" + "".join(
        f"{r} {g} {b}\r\n" for r, g, b in colours))
    rk.pal_to_png(folder / "a.pal", folder / "swatch.png")
    rk.write_rsd([rk.SPRITE(3, 2, bytes(range(6))), rk.SPRITE(4, 1, b"wxyz")], folder / "a.rsd")
    return folder


def native(tmp_path, command, source, *options, out="out"):
    target = tmp_path / out
    status, _, message = celconv(command, *options, source, target)
    assert status == 0, message
    return target.read_bytes()


# Every command that runs in process, on each input it takes.
DIRECT = [
    ("cel-to-png", "a.cel", {}), ("cel-to-png", "a.cel", {"aspect": True, "scale": 3}),
    ("png-to-cel", "a.png", {}), ("png-to-cel", "a.gif", {}), ("png-to-cel", "rgb.bmp", {}),
    ("png-to-cel", "rgb.png", {"palette": "a.pal", "nearest": True}),
    ("pcx-to-png", "a.pcx", {}), ("pcx-to-png", "rgb.pcx", {}),
    ("pcx-to-png", "a.pcx", {"palette": "a.gpl", "nearest": True, "transparent": True}),
    ("pcx-to-cel", "a.pcx", {}), ("cel-to-pcx", "a.cel", {}), ("png-to-pcx", "a.bmp", {}),
    ("pal-to-png", "a.pal", {}), ("png-to-pal", "swatch.png", {}),
    ("pal-convert", "a.jasc", {"form": "gpl"}), ("pal-convert", "a8.pal", {"levels": 8}),
    ("pal-convert", "swatch.png", {}), ("cel-to-pal", "a.cel", {"form": "jasc"}),
    ("pcx-to-pal", "a.pcx", {}), ("rsd-to-sheet", "a.rsd", {"columns": 1, "palette": "a.pal"}),
    ("sheet-to-rsd", "a.png", {"grid": "37x23", "nearest": True, "palette": "a.pal"}),
    ("png-to-cel", "a.png", {"original": "a.gif", "palette": "a.pal", "nearest": True}),
    ("png-to-cel", "rgb.png", {"original": "a.cel", "nearest": True, "alpha_threshold": 9}),
    ("pcx-to-cel", "a.pcx", {"original": "a.png"}),
    ("sheet-to-rsd", "a.png", {"grid": "37x23", "original": "a.gif"}),
    ("sheet-to-rsd", "a.png", {"grid": "37x23", "original": "a.rsd", "nearest": True}),
]


@pytest.mark.parametrize("command, source, options", DIRECT)
def test_commands_in_process_give_the_converters_bytes(files, tmp_path, no_temporary_folder,
                                                       command, source, options):
    options = {k: files / v if k in ("palette", "original") else v for k, v in options.items()}
    words = [w for k, v in options.items()
             for w in (["--" + k.replace("_", "-")] if v is True
                       else ["--" + k.replace("_", "-"), str(v)])]
    expected = native(tmp_path, command, files / source, *words)
    function = getattr(rk, command.replace("-", "_"))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # compared in their own test
        assert function((files / source).read_bytes(), **options) == expected
        # Named as the native output, which a GIMP palette shows.
        (tmp_path / "mine").mkdir()
        assert function(files / source, tmp_path / "mine" / "out", **options) is None
    assert (tmp_path / "mine" / "out").read_bytes() == expected


def test_info_of_bytes_and_paths_without_a_temporary_folder(files, no_temporary_folder):
    for name in ("a.cel", "a.png", "a.gif", "a.bmp", "a.gpl", "a.jasc", "a8.pal", "a.rsd"):
        status, fields, _ = celconv("info", files / name)
        assert status == 0 and rk.info(files / name) == fields, name
        assert rk.info((files / name).read_bytes()) == fields, name


def test_readers_give_the_converters_pictures_and_palettes(files, tmp_path, no_temporary_folder):
    for name in ("a.png", "a.gif", "a.bmp", "rgb.png", "rgb.bmp", "a.cel"):
        cel = native(tmp_path, "png-to-cel", files / name)
        assert rk.write_cel(rk.read_picture((files / name).read_bytes())) == cel, name
        assert rk.write_cel(rk.read(files / name)) == cel, name
    for name in ("a.pcx", "rgb.pcx"):
        cel = native(tmp_path, "pcx-to-cel", files / name)
        assert rk.write_cel(rk.read_pcx(files / name)) == cel
        assert rk.write_cel(rk.read((files / name).read_bytes())) == cel
    for name in ("a.gpl", "a.jasc", "a8.pal", "a.pal"):
        kit = native(tmp_path, "pal-convert", files / name, "--form", "kit")
        assert bytes(rk.read((files / name).read_bytes())) == kit, name
        assert bytes(rk.read_palette(files / name)) == kit, name
    assert bytes(rk.read_swatch(files / "swatch.png")) == native(
        tmp_path, "png-to-pal", files / "swatch.png")
    assert [s.WxH for s in rk.read((files / "a.rsd").read_bytes())] == [0x0302, 0x0401]
    picture = rk.read_cel(files / "a.cel")
    assert rk.write_pcx(picture) == native(tmp_path, "cel-to-pcx", files / "a.cel")
    assert rk.write_palette(picture.palette, form="gpl") == native(
        tmp_path, "cel-to-pal", files / "a.cel", "--form", "gpl", out="out.pal")
    game = rk.read_palette(files / "a.gpl")
    remapped = native(tmp_path, "png-to-cel", files / "a.png", "--palette", files / "a.gpl",
                      "--nearest")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert rk.write_cel(rk.remap(rk.read(files / "a.png"), files / "a.gpl",
                                     nearest=True)) == remapped
        assert rk.remap(rk.read(files / "a.png"), game, nearest=True) == rk.read_cel(remapped)


def test_warnings_and_refusals_are_the_converters_lines(files, tmp_path):
    status, _, said = celconv("png-to-cel", "--palette", files / "a.pal", "--nearest",
                              files / "rgb.png", tmp_path / "out.cel")
    assert status == 0 and "warning: " in said
    with pytest.warns(UserWarning) as by_path:
        rk.png_to_cel(files / "rgb.png", tmp_path / "mine.cel", palette=files / "a.pal",
                      nearest=True)
    assert [str(w.message) for w in by_path] == [said]
    with pytest.warns(UserWarning) as by_bytes:
        rk.read_picture((files / "rgb.png").read_bytes(), palette=files / "a.pal", nearest=True)
    assert [str(w.message) for w in by_bytes] == \
        [said.replace(str(files / "rgb.png"), "'<bytes>'")]
    for words, call in [
        (("pal-convert", "--form", "bogus"), lambda: rk.pal_convert(files / "a.pal", form="bogus")),
        (("png-to-cel", "--scale", "2"), lambda: rk.png_to_cel(files / "a.png", scale=2)),
        (("png-to-cel", "--max-pixels", "x"), lambda: rk.read_picture(files / "a.png",
                                                                      max_pixels="x")),
    ]:
        status, _, message = celconv(*words, files / "a.png", tmp_path / "never")
        with pytest.raises(ValueError) as refused:
            call()
        assert status == 2 and str(refused.value) == "celconv: " + message, words
    status, _, message = celconv("png-to-cel", "--max-pixels", "100", files / "a.png",
                                 tmp_path / "never")
    with pytest.raises(ValueError) as refused:
        rk.read_picture((files / "a.png").read_bytes(), max_pixels=100)
    assert status == 1 and str(refused.value) == message.replace(str(files / "a.png"),
                                                                 "'<bytes>'")
    assert not (tmp_path / "never").exists()


def test_sheets_and_their_frame_lists_in_process(files, tmp_path, no_temporary_folder):
    """rsd_to_sheet writes the frame list as the converter does (beside a sheet
    written to a path, or where frames= says when the sheet's bytes are given
    back); sheet_to_rsd cuts by it, or trims a grid, to the same set."""
    rsd = (files / "a.rsd").read_bytes()  # sprites of 3 x 2 and 4 x 1
    native(tmp_path, "rsd-to-sheet", files / "a.rsd", out="cli.png")
    listed = (tmp_path / "cli.png.frames").read_bytes()
    assert listed.splitlines()[1:] == [b"000 0 0 3 2", b"001 4 0 4 1"]
    mine = tmp_path / "mine"
    mine.mkdir()
    assert rk.rsd_to_sheet(files / "a.rsd", mine / "s.png") is None
    assert (mine / "s.png").read_bytes() == (tmp_path / "cli.png").read_bytes()
    assert (mine / "s.png.frames").read_bytes() == listed
    sheet = rk.rsd_to_sheet(rsd, frames=mine / "list")
    assert sheet == (tmp_path / "cli.png").read_bytes()
    assert (mine / "list").read_bytes() == listed
    assert rk.sheet_to_rsd(sheet, frames=mine / "list") == rsd
    assert rk.sheet_to_rsd(mine / "s.png", mine / "back.rsd", frames=mine / "s.png.frames") is None
    assert (mine / "back.rsd").read_bytes() == rsd
    # The cells of 4 x 2 hold each sprite at the top left, index 0 around it.
    assert rk.sheet_to_rsd(sheet, grid="4x2", trim=True) == rsd
    assert rk.sheet_to_rsd(sheet, grid="4x2") != rsd

    (mine / "bad").write_bytes(b"000 0 0 3\n")
    status, _, message = celconv("sheet-to-rsd", "--frames", mine / "bad", mine / "s.png",
                                 tmp_path / "never.rsd")
    assert status == 1 and "line 1 is not a frame" in message
    with pytest.raises(ValueError) as refused:
        rk.sheet_to_rsd(mine / "s.png", frames=mine / "bad")
    assert str(refused.value) == message

"""Files through the module against the converter itself: the same output
bytes for every command, from paths and from bytes, and its messages as
OSError or ValueError."""
import subprocess
import warnings

import pytest
from PIL import Image

import rasterkit as rk
from conftest import pattern, tool
from test_tools import cel_bytes


def celconv(*args):
    done = subprocess.run([tool("celconv"), *map(str, args)], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr.removeprefix("celconv: ").strip()


@pytest.fixture
def inputs(tmp_path):
    """One good file of each kind, made by the kit's writers and by Pillow."""
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "a.cel").write_bytes(cel_bytes(13, 7))
    (folder / "a.pal").write_bytes(pattern(768, 5, 64))
    sheet = Image.frombytes("P", (320, 200), pattern(64000, 1, 256))
    sheet.putpalette(pattern(768, 2, 256))
    sheet.save(folder / "a.pcx")
    rgb = Image.new("RGB", (5, 3))
    rgb.putdata([(i * 40 % 256, 0, 255 - i * 17) for i in range(15)])
    rgb.save(folder / "a.png")
    rk.pal_to_png(folder / "a.pal", folder / "swatch.png")
    rk.write_rsd([rk.SPRITE(3, 2, bytes(range(6))), rk.SPRITE(), rk.SPRITE(4, 1, b"wxyz")],
                 folder / "a.rsd")
    return folder


COMMANDS = [("cel_to_png", "a.cel"), ("png_to_cel", "a.png"), ("pcx_to_png", "a.pcx"),
            ("pcx_to_cel", "a.pcx"), ("pal_to_png", "a.pal"), ("png_to_pal", "swatch.png")]


@pytest.mark.parametrize("function, source", COMMANDS)
def test_commands_write_what_the_converter_writes(inputs, tmp_path, function, source):
    command = function.replace("_", "-")
    assert celconv(command, inputs / source, tmp_path / "native")[0] == 0
    expected = (tmp_path / "native").read_bytes()

    assert getattr(rk, function)(inputs / source, tmp_path / "by-path") is None
    assert (tmp_path / "by-path").read_bytes() == expected
    data = (inputs / source).read_bytes()
    assert getattr(rk, function)(data) == expected
    getattr(rk, function)(bytearray(data), str(tmp_path / "from-bytes"))
    assert (tmp_path / "from-bytes").read_bytes() == expected


@pytest.mark.parametrize("function, command", [("rsd_to_cels", "rsd-to-cels"),
                                               ("rsd_to_pngs", "rsd-to-pngs")])
def test_set_commands_write_what_the_converter_writes(inputs, tmp_path, function, command):
    assert celconv(command, inputs / "a.rsd", tmp_path / "native", "--palette",
                   inputs / "a.pal")[0] == (1 if command == "rsd-to-pngs" else 0)
    if command == "rsd-to-pngs":
        # An empty sprite cannot be a PNG: refused with the converter's words.
        message = celconv(command, inputs / "a.rsd", tmp_path / "native")[2]
        with pytest.raises(ValueError) as refused:
            rk.rsd_to_pngs(inputs / "a.rsd", tmp_path / "mine")
        assert str(refused.value) == message
        assert not (tmp_path / "mine").exists()
        return
    getattr(rk, function)(inputs / "a.rsd", tmp_path / "mine", palette=inputs / "a.pal")
    names = sorted(p.name for p in (tmp_path / "native").iterdir())
    assert names == ["000.cel", "001.cel", "002.cel"]
    assert names == sorted(p.name for p in (tmp_path / "mine").iterdir())
    for name in names:
        assert (tmp_path / "mine" / name).read_bytes() == (tmp_path / "native" / name).read_bytes()

    # Back to a set, with the palette given in memory this time.
    celconv("dir-to-rsd", tmp_path / "native", tmp_path / "native.rsd", "--palette",
            inputs / "a.pal")
    rk.dir_to_rsd(tmp_path / "mine", tmp_path / "mine.rsd", palette=rk.read_pal(inputs / "a.pal"))
    assert (tmp_path / "mine.rsd").read_bytes() == (tmp_path / "native.rsd").read_bytes()
    assert (tmp_path / "mine.rsd").read_bytes() == (inputs / "a.rsd").read_bytes()


def test_readers_and_writers_round_trip_the_converters_files(inputs):
    picture = rk.read_cel(inputs / "a.cel")
    assert (picture.width, picture.height) == (13, 7)
    assert rk.write_cel(picture) == cel_bytes(13, 7)[:6] + bytes(4) + cel_bytes(13, 7)[10:]
    assert rk.read_cel(rk.write_cel(picture)) == picture
    assert rk.write_picture(picture) == rk.cel_to_png(inputs / "a.cel")
    assert rk.write_cel(rk.read_picture(inputs / "a.png")) == rk.png_to_cel(inputs / "a.png")
    assert rk.write_cel(rk.read_pcx(inputs / "a.pcx")) == rk.pcx_to_cel(inputs / "a.pcx")
    assert rk.write_pal(rk.read_pal(inputs / "a.pal")) == (inputs / "a.pal").read_bytes()
    assert rk.read_swatch(inputs / "swatch.png") == rk.read_pal(inputs / "a.pal")
    assert rk.write_picture(rk.swatch(rk.read_pal(inputs / "a.pal"))) == \
        rk.pal_to_png(inputs / "a.pal")
    sprites = rk.read_rsd(inputs / "a.rsd")
    assert [s.WxH for s in sprites] == [0x0302, 0, 0x0401]
    assert rk.write_rsd(sprites) == (inputs / "a.rsd").read_bytes()


def test_read_tells_the_kind_from_the_content(inputs):
    assert isinstance(rk.read(inputs / "a.cel"), rk.Picture)
    assert isinstance(rk.read((inputs / "a.pal").read_bytes()), rk.Palette)
    assert rk.read(inputs / "a.pcx") == rk.read_pcx(inputs / "a.pcx")
    assert rk.read(inputs / "a.png") == rk.read_picture(inputs / "a.png")
    assert [s.WxH for s in rk.read(inputs / "a.rsd")] == [0x0302, 0, 0x0401]
    with pytest.raises(ValueError, match="^'<bytes>': not a PNG file .nor a GIF, BMP, PCX or CEL"):
        rk.read(b"JFIF")


def test_info_prints_what_the_converter_prints(inputs):
    for name in ("a.cel", "a.pcx", "a.rsd", "a.pal"):
        status, fields, _ = celconv("info", inputs / name)
        assert status == 0 and rk.info(inputs / name) == fields
        assert rk.info((inputs / name).read_bytes()) == fields


def test_a_pcx_without_its_marker_warns(inputs):
    data = bytearray((inputs / "a.pcx").read_bytes())
    data[-769] = 0
    with pytest.warns(UserWarning, match="no palette marker"):
        rk.read_pcx(bytes(data))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        rk.read_pcx(inputs / "a.pcx")


BAD_INPUTS = [
    ("cel_to_png", "x.cel", b"\x91\x19" + bytes(900)),
    ("cel_to_png", "x.cel", cel_bytes(13, 7)[:-1]),
    ("png_to_cel", "x.png", b"\x89PNG\r\n\x1a\n" + bytes(30)),
    ("pcx_to_cel", "x.pcx", b"\x0a" + bytes(100)),
    ("pal_to_png", "x.pal", bytes(767)),
    ("pal_to_png", "x.pal", bytes([64]) * 768),
    ("png_to_pal", "x.png", b"not a png"),
]


@pytest.mark.parametrize("function, name, data", BAD_INPUTS)
def test_bad_files_are_value_errors_with_the_converters_message(tmp_path, function, name, data):
    (tmp_path / name).write_bytes(data)
    status, _, message = celconv(function.replace("_", "-"), tmp_path / name, tmp_path / "out")
    assert status == 1
    with pytest.raises(ValueError) as by_path:
        getattr(rk, function)(tmp_path / name, tmp_path / "out")
    assert str(by_path.value) == message
    with pytest.raises(ValueError) as by_bytes:
        getattr(rk, function)(data)
    assert str(by_bytes.value) == message.replace(str(tmp_path / name), "'<bytes>'")
    assert not (tmp_path / "out").exists()


def test_file_system_failures_are_os_errors_with_the_converters_message(inputs, tmp_path):
    cases = [
        (("cel-to-png", tmp_path / "missing.cel", tmp_path / "out.png"),
         lambda: rk.cel_to_png(tmp_path / "missing.cel", tmp_path / "out.png"), FileNotFoundError),
        (("cel-to-png", inputs / "a.cel", tmp_path / "no" / "out.png"),
         lambda: rk.cel_to_png(inputs / "a.cel", tmp_path / "no" / "out.png"), FileNotFoundError),
        (("pal-to-png", inputs / "a.pal", tmp_path),
         lambda: rk.pal_to_png(inputs / "a.pal", tmp_path), OSError),
        (("dir-to-rsd", tmp_path / "none", tmp_path / "out.rsd"),
         lambda: rk.dir_to_rsd(tmp_path / "none", tmp_path / "out.rsd"), FileNotFoundError),
        (("info", tmp_path / "missing"), lambda: rk.info(tmp_path / "missing"), FileNotFoundError),
    ]
    for command, call, error in cases:
        status, _, message = celconv(*command)
        with pytest.raises(error) as failed:
            call()
        assert status == 1 and failed.value.strerror == message, command
    with pytest.raises(FileNotFoundError) as failed:
        rk.read_cel(tmp_path / "missing.cel")
    assert failed.value.errno == 2
    assert str(failed.value) == f"[Errno 2] {tmp_path / 'missing.cel'}: cannot be opened: No such file or directory"
    with pytest.raises(FileNotFoundError):
        rk.write_cel(rk.Picture(1, 1), tmp_path / "no" / "x.cel")


def test_sources_must_be_paths_or_bytes():
    with pytest.raises(TypeError, match="source must be a path .str or os.PathLike. or the file's bytes, not int"):
        rk.read_cel(7)


def test_every_command_of_the_converter_is_a_function():
    for command, operands in rk._rasterkit._converter_commands():
        function = getattr(rk, command.replace("-", "_"))
        assert callable(function) and "keywords" in function.__doc__, command


def test_the_converters_run_and_options_reach_it(inputs, tmp_path):
    status, printed, _ = celconv("--help")
    assert rk.celconv("--help") == printed and status == 0
    assert rk.celconv("info", inputs / "a.cel") == rk.info(inputs / "a.cel")
    status, _, message = celconv("cel-to-png", "--bogus", inputs / "a.cel", tmp_path / "x.png")
    with pytest.raises(ValueError) as refused:
        rk.cel_to_png(inputs / "a.cel", tmp_path / "x.png", bogus=True)
    assert status == 2 and str(refused.value) == "celconv: " + message
    rk.rsd_to_cels(inputs / "a.rsd", tmp_path / "mine", palette=inputs / "a.pal")
    celconv("rsd-to-cels", inputs / "a.rsd", tmp_path / "native", "--palette", inputs / "a.pal")
    assert (tmp_path / "mine" / "002.cel").read_bytes() == \
        (tmp_path / "native" / "002.cel").read_bytes()
    with pytest.raises(TypeError, match="takes 2 operands"):
        rk.cel_to_png(inputs / "a.cel", tmp_path / "x.png", tmp_path / "y.png", bogus=True)


@pytest.mark.parametrize("function, source, options", [
    ("sheet_to_rsd", "a.png", {"grid": "1x3", "nearest": True, "palette": "a.pal"}),
    ("cel_to_pcx", "a.cel", {}),
    ("cel_to_pal", "a.cel", {"form": "gpl"}),
    ("cel_to_png", "a.cel", {"transparent": True, "scale": 2}),
])
def test_commands_with_options_give_the_converters_bytes(inputs, tmp_path, function, source,
                                                         options):
    if "palette" in options:
        options["palette"] = inputs / options["palette"]
    words = [w for key, value in options.items()
             for w in (["--" + key] if value is True else ["--" + key, str(value)])]
    # Named as the function names its output, which a GIMP palette shows.
    native = tmp_path / ("out." + function.rsplit("_", 1)[1])
    assert celconv(function.replace("_", "-"), *words, inputs / source, native)[0] == 0
    data = (inputs / source).read_bytes()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # what the converter notes of the inputs
        assert getattr(rk, function)(data, **options) == native.read_bytes()


def test_palettes_of_every_form_and_pcx_pictures(inputs, tmp_path):
    levels = rk.read_pal(inputs / "a.pal")
    for form in ("gpl", "jasc", "8bit"):
        assert celconv("pal-convert", "--form", form, inputs / "a.pal", tmp_path / "out")[0] == 0
        assert rk.write_palette(levels, form=form) == (tmp_path / "out").read_bytes()
        assert rk.read_palette((tmp_path / "out").read_bytes(), levels=8 if form == "8bit" else None) \
            == levels
    picture = rk.read_cel(inputs / "a.cel")
    rk.write_pcx(picture, tmp_path / "a.pcx")
    assert celconv("cel-to-pcx", inputs / "a.cel", tmp_path / "native.pcx")[0] == 0
    assert (tmp_path / "a.pcx").read_bytes() == (tmp_path / "native.pcx").read_bytes()
    assert rk.read_pcx(tmp_path / "a.pcx") == picture


def test_animation_commands_run_the_converter_with_the_delays_beside_the_set(inputs, tmp_path):
    # A set to an animation and back, natively and through the module; the
    # delays travel beside a set given by path.
    (tmp_path / "a.rsd.delays").write_text("10\n20\n30\n")
    (tmp_path / "a.rsd").write_bytes((inputs / "a.rsd").read_bytes())
    assert celconv("rsd-to-gif", tmp_path / "a.rsd", tmp_path / "native.gif")[0] == 0
    assert rk.rsd_to_gif(tmp_path / "a.rsd") == (tmp_path / "native.gif").read_bytes()
    assert celconv("gif-to-rsd", tmp_path / "native.gif", tmp_path / "native.rsd")[0] == 0
    assert rk.gif_to_rsd(tmp_path / "native.gif", tmp_path / "mine.rsd") is None
    assert (tmp_path / "mine.rsd").read_bytes() == (tmp_path / "native.rsd").read_bytes()
    assert (tmp_path / "mine.rsd.delays").read_text() == "10\n20\n30\n"
    assert rk.gif_to_rsd((tmp_path / "native.gif").read_bytes()) == \
        (tmp_path / "native.rsd").read_bytes()

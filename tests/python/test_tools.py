"""The tools as functions: on a file they replace it exactly as the native
program does, and fail with its line; on a picture they give what the
program would have written."""
import os
import subprocess

import pytest

import rasterkit as rk
from conftest import pattern, tool

HEADLESS = {**os.environ, "PCEMU_DISPLAY": "headless"}


def cel_bytes(width, height, seed=3, magic=b"\x19\x91"):
    header = bytearray(32)
    header[0:2] = magic
    header[2:6] = width.to_bytes(2, "little") + height.to_bytes(2, "little")
    header[6:8] = (5).to_bytes(2, "little")  # an x position the tools do not keep
    header[10] = 8
    header[12:16] = (width * height).to_bytes(4, "little")
    return bytes(header) + pattern(768, seed, 64) + pattern(width * height, seed, 256)


def native(program, path):
    done = subprocess.run([tool(program), str(path)], capture_output=True, text=True, env=HEADLESS)
    return done.returncode, done.stdout.strip()


INPUTS = {
    "tiltbig": [("tile", cel_bytes(128, 128)), ("other size", cel_bytes(32, 32)),
                ("not a CEL", b"\x91\x19" + bytes(900)),
                ("too long", cel_bytes(128, 128) + b"x")],
    "tiltsmall": [("tile", cel_bytes(32, 32)), ("other size", cel_bytes(128, 128))],
    "greyout": [("picture", cel_bytes(13, 7)), ("widest", cel_bytes(255, 3)),
                ("wider than a sprite", cel_bytes(256, 2)),
                ("taller than the screen", cel_bytes(3, 201)),
                ("cut off", cel_bytes(13, 7)[:-1]), ("not a CEL", bytes(900))],
}
CASES = [(program, name, data) for program, inputs in INPUTS.items() for name, data in inputs]


@pytest.mark.parametrize("program, name, data", CASES,
                         ids=[f"{p}-{n}" for p, n, _ in CASES])
def test_file_form_is_the_program(tmp_path, program, name, data):
    by_tool = tmp_path / "tool.cel"
    by_function = tmp_path / "function.cel"
    by_tool.write_bytes(data)
    by_function.write_bytes(data)
    status, line = native(program, by_tool)
    if status == 0:
        assert getattr(rk, program)(by_function) is None
    else:
        with pytest.raises(ValueError) as refused:
            getattr(rk, program)(str(by_function))
        assert str(refused.value) == line
    assert by_function.read_bytes() == by_tool.read_bytes()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["function.cel", "tool.cel"]


@pytest.mark.parametrize("program", ["tiltbig", "greyout"])
def test_file_system_failures_are_os_errors(tmp_path, program):
    status, line = native(program, tmp_path / "missing.cel")
    with pytest.raises(OSError) as failed:
        getattr(rk, program)(tmp_path / "missing.cel")
    assert (status, str(failed.value)) == (1, line) == (1, "Could not open file")
    assert not (tmp_path / "missing.cel").exists()


@pytest.mark.parametrize("program, side", [("tiltbig", 128), ("tiltsmall", 32), ("greyout", 21)])
def test_picture_form_gives_what_the_program_writes(tmp_path, program, side):
    path = tmp_path / "tile.cel"
    path.write_bytes(cel_bytes(side, side, seed=9))
    picture = rk.read_cel(path)
    assert native(program, path) == (0, "")
    result = getattr(rk, program)(picture)
    assert rk.write_cel(result) == path.read_bytes()
    assert rk.mode() == 3


def test_picture_form_refuses_as_the_program_does():
    with pytest.raises(ValueError, match="^Not a 32 x 32 CEL file: the picture is 31 x 32$"):
        rk.tiltsmall(rk.Picture(31, 32))
    with pytest.raises(ValueError, match="square tile"):
        rk.tilt(rk.Picture(3, 4))


@pytest.mark.parametrize("width, height", [(320, 200), (256, 1), (1, 201)])
def test_picture_larger_than_the_screen_gives_what_the_program_writes(tmp_path, width, height):
    path = tmp_path / "big.cel"
    path.write_bytes(cel_bytes(width, height, seed=4))
    picture = rk.read_cel(path)
    assert native("greyout", path) == (0, "")
    result = rk.greyout(picture)
    assert rk.write_cel(result) == path.read_bytes()
    assert result.tobytes() == picture.tobytes()
    assert rk.mode() == 3


def test_shear_of_any_square_n_times_is_the_tile():
    tile = rk.Picture(5, 5, bytes(range(25)))
    sheared = rk.tilt(tile)
    assert sheared.tobytes()[5:10] == bytes([9, 5, 6, 7, 8])
    for _ in range(4):
        sheared = rk.tilt(sheared)
    assert sheared == tile

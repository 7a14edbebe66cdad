"""The example script's outputs are those of the native tools: the sheet cut
and remapped as celconv dir-to-rsd --palette does it, each tile greyed as
greyout greys its CEL file."""
import os
import random
import subprocess
import sys
from pathlib import Path

from PIL import Image

from conftest import tool

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "sprite_sheet.py"


def channel(level):
    return (level << 2) | (level >> 4)


def make_inputs(folder):
    """A 100 x 70 indexed sheet (three 32 x 32 tiles a row, two rows, and
    cut-off edges) and a game palette holding its colours elsewhere."""
    rng = random.Random(17)
    colours = rng.sample([(r, g, b) for r in range(0, 64, 3) for g in range(0, 64, 5)
                          for b in range(0, 64, 7)], 256)
    sheet = Image.frombytes("P", (100, 70), bytes(rng.randrange(40) for _ in range(7000)))
    sheet.putpalette([channel(level) for rgb in colours for level in rgb])
    sheet.save(folder / "sheet.png")
    game = colours[40:] + colours[:40][::-1]
    (folder / "game.pal").write_bytes(bytes(level for rgb in game for level in rgb))
    return sheet


def test_example_gives_what_the_tools_give(tmp_path):
    sheet = make_inputs(tmp_path)
    done = subprocess.run([sys.executable, str(EXAMPLE), "sheet.png", "32x32", "tiles.rsd",
                           "--palette", "game.pal", "--cels", "grey"],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "6 tiles of 32 x 32 in tiles.rsd\n"

    # The same through the tools: the tiles as PNGs of their colours, then
    # dir-to-rsd with the game's palette, rsd-to-cels and greyout.
    native = tmp_path / "native"
    native.mkdir()
    rgb = sheet.convert("RGB")
    for number in range(6):
        x, y = 32 * (number % 3), 32 * (number // 3)
        rgb.crop((x, y, x + 32, y + 32)).save(native / f"{number:03}.png")
    celconv = tool("celconv")
    subprocess.run([celconv, "dir-to-rsd", native, tmp_path / "native.rsd", "--palette",
                    tmp_path / "game.pal"], check=True)
    assert (tmp_path / "tiles.rsd").read_bytes() == (tmp_path / "native.rsd").read_bytes()

    subprocess.run([celconv, "rsd-to-cels", tmp_path / "native.rsd", tmp_path / "native-grey",
                    "--palette", tmp_path / "game.pal"], check=True)
    cels = sorted((tmp_path / "native-grey").iterdir())
    assert [c.name for c in cels] == sorted(p.name for p in (tmp_path / "grey").iterdir())
    for cel in cels:
        subprocess.run([tool("greyout"), cel], check=True,
                       env={**os.environ, "PCEMU_DISPLAY": "headless"})
        assert (tmp_path / "grey" / cel.name).read_bytes() == cel.read_bytes(), cel.name
    assert (tmp_path / "tiles.pal").read_bytes() == cels[0].read_bytes()[32:800]


def test_example_reports_a_bad_sheet(tmp_path):
    (tmp_path / "sheet.png").write_bytes(b"not a picture")
    done = subprocess.run([sys.executable, str(EXAMPLE), "sheet.png", "8x8", "out.rsd"],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 1
    assert done.stderr.startswith("sprite_sheet: sheet.png: ")
    assert not (tmp_path / "out.rsd").exists()

"""The library's file routines under their C++ names and contracts: the
same results, the same files and the same sprites, palettes and DAC as the
C++ library leaves, on good files and bad ones."""
import pytest

from conftest import describe_difference, run_module, run_reference

SCRIPTS = {
    "CEL written with the DAC's palette and read back": """
        on
        fill P 3
        pal_set
        fill B 8
        sprite 0 13 7
        sprite 1 0 0
        sprite 2 255 255
        save_CEL 0 {dir}/a.cel
        save_CEL 1 {dir}/empty.cel
        save_CEL 2 {dir}/big.cel
        load_CEL 3 {dir}/a.cel
        load_CEL 4 {dir}/empty.cel
        load_CEL 5 {dir}/big.cel
        load_CEL 6 {dir}/missing.cel
        load_CEL 7 {dir}/a.pal
    """,
    "RSD sets": """
        fill B 2
        sprite 0 3 4
        sprite 1 0 0
        sprite 2 200 9
        save_RSD {dir}/set.rsd
        load_RSD 3 {dir}/set.rsd
        block_put_sprite 2 10 10 F
        load_RSD 2 {dir}/set.rsd
        load_RSD 5 {dir}/missing.rsd
    """,
    "palettes": """
        fill P 4
        save_PAL {dir}/a.pal
        fill P 9
        load_PAL {dir}/a.pal
        load_PAL {dir}/missing.pal
        save_PAL {dir}/no/such/folder.pal
    """,
    "PCX pictures": """
        PCX {dir}/picture.pcx F P
        fill S 3
        PCX {dir}/picture.pcx S
        PCX {dir}/missing.pcx F P
    """,
}


@pytest.fixture
def files(tmp_path):
    """One folder for the C++ run and one for the Python run, each holding a
    320 x 200 PCX made by Pillow and a palette file."""
    from PIL import Image

    image = Image.frombytes("P", (320, 200), bytes((x * 7 + y) % 256
                                                   for y in range(200) for x in range(320)))
    image.putpalette(bytes((i * 5) % 256 for i in range(768)))
    folders = []
    for name in ("cpp", "py"):
        folder = tmp_path / name
        folder.mkdir()
        image.save(folder / "picture.pcx")
        (folder / "a.pal").write_bytes(bytes(i % 64 for i in range(768)))
        folders.append(folder)
    return folders


@pytest.mark.parametrize("name", SCRIPTS)
def test_same_result_and_files_as_the_library(files, name):
    cpp_dir, py_dir = files
    expected = run_reference(SCRIPTS[name].format(dir=cpp_dir))
    got = run_module(SCRIPTS[name].format(dir=py_dir))
    assert got == expected, describe_difference(expected, got)
    for written in sorted(cpp_dir.iterdir()):
        assert (py_dir / written.name).read_bytes() == written.read_bytes(), written.name
    assert sorted(p.name for p in py_dir.iterdir()) == sorted(p.name for p in cpp_dir.iterdir())


def test_writers_never_wait_on_a_fifo_that_no_one_reads(tmp_path):
    """A FIFO without a reader is refused at once (0), and one that is read
    gets the whole file (1)."""
    import os

    import rasterkit as rk

    fifo = tmp_path / "f.cel"
    os.mkfifo(fifo)
    sprite = rk.SPRITE(4, 4)
    assert rk.save_CEL(sprite, str(fifo)) == 0
    assert rk.save_PAL(bytes(768), str(fifo)) == 0
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        assert rk.save_CEL(sprite, str(fifo)) == 1
        assert len(os.read(reader, 4096)) == 800 + 16
    finally:
        os.close(reader)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["f.cel"]

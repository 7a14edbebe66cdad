"""The usual protocol of Python objects: pickling and copies that are
equal and independent, size, save by the name's ending, palettes that
iterate, mode 13h for a with block; FileBatch, all or nothing under a
failure injected at each step of its commit or a run killed in the middle;
conversions in threads giving what they give one at a time."""
import copy
import os
import pickle
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import rasterkit as rk


def picture():
    return rk.Picture(13, 7, bytes((i * 37) % 256 for i in range(91)), rk.Palette.standard())


def screen_with_content():
    rk.reset_machine()
    rk.on()
    rk.fbox(10, 10, 50, 40, 3, rk.screen())
    return rk.screen()


def own_bytes(thing):
    """A writable view of the thing's own memory; None when it holds none."""
    view = thing.pixels if isinstance(thing, rk.SPRITE) else memoryview(thing)
    return view.cast("B", (view.nbytes,)) if view is not None and view.nbytes else None


OBJECTS = {
    "picture": picture,
    "empty picture": lambda: rk.Picture(0, 5),
    "palette": lambda: rk.Palette([(k % 64, (k * 3) % 64, 63 - k % 64) for k in range(256)]),
    "frame buffer": lambda: rk.FrameBuffer(bytes(range(256)) * 250),
    "screen": screen_with_content,
    "sprite": lambda: rk.SPRITE(3, 2, b"abcdef"),
    "empty sprite": rk.SPRITE,
}


@pytest.mark.parametrize("name", OBJECTS)
@pytest.mark.parametrize("duplicate", [
    lambda o: pickle.loads(pickle.dumps(o)),
    lambda o: pickle.loads(pickle.dumps(o, protocol=0)),
    copy.copy,
    copy.deepcopy,
], ids=["pickle", "pickle protocol 0", "copy", "deepcopy"])
def test_duplicates_are_equal_and_independent(name, duplicate):
    original = OBJECTS[name]()
    twin = duplicate(original)
    assert type(twin) is type(original) and twin == original and twin is not original
    if name == "screen":
        assert not twin.is_screen  # an off-screen copy of what the screen showed
    if name == "picture":
        assert twin.palette == original.palette and twin.size == (13, 7)
        twin.palette[0] = (1, 2, 3)
        assert original.palette[0] == (0, 0, 0)
    view = own_bytes(twin)
    if view is not None:
        view[0] ^= 0xFF
        del view
        assert twin != original


def test_sizes_are_width_then_height():
    assert rk.Picture(640, 480).size == (640, 480)
    assert rk.SPRITE(7, 3).size == (7, 3)
    assert rk.FrameBuffer().size == rk.FrameBuffer.size == (320, 200)


@pytest.mark.parametrize("ending, read", [
    (".cel", rk.read_cel), (".CEL", rk.read_cel), (".pcx", rk.read_pcx),
    (".png", rk.read_picture), (".gif", rk.read_picture), (".bmp", rk.read_picture),
])
def test_save_writes_the_format_of_the_names_ending(tmp_path, ending, read):
    path = tmp_path / ("out" + ending)
    picture().save(path)
    assert read(path) == picture()
    kinds = {".cel": b"\x19\x91", ".pcx": b"\x0a", ".png": b"\x89PNG", ".gif": b"GIF8",
             ".bmp": b"BM"}
    assert path.read_bytes().startswith(kinds[ending.lower()])


@pytest.mark.parametrize("name", ["out.jpg", "out", "out.pal"])
def test_save_refuses_an_ending_it_does_not_write(tmp_path, name):
    with pytest.raises(ValueError, match="saved as .cel, .pcx, .png, .gif or .bmp"):
        picture().save(tmp_path / name)
    assert list(tmp_path.iterdir()) == []


def test_a_palette_iterates_over_its_entries():
    palette = rk.Palette.standard()
    entries = list(palette)
    assert len(entries) == 256 and entries[1] == (0, 0, 42) and entries == [palette[k] for k in
                                                                             range(256)]
    assert rk.Palette(entries) == palette
    assert (0, 0, 42) in palette


def test_mode13h_lasts_for_the_with_block_however_it_ends():
    rk.reset_machine()
    with rk.mode13h() as fb:
        assert rk.mode() == 0x13 and fb.is_screen
    assert rk.mode() == 3
    with pytest.raises(KeyError):
        with rk.mode13h():
            raise KeyError("out")
    assert rk.mode() == 3


# ------------------------------------------------------------- FileBatch

OLD = {f"f{i}.cel": f"old {i}".encode() for i in range(4)}
NEW = {f"f{i}.cel": f"new {i}".encode() * (i + 1) for i in range(4)}
NEW["g.cel"] = b"a new name"

WRITER = """
import os, sys
import rasterkit as rk
folder = sys.argv[1]
names = sys.argv[2:]
batch = rk.FileBatch()
try:
    for name in names:
        batch.write(os.path.join(folder, name), name.encode() + b" " + bytes(40))
    batch.commit()
except OSError as e:
    print(e)
    sys.exit(3)
"""


def contents(folder):
    """Every file of the folder, hidden ones too."""
    return {p.name: p.read_bytes() for p in folder.iterdir() if p.is_file()}


def visible(folder):
    return {name: data for name, data in contents(folder).items() if not name.startswith(".")}


def run_writer(folder, names, fault=None, fired=None):
    env = dict(os.environ)
    if fired:
        env["RASTERKIT_FAULT_FIRED"] = str(fired)
    if fault:
        shim = os.environ.get("RASTERKIT_FAULT_SHIM")
        if not shim:
            pytest.skip("RASTERKIT_FAULT_SHIM not set: run through ctest")
        env["LD_PRELOAD"] = (env.get("LD_PRELOAD", "") + " " + shim).strip()
        env["RASTERKIT_FAULT"] = fault
    return subprocess.run([sys.executable, "-c", WRITER, str(folder), *names], env=env,
                          capture_output=True, text=True)


def test_a_batch_replaces_and_creates_its_files(tmp_path):
    for name, data in OLD.items():
        (tmp_path / name).write_bytes(data)
    with rk.FileBatch() as batch:
        for name, data in NEW.items():
            batch.write(tmp_path / name, data)
        assert len(batch) == 5 and not batch.closed
        assert visible(tmp_path) == OLD  # nothing is replaced before the commit
    assert batch.closed and contents(tmp_path) == NEW


def test_a_batch_left_by_an_exception_leaves_the_old_files(tmp_path):
    for name, data in OLD.items():
        (tmp_path / name).write_bytes(data)
    with pytest.raises(RuntimeError):
        with rk.FileBatch() as batch:
            batch.write(tmp_path / "f0.cel", b"changed")
            raise RuntimeError("stop")
    assert contents(tmp_path) == OLD
    with pytest.raises(ValueError, match="closed batch"):
        batch.write(tmp_path / "f1.cel", b"late")


def test_a_batch_is_of_one_folder(tmp_path):
    (tmp_path / "sub").mkdir()
    batch = rk.FileBatch()
    batch.write(tmp_path / "a.cel", b"a")
    with pytest.raises(ValueError, match="a batch replaces files of one folder"):
        batch.write(tmp_path / "sub" / "b.cel", b"b")
    assert contents(tmp_path) == {} and list((tmp_path / "sub").iterdir()) == []


@pytest.mark.parametrize("fault", [
    "write 1 28",     # the first file's content: no space left
    "write 3 5",      # the third file's
    "syncfs 1 5",     # the one sync of the whole batch
    "fsync 2 5",      # the journal's commit line (its second sync)
    "linkat 2 5",     # keeping the second old file aside
    "renameat 2 5",   # the second file put in place
    "renameat 4 28",  # the last one
])
def test_a_failure_at_any_step_leaves_every_old_file(tmp_path, fault):
    for name, data in OLD.items():
        (tmp_path / name).write_bytes(data)
    done = run_writer(tmp_path, sorted(OLD) + ["g.cel"], fault)
    assert done.returncode == 3, done.stderr
    assert "no file of the batch was replaced" in done.stdout
    assert contents(tmp_path) == OLD  # no hidden name or journal left either


@pytest.mark.parametrize("step", ["syncfs 1", "renameat 1", "renameat 3", "unlinkat 1"])
def test_a_run_killed_during_the_commit_leaves_one_whole_set(tmp_path, step):
    for name, data in OLD.items():
        (tmp_path / name).write_bytes(data)
    names = sorted(OLD)
    killed = run_writer(tmp_path, names, step + " kill")
    assert killed.returncode == -9
    # The next batch in the folder first finishes what the killed one left.
    assert run_writer(tmp_path, ["later.cel"]).returncode == 0
    left = contents(tmp_path)
    assert left.pop("later.cel").startswith(b"later.cel")
    new = {name: name.encode() + b" " + bytes(40) for name in names}
    assert left in (OLD, new)


@pytest.mark.parametrize("call", ["write", "fsync", "syncfs", "linkat", "renameat", "unlinkat"])
@pytest.mark.parametrize("what", ["5", "kill"], ids=["fails", "is killed"])
def test_at_every_call_of_the_file_steps_the_folder_holds_one_whole_set(tmp_path, call, what):
    # Each call of the kind made by a batch's writes and commit, in turn, until
    # the count goes past the last one: the folder then holds the old files or
    # all the new ones, once a later batch has finished a journal left behind.
    names = sorted(OLD) + ["g.cel"]
    new = {name: name.encode() + b" " + bytes(40) for name in names}
    fired = tmp_path / "fired"
    folder = tmp_path / "set"
    for n in range(1, 60):
        if folder.exists():
            for p in folder.iterdir():
                p.unlink()
        else:
            folder.mkdir()
        for name, data in OLD.items():
            (folder / name).write_bytes(data)
        fired.unlink(missing_ok=True)
        done = run_writer(folder, names, f"{call} {n} {what}", fired)
        if not fired.exists():
            assert done.returncode == 0 and visible(folder) == new
            break
        assert done.returncode in (0, 3, -9), done.stderr
        if done.returncode == 3:
            assert visible(folder) == OLD, n
        assert run_writer(folder, ["later.cel"]).returncode == 0
        left = visible(folder)
        del left["later.cel"]
        assert left in (OLD, new), n
        if done.returncode == 0:
            assert left == new, n
    else:
        pytest.fail(f"{call} was still called at the 59th time")


def test_conversions_in_threads_give_what_they_give_one_at_a_time():
    pictures = []
    for k in range(8):
        p = rk.Picture(300 + k, 200, palette=rk.Palette.standard())
        for i in range(0, 300, 7):
            p.line(i, 0, 300 - i, 199, (i + k) % 256)
        pictures.append(rk.write_picture(p))
    serial = [rk.png_to_cel(png) for png in pictures]
    read = [rk.read_picture(png) for png in pictures]
    with ThreadPoolExecutor(4) as threads:
        assert list(threads.map(rk.png_to_cel, pictures)) == serial
        assert list(threads.map(rk.read_picture, pictures)) == read
        assert list(threads.map(rk.read_cel, serial)) == read
        assert list(threads.map(rk.write_picture, read)) == [rk.write_picture(p) for p in read]
        # Failures raised in a thread carry the converter's words.
        with pytest.raises(ValueError, match="'<bytes>': not a PNG file"):
            list(threads.map(rk.png_to_cel, [b"not a picture"] * 4))

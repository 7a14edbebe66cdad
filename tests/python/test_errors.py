"""Arguments the library would step past: refused with the right exception
and a message that says what was wanted, before anything is touched."""
import os
import subprocess
import sys

import numpy as np
import pytest

import rasterkit as rk

CASES = [
    (lambda: rk.dot(0, 0, 1, bytearray(100)), ValueError,
     "a frame buffer must hold 64000 bytes, not 100"),
    (lambda: rk.dot(0, 0, 1, bytes(64000)), TypeError, "fb must be a writable"),
    (lambda: rk.dot(0, 0, 1, np.zeros((200, 320), np.int32)), TypeError,
     "fb must hold one-byte items, not items of 4 bytes"),
    (lambda: rk.dot(0, 0, 1, np.zeros((320, 200), np.uint8)[:, ::2]), TypeError,
     "contiguous"),
    (lambda: rk.put1(0, 0, 0x0203, bytes(5), rk.FrameBuffer()), ValueError,
     "a block of this WxH must hold at least 6 bytes, not 5"),
    (lambda: rk.get1(0, 0, 0x0101, bytes(1), rk.FrameBuffer()), TypeError,
     "block must be a writable"),
    (lambda: rk.pal_set(bytes(767)), ValueError, "palette must hold 768 bytes, not 767"),
    (lambda: rk.Picture(3, 3, bytes(8)), ValueError,
     "pixels of this size must hold 9 bytes, not 8"),
    (lambda: rk.Picture(70000, 1), ValueError, "at most 65535 x 65535"),
    (lambda: rk.SPRITE(256, 1), ValueError, "the width of a sprite is at most 255"),
    (lambda: rk.Picture(4, 4).cut(2, 2, 3, 1), ValueError,
     r"the 3 x 1 rectangle at \(2, 2\) does not lie inside the 4 x 4 picture"),
    (lambda: rk.Palette([(1, 2, 3)]), ValueError, "256 .red, green, blue. triples"),
    (lambda: rk.Palette()[256], IndexError, "0-255"),
    (lambda: rk.fbox(0, 0, 1, 1, 1, "screen"), TypeError, "not str"),
]


@pytest.mark.parametrize("call, error, message", CASES)
def test_refused(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_a_refused_call_draws_nothing():
    fb = rk.FrameBuffer()
    with pytest.raises(ValueError):
        rk.put1(0, 0, 0x0203, bytes(5), fb)
    assert not np.asarray(fb).any()


def test_no_block_is_needed_for_an_empty_rectangle():
    fb = rk.FrameBuffer()
    rk.put1(0, 0, 0x0005, None, fb)
    rk.cel1(0, 0, 0x0500, b"", fb)
    assert not np.asarray(fb).any()


def test_far_heap_refusal_is_a_memory_error_or_a_zero():
    rk.far_heap.set_limit(rk.far_heap.bytes_in_use() + 10)
    try:
        with pytest.raises(MemoryError, match="far heap refused"):
            rk.SPRITE(10, 10)
        sprite = rk.SPRITE()
        assert sprite.allocate(10, 10) == 0
        assert (sprite.WxH, sprite.has_block) == (0x0A0A, False)
    finally:
        rk.far_heap.remove_limit()


def test_a_screenshot_that_cannot_be_written_is_an_os_error(tmp_path):
    with pytest.raises(OSError, match="the screenshot could not be written"):
        rk.screenshot(tmp_path / "no" / "shot.png")


# The machine is made, and its environment read, once per process: a fresh
# interpreter for each setting.
RUN_ENDED_SCRIPT = """
import rasterkit as rk
try:
    rk.on()
except rk.RunEnded as e:
    print(isinstance(e, RuntimeError), e.status, e.reason, e, sep="|")
print("went on")
"""


def test_a_bad_input_script_is_run_ended_and_the_script_goes_on(tmp_path):
    (tmp_path / "bad.txt").write_text("3 key a\n4 press thumb\n")
    for name, message in [
        ("bad.txt", "input script bad.txt: line 2: a button is left, right or middle"),
        ("missing.txt", "input script missing.txt: cannot be read"),
    ]:
        env = dict(os.environ, PCEMU_INPUT=name, PCEMU_DISPLAY="headless")
        done = subprocess.run([sys.executable, "-c", RUN_ENDED_SCRIPT], cwd=tmp_path, env=env,
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        caught, status, reason, text = done.stdout.splitlines()[0].split("|")
        assert (caught, status, reason) == ("True", "2", "bad_input_script")
        assert text.startswith(message), text
        assert done.stdout.splitlines()[1] == "went on"
        assert done.stderr == ""

"""Interactive programs in Python, headless: a program that paces itself by
the retrace and reads keys, played by an input script (its text, or a file)
to a screenshot; a program drawing on a 640 x 480 picture; the mouse driver;
the run ended once the script is played through."""
from pathlib import Path

import pytest

import rasterkit as rk

STEP = 10


def walker():
    """Moves a 10 x 10 box by the arrow keys, one step a key, until Esc; each
    frame drawn whole after the retrace. Gives where the box ended."""
    x, y = 100, 50
    moves = {0x4B: (-STEP, 0), 0x4D: (STEP, 0), 0x48: (0, -STEP), 0x50: (0, STEP)}
    with rk.mode13h() as fb:
        while True:
            rk.wait_retrace()
            while rk.key_pressed():
                ascii, scan = rk.read_key()
                if scan == 0x01:
                    return x, y
                dx, dy = moves.get(scan, (0, 0))
                x, y = x + dx, y + dy
            fb.clear()
            fb.fbox(x, y, x + 9, y + 9, 4)
            fb.text(0, 0, 15, f"{x},{y}")


def expected_screen(x, y):
    fb = rk.FrameBuffer()
    fb.fbox(x, y, x + 9, y + 9, 4)
    fb.text(0, 0, 15, f"{x},{y}")
    return fb.tobytes()


@pytest.fixture
def fresh_machine():
    rk.reset_machine()
    yield
    rk.reset_machine()


@pytest.mark.parametrize("as_file", [False, True])
def test_a_script_plays_the_program_to_its_screenshot(fresh_machine, tmp_path, as_file):
    shot = tmp_path / "shot.png"
    script = (f"5 key right\n+1 key right\n+1 key down\n# a comment line\n"
              f"+1 key left\n+1 key up\n+1 key up\n30 screenshot {shot}\n40 key esc\n")
    if as_file:
        path = tmp_path / "walk.keys"
        path.write_text(script)
        rk.play_script(path)
    else:
        rk.play_script(script)
    assert walker() == (100 + STEP, 50 - STEP)
    picture = rk.read_picture(shot)
    assert picture.size == (320, 200)
    assert picture.tobytes() == expected_screen(100 + STEP, 50 - STEP)
    assert rk.mode() == 3  # the with block gave text mode back


def test_a_program_waiting_for_keys_after_its_script_is_ended(fresh_machine):
    rk.play_script("3 type ok\n")
    typed = []
    with pytest.raises(rk.RunEnded) as ended:
        while True:
            typed.append(chr(rk.read_key()[0]))
    assert typed == ["o", "k"]
    assert ended.value.reason == "input_ended"


def test_a_program_draws_on_a_large_picture_from_scripted_keys(fresh_machine, tmp_path):
    # Each key typed draws its character at the next place on a 640 x 480
    # picture; Enter saves a screenshot of the picture and ends.
    rk.play_script("2 type Hello\n+6 key enter\n")
    picture = rk.Picture(640, 480, palette=rk.Palette.standard())
    picture.box(0, 0, 639, 479, 9)
    x = 610
    while True:
        ascii, scan = rk.read_key()
        if ascii == 13:
            break
        picture.write_text(x, 470, 14, bytes([ascii]), paper=1)
        x += 8
    picture.save(tmp_path / "big.png")

    saved = rk.read_picture(tmp_path / "big.png")
    assert saved.size == (640, 480)
    expected = rk.Picture(640, 480, palette=rk.Palette.standard())
    expected.box(0, 0, 639, 479, 9)
    expected.write_text(610, 470, 14, "Hello", paper=1)
    assert saved == expected
    # The last character ran past the right edge: clipped, not wrapped to
    # the next row's start.
    assert saved.point(639, 475) in (1, 14)
    assert saved.point(0, 471) == 9 and saved.tobytes()[471 * 640 + 1:471 * 640 + 10] == bytes(9)


def test_held_keys_and_the_clock_follow_the_frames(fresh_machine):
    rk.play_script("3 down left\n6 up left\n")
    held = []
    for _ in range(8):
        rk.wait_retrace()
        held.append((rk.frame(), rk.key_held("left"), rk.key_held(0x14B)))  # the grey Left key
    assert [f for f, _, _ in held] == list(range(1, 9))
    assert [h for _, h, _ in held] == [False, False, True, True, True, False, False, False]
    assert all(a == b for _, a, b in held)
    assert rk.milliseconds() == 8 * 1000 // 70
    start = rk.frame()
    rk.delay(100)
    assert rk.frame() - start >= 7


def test_the_mouse_driver_follows_the_scripted_pointer(fresh_machine):
    assert rk.mouse_reset() == (True, 3)
    rk.play_script("2 mouse 40 30\n3 press left\n")
    for _ in range(4):
        rk.wait_retrace()
    assert rk.mouse_state() == (1, 40, 30)
    ax, bx, cx, dx = rk.int33(3)
    assert (bx, cx, dx) == (1, 80, 30)  # the driver's x is twice the pixel's


@pytest.mark.parametrize("call, error, words", [
    (lambda: rk.play_script("5 jump up\n"), ValueError, "<script>: line 1"),
    (lambda: rk.play_script("5 key lefft\n", name="keys"), ValueError, 'keys: line 1.*"left"'),
    (lambda: rk.play_script(Path("/nonexistent/keys")), FileNotFoundError, "keys"),
    (lambda: rk.play_script(b"5 key a"), TypeError, "its text as a str, or a path"),
    (lambda: rk.key_held("lefft"), ValueError, 'no key is named "lefft"; did you mean "left"'),
    (lambda: rk.key_held(None), TypeError, "a key is named by a str"),
    (lambda: rk.key_held(0x10000), ValueError, "0-FFFFh"),
])
def test_refused_input_says_why(fresh_machine, call, error, words):
    with pytest.raises(error, match=words):
        call()


def test_a_path_given_as_a_str_is_read_as_a_script_with_a_hint(fresh_machine, tmp_path):
    path = tmp_path / "keys"
    path.write_text("5 key a\n")
    with pytest.raises(ValueError, match="give a file as a pathlib.Path"):
        rk.play_script(str(path))

"""Every drawing routine, rectangle transfer, DAC call and sprite operation,
run through the module and through the C++ library on the same script:
frame buffers, screen, block, palette, DAC and results must agree byte for
byte, clipping included."""
import pytest

import rasterkit as rk

SCRIPTS = {
    "dots and points, clipped": """
        fill F 3
        dot 0 0 7 F
        dot 319 199 8 F
        dot -1 5 9 F
        dot 320 5 9 F
        dot 5 257 10 F
        dot 7 -56 11 F
        point 319 199 F
        point 320 0 F
        point -1 0 F
        point 5 257 F
        point 0 200 F
    """,
    "runs and boxes": """
        hline 10 1 3 5 F
        hline -20 400 199 6 F
        hline 5 9 300 7 F
        vline 4 150 2 8 F
        vline 319 -5 250 9 F
        vline 320 0 10 9 F
        fbox 10 10 40 20 11 F
        fbox 40 40 30 30 12 F
        fbox -10 -10 5 5 13 F
        fbox 300 190 400 260 14 F
        box 60 60 20 30 15 F
        box -5 -5 330 210 16 F
        filled_box 120 90 100 70 17 F
        filled_box 310 195 330 205 18 F
    """,
    "lines, circles and ellipses": """
        line 0 0 10 5 1 F
        line 10 5 0 0 2 S
        line -50 -50 400 300 3 F
        line 160 100 160 100 4 F
        line 319 0 0 199 5 F
        line 5 190 5 260 6 F
        circle 160 100 50 7 F
        circle 10 10 30 8 F
        circle 300 100 20 9 F
        circle 100 100 0 10 F
        circle 100 100 -4 11 F
        circle 160 100 90 12 F
        ellipse 160 100 60 20 13 F
        ellipse 0 0 40 80 14 F
        ellipse 200 50 0 30 15 F
        ellipse 200 50 30 0 16 F
        ellipse 50 150 -3 10 17 F
    """,
    "rectangle transfers, clipped": """
        fill B 7
        fill F 1
        put1 10 10 1029 F
        put1 -3 -2 2565 F
        put1 315 196 2565 F
        put1 0 0 65535 S
        put1 5 5 5 F
        cel1 100 100 3333 F
        cel1 -200 50 65535 F
        inv1 50 150 4112 F
        inv1 318 -5 4112 S
        get1 2 3 2056 F
        get1 -4 190 4112 F
        put1 200 100 1287 S
        get1 310 195 65535 S
    """,
    "whole-screen and partial blits": """
        fill F 9
        fill S 2
        putblit 10 20 5130 F
        putblit -5 -5 2570 F
        putblit 315 195 2570 F
        partial_blit 100 100 300 20 F
        partial_blit 50 190 20 20 F
        blit_to F
        fill F 4
        blit_from F
        clear F
    """,
    "mode sets and the DAC": """
        on
        fill P 5
        pal_set
        rgb 3 63 0 32
        sum_to_grey 0 255
        pal_get
        dot 1 1 4 S
    """,
    "mode 13h and back": """
        fill S 6
        on
        dot 3 3 1 S
        sum_to_grey 10 20
        off
    """,
    "sprites": """
        fill B 11
        fill F 5
        sprite 0 7 5
        sprite 1 255 255
        sprite 2 0 0
        block_put_sprite 0 -3 -2 F
        cel_put_sprite 0 316 197 F
        inverse_put_sprite 0 100 100 F
        block_put_sprite 1 200 100 S
        get_sprite 0 2 2 F
        get_sprite 1 -100 -100 F
        block_put_sprite 2 5 5 F
    """,
}


@pytest.mark.parametrize("name", SCRIPTS)
def test_same_result_as_the_library(same_as_cpp, name):
    same_as_cpp(SCRIPTS[name])


def test_screenshots_are_the_same_file(same_as_cpp, tmp_path):
    script = """
        on
        fill P 2
        pal_set
        fill S 3
        screenshot {}
    """
    from conftest import run_reference, run_module
    run_reference(script.format(tmp_path / "cpp.png"))
    run_module(script.format(tmp_path / "py.png"))
    assert (tmp_path / "py.png").read_bytes() == (tmp_path / "cpp.png").read_bytes()


def test_methods_and_keywords_draw_what_the_functions_do():
    by_function = rk.FrameBuffer()
    rk.fbox(10, 20, 30, 40, 5, by_function)
    rk.line(0, 0, 300, 150, 6, by_function)
    rk.circle(100, 100, 30, 7, by_function)
    rk.put1(5, 5, 0x0302, bytes(range(6)), by_function)

    by_method = rk.FrameBuffer()
    by_method.fbox(10, 20, 30, 40, 5)
    by_method.line(x1=0, y1=0, x2=300, y2=150, colour=6)
    rk.circle(xc=100, yc=100, r=30, colour=7, fb=by_method)
    by_method.put1(5, 5, WxH=0x0302, block=bytes(range(6)))
    assert by_method == by_function
    assert by_method.point(5, 5) == 0 and by_method.point(6, 6) == 4


def test_any_buffer_of_64000_bytes_is_a_frame_buffer():
    raw = bytearray(rk.FRAME_BYTES)
    rk.fbox(1, 1, 2, 2, 9, raw)
    fb = rk.FrameBuffer()
    rk.fbox(1, 1, 2, 2, 9, fb)
    assert bytes(raw) == fb.tobytes()
    assert rk.point(1, 2, bytes(raw)) == 9


def test_screen_is_display_memory():
    rk.reset_machine()
    rk.on()
    screen = rk.screen()
    assert screen.is_screen and not rk.FrameBuffer().is_screen
    rk.fbox(0, 0, 9, 9, 3, screen)
    shown = rk.screenshot()
    assert shown.width == 320 and shown.height == 200
    assert shown.tobytes() == screen.tobytes()
    copy = rk.FrameBuffer()
    rk.blit_to(copy)
    assert copy == screen and copy.copy() == copy
    rk.off()
    assert rk.mode() == 3

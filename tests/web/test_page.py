"""The page in the browser: a file dropped on it is shown on the canvas as
the native program shows it, with the header fields `celconv info` gives;
its buttons give the native tools' bytes for download; failures show the
tool's message; the example runs in the canvas; the layout fits a phone; and
the page asks for nothing but its own files."""

import io
import time
from pathlib import Path

import numpy as np
import pytest
from PIL import Image
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

from kit_browser import JS_HELPERS, b64, unb64
from kit_fixtures import run_native


def jobs(browser):
    return int(browser.driver.execute_script("return document.body.dataset.jobs || '0'"))


def wait_for(browser, condition, what, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if browser.driver.execute_script(f"return {condition}"):
            return
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


def after_job(browser, action):
    """Does `action` and waits until the page has finished what it set off."""
    before = jobs(browser)
    action()
    wait_for(browser, f"Number(document.body.dataset.jobs) > {before} && "
                      "document.body.dataset.state === 'idle'", "the page's work")


def drop(browser, name, data):
    browser.call(JS_HELPERS + """
        const dt = new DataTransfer();
        dt.items.add(new File([fromB64(args[0])], args[1]));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true }));
    """, b64(data), name)


def drop_and_wait(browser, name, data):
    after_job(browser, lambda: drop(browser, name, data))


def click(browser, element_id):
    browser.driver.find_element(By.ID, element_id).click()


def text_of(browser, element_id):
    return browser.driver.execute_script(
        f"return document.getElementById('{element_id}').textContent")


def canvas_rgb(browser):
    r = browser.call(JS_HELPERS + """
        const c = document.getElementById('screen');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        return { w: c.width, h: c.height, data: toB64(d) };
    """)
    rgba = np.frombuffer(unb64(r["data"]), dtype=np.uint8).reshape(r["h"], r["w"], 4)
    return rgba[:, :, :3]


def shown_at_4_to_3(png_bytes, k):
    """A native screenshot (320 x 200, indexed) as the page must paint it at
    scale k: columns widened k times, canvas row r showing row r*200/240k."""
    img = Image.open(io.BytesIO(png_bytes))
    assert img.size == (320, 200) and img.mode == "P"
    rgb = np.asarray(img.convert("RGB"))
    rows = (np.arange(240 * k) * 200) // (240 * k)
    return np.repeat(rgb[rows], k, axis=1)


def native_screen(name, data, *extra):
    """What the native viewer shows of the file, drawn once as the page has
    it drawn."""
    r = run_native("rasterview", ["--still", *extra, "--screenshot", "screen.png", name],
                   {name: data})
    assert r["status"] == 0, r["stderr"]
    return r["files"]["screen.png"]


def assert_canvas_shows(browser, screenshot):
    got = canvas_rgb(browser)
    k = got.shape[1] // 320
    assert got.shape == (240 * k, 320 * k, 3)
    want = shown_at_4_to_3(screenshot, k)
    differing = np.argwhere((got != want).any(axis=2))
    assert len(differing) == 0, f"{len(differing)} canvas pixels differ, first at {differing[0]}"


@pytest.mark.parametrize("name", ["tile.cel", "small.cel", "full.cel", "picture.pcx",
                                  "small.pcx", "sixteen.pcx", "picture.gif", "picture.bmp",
                                  "default.pal", "sprites.rsd", "big.png", "colours.gpl",
                                  "colours-jasc.pal"])
def test_a_dropped_file_is_shown_as_natively_with_its_fields(browser, fixtures, name):
    drop_and_wait(browser, name, fixtures[name])
    assert text_of(browser, "message") == ""
    assert_canvas_shows(browser, native_screen(name, fixtures[name]))
    info = run_native("celconv", ["info", name], {name: fixtures[name]})
    assert text_of(browser, "info") == info["stdout"].decode()


@pytest.mark.parametrize("name, commands", [
    ("full.cel", ["cel-to-png", "cel-to-pcx", "cel-to-pal"]),
    ("big.png", ["png-to-cel", "png-to-pcx", "png-to-pal", "sheet-to-rsd"]),
    ("picture.gif", ["png-to-cel", "png-to-pcx", "png-to-pal", "sheet-to-rsd", "gif-to-rsd"]),
    ("picture.bmp", ["png-to-cel", "png-to-pcx", "png-to-pal", "sheet-to-rsd"]),
    ("sixteen.pcx", ["pcx-to-png", "pcx-to-cel", "pcx-to-pal"]),
    ("default.pal", ["pal-to-png", "pal-convert"]),
    ("colours.gpl", ["pal-convert"]),
    ("colours-jasc.pal", ["pal-convert"]),
    ("sprites.rsd", ["rsd-to-cels", "rsd-to-pngs", "rsd-to-sheet", "rsd-to-gif"]),
])
def test_every_kind_shown_is_offered_its_commands(browser, fixtures, name, commands):
    drop_and_wait(browser, name, fixtures[name])
    options = [o.text for o in Select(browser.driver.find_element(By.ID, "convert-to")).options]
    assert options == commands
    assert not browser.driver.find_element(By.ID, "view").get_attribute("disabled")


def test_a_palette_converted_from_text_is_the_native_file(browser, fixtures, downloads):
    jasc = fixtures["colours-jasc.pal"]
    drop_and_wait(browser, "colours-jasc.pal", jasc)
    after_job(browser, lambda: click(browser, "convert"))
    want = run_native("celconv", ["pal-convert", "colours-jasc.pal", "colours-jasc-kit.pal"],
                      {"colours-jasc.pal": jasc})
    assert want["status"] == 0, want["stderr"]
    assert download(browser, downloads, "colours-jasc-kit.pal") == \
        want["files"]["colours-jasc-kit.pal"]


def test_bytes_of_no_kind_are_refused_in_the_tools_words(browser, fixtures):
    drop_and_wait(browser, "noise.bin", fixtures["noise.bin"])
    want = run_native("rasterview", ["noise.bin"], {"noise.bin": fixtures["noise.bin"]})
    assert want["status"] == 1
    reason = want["stderr"].decode().strip().removeprefix("rasterview: ")
    assert text_of(browser, "message") == reason
    assert browser.driver.find_element(By.ID, "view").get_attribute("disabled")


def sprite_shown(browser):
    field = browser.driver.find_element(By.ID, "sprite-field").get_attribute("value")
    return f"{field} {text_of(browser, 'sprite-number')}"


def test_an_rsd_set_is_paged_through(browser, fixtures):
    drop_and_wait(browser, "sprites.rsd", fixtures["sprites.rsd"])
    # Numbered from 1, as the viewer's line of text numbers them.
    assert sprite_shown(browser) == "1 of 2"
    after_job(browser, lambda: click(browser, "next"))
    assert sprite_shown(browser) == "2 of 2"
    assert_canvas_shows(browser, native_screen("sprites.rsd", fixtures["sprites.rsd"],
                                               "--sprite", "1"))
    after_job(browser, lambda: click(browser, "prev"))
    assert_canvas_shows(browser, native_screen("sprites.rsd", fixtures["sprites.rsd"],
                                               "--sprite", "0"))


def test_a_png_is_shown_as_itself(browser, fixtures):
    drop_and_wait(browser, "tile.png", fixtures["tile.png"])
    assert text_of(browser, "message") == ""
    assert_canvas_shows(browser, native_screen("tile.png", fixtures["tile.png"]))


def test_a_file_opened_through_the_file_chooser_is_shown(browser, fixtures, tmp_path):
    path = tmp_path / "chosen.cel"
    path.write_bytes(fixtures["small.cel"])
    after_job(browser, lambda: browser.driver.find_element(By.ID, "open").send_keys(str(path)))
    assert text_of(browser, "file-name") == "chosen.cel"
    assert_canvas_shows(browser, native_screen("chosen.cel", fixtures["small.cel"]))


def download(browser, downloads, name):
    """Clicks the result link called `name` and returns the file saved (a
    name in a folder is saved with a dash for the slash)."""
    target = Path(downloads) / name.replace("/", "-")
    target.unlink(missing_ok=True)
    links = browser.driver.find_elements(By.CSS_SELECTOR, "#results a")
    matching = [a for a in links if a.text == name]
    assert matching, f"no result {name} among {[a.text for a in links]}"
    matching[-1].click()
    end = time.monotonic() + 20
    while time.monotonic() < end:
        if target.exists() and not Path(str(target) + ".crdownload").exists():
            return target.read_bytes()
        time.sleep(0.05)
    raise AssertionError(f"{name} was not downloaded")


def test_shear_grey_and_png_download_are_the_native_bytes(browser, fixtures, downloads):
    tile = fixtures["tile.cel"]
    sheared = run_native("tiltbig", ["t.cel"], {"t.cel": tile})["files"]["t.cel"]
    grey = run_native("greyout", ["t.cel"], {"t.cel": sheared})["files"]["t.cel"]
    png = run_native("celconv", ["cel-to-png", "t.cel", "t.png"], {"t.cel": grey})["files"]["t.png"]

    drop_and_wait(browser, "tile.cel", tile)
    after_job(browser, lambda: click(browser, "shear"))
    assert text_of(browser, "file-name") == "tile-sheared.cel"
    assert_canvas_shows(browser, native_screen("tile-sheared.cel", sheared))
    after_job(browser, lambda: click(browser, "grey"))
    assert text_of(browser, "file-name") == "tile-sheared-grey.cel"
    Select(browser.driver.find_element(By.ID, "convert-to")).select_by_visible_text("cel-to-png")
    after_job(browser, lambda: click(browser, "convert"))

    assert download(browser, downloads, "tile-sheared.cel") == sheared
    assert download(browser, downloads, "tile-sheared-grey.cel") == grey
    assert download(browser, downloads, "tile-sheared-grey.png") == png


def test_every_conversion_of_a_kind_is_offered_and_gives_the_native_files(browser, fixtures,
                                                                          downloads):
    drop_and_wait(browser, "sprites.rsd", fixtures["sprites.rsd"])
    Select(browser.driver.find_element(By.ID, "convert-to")).select_by_visible_text("rsd-to-pngs")
    after_job(browser, lambda: click(browser, "convert"))
    want = run_native("celconv", ["rsd-to-pngs", "sprites.rsd", "sprites"],
                      {"sprites.rsd": fixtures["sprites.rsd"]})["files"]
    for name in ["sprites/000.png", "sprites/001.png"]:
        assert download(browser, downloads, name) == want[name]


def without_program(message, program):
    text = message.decode().strip()
    assert text.startswith(f"{program}: "), text
    return text.removeprefix(f"{program}: ")


def test_a_tool_failure_shows_its_message(browser, fixtures):
    # A CEL cut off one byte short of its pixels, made by the converter from
    # a PNG: greyout refuses it.
    img = Image.new("P", (30, 4))
    buf = io.BytesIO()
    img.save(buf, format="PNG")
    cut = run_native("celconv", ["png-to-cel", "w.png", "w.cel"],
                     {"w.png": buf.getvalue()})["files"]["w.cel"][:-1]
    drop_and_wait(browser, "cut.cel", cut)
    after_job(browser, lambda: click(browser, "grey"))
    want = run_native("greyout", ["cut.cel"], {"cut.cel": cut})
    assert want["status"] == 1
    # The line that names the file and the reason (standard error), where the
    # tool gives one as well as its one line on standard output, without the
    # program's name, which a page user never typed.
    assert text_of(browser, "message") == \
        without_program(want["stderr"] or want["stdout"], "greyout")

    drop_and_wait(browser, "broken.cel", fixtures["broken.cel"])
    want = run_native("celconv", ["info", "broken.cel"], {"broken.cel": fixtures["broken.cel"]})
    assert text_of(browser, "message") == without_program(want["stderr"], "celconv")
    assert browser.driver.find_element(By.ID, "shear").get_attribute("disabled")


def test_shear_is_offered_only_for_the_sizes_it_takes(browser, fixtures):
    drop_and_wait(browser, "picture.pcx", fixtures["picture.pcx"])
    assert browser.driver.find_element(By.ID, "shear").get_attribute("disabled")
    drop_and_wait(browser, "small.cel", fixtures["small.cel"])
    assert not browser.driver.find_element(By.ID, "shear").get_attribute("disabled")


def held(browser, key, seconds):
    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(browser.driver).key_down(key).perform()
    time.sleep(seconds)
    ActionChains(browser.driver).key_up(key).perform()


def test_the_example_plays_in_the_canvas_with_the_keyboard(browser):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    ended = browser.driver.execute_script("return Number(document.body.dataset.programsEnded || 0)")
    click(browser, "demo")
    wait_for(browser, "!document.getElementById('stop').hidden", "the example to start")
    # The show takes 225 frames (3.2 s at 70 Hz); then the game takes the keys.
    time.sleep(4.0)
    before = canvas_rgb(browser)
    held(browser, Keys.ARROW_RIGHT, 0.4)
    time.sleep(0.2)
    after = canvas_rgb(browser)
    moved = np.argwhere((before != after).any(axis=2))
    assert len(moved) > 0, "the ball did not move with the arrow key"
    ActionChains(browser.driver).send_keys(Keys.ESCAPE).perform()
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended}",
             "the example to end on Escape", timeout=10)
    assert text_of(browser, "message") == ""


def test_the_example_shows_in_the_page_what_it_shows_natively(browser):
    # The scene's screenshot, taken at a fixed frame of the show, through
    # rasterkit.mjs with the canvas as the window; Escape, once the game has
    # begun, ends the run.
    r = browser.call(JS_HELPERS + """
        const { start } = await import('./rasterkit.mjs');
        let instance = null;
        const timer = setInterval(() => {
          if (instance) instance.input.push({ kind: 'key_down', code: 'Escape' },
                                            { kind: 'key_up', code: 'Escape' });
        }, 4000);
        const r = await start('rasterdemo', ['--window', '--screenshot', 'scene.png'], {}, {
          canvasSize: () => [320, 240], present: () => {},
          module: (m) => { m.input = []; instance = m; } });
        clearInterval(timer);
        return { status: r.status, stderr: r.stderr, files: filesOut(r.files) };
    """)
    assert r["status"] == 0, r["stderr"]
    native = run_native("rasterdemo", ["--screenshot", "scene.png"], {"keys.txt": b"230 key esc\n"},
                        env={"PCEMU_INPUT": "keys.txt"})
    assert native["status"] == 0, native["stderr"]
    assert unb64(r["files"]["scene.png"]) == native["files"]["scene.png"]


def test_the_example_stops_at_once_when_asked(browser):
    ended = browser.driver.execute_script("return Number(document.body.dataset.programsEnded || 0)")
    click(browser, "demo")
    wait_for(browser, "!document.getElementById('stop').hidden", "the stop button")
    time.sleep(0.3)
    click(browser, "stop")
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended}",
             "the example to stop", timeout=5)
    assert text_of(browser, "message") == ""


def test_the_layout_fits_a_phone(browser, fixtures):
    driver = browser.driver
    size = driver.get_window_size()
    try:
        driver.set_window_size(375, 740)
        drop_and_wait(browser, "tile.cel", fixtures["tile.cel"])
        overflow = driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        assert overflow <= 0
        width = driver.execute_script("return document.getElementById('screen').width")
        assert width == 320
    finally:
        driver.set_window_size(size["width"], size["height"])


def test_the_page_asks_for_nothing_but_its_own_files(browser, server):
    urls = browser.driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name)")
    assert urls
    assert all(u.startswith(server.url) for u in urls), urls
    served = {p.name for p in Path(server.folder).iterdir()}
    assert {u[len(server.url):] for u in urls} <= served


def test_a_shown_file_is_painted_again_at_the_new_scale_on_resize(browser, fixtures):
    driver = browser.driver
    size = driver.get_window_size()
    drop_and_wait(browser, "picture.pcx", fixtures["picture.pcx"])
    try:
        # The viewer draws it again for the new size.
        after_job(browser, lambda: driver.set_window_size(375, 740))
        wait_for(browser, "document.getElementById('screen').width === 320", "the smaller canvas")
        assert_canvas_shows(browser, native_screen("picture.pcx", fixtures["picture.pcx"]))
    finally:
        after_job(browser, lambda: driver.set_window_size(size["width"], size["height"]))
    wait_for(browser, "document.getElementById('screen').width > 320", "the larger canvas")
    assert_canvas_shows(browser, native_screen("picture.pcx", fixtures["picture.pcx"]))


def move_pointer_to(browser, x, y):
    """Moves the real pointer over the canvas to picture pixel (x, y)."""
    from selenium.webdriver.common.action_chains import ActionChains
    canvas = browser.driver.find_element(By.ID, "screen")
    w = browser.driver.execute_script("return document.getElementById('screen').width")
    k = w // 320
    cx = x * k + k // 2
    cy = int((y + 0.5) * 240 * k / 200)
    ActionChains(browser.driver).move_to_element_with_offset(
        canvas, cx - w // 2, cy - (240 * k) // 2).perform()


def assert_canvas_comes_to_show(browser, screenshot, cursor, timeout=10):
    """Waits until the canvas shows the native screenshot everywhere but the
    mouse cursor's box (the window paints the cursor; screenshots never
    hold it)."""
    want_cache = {}
    end = time.monotonic() + timeout
    while True:
        got = canvas_rgb(browser)
        k = got.shape[1] // 320
        if k not in want_cache:
            want_cache[k] = shown_at_4_to_3(screenshot, k)
        want = want_cache[k]
        differs = (got != want).any(axis=2)
        x, y = cursor
        differs[int(y * 1.2 * k) - k:int((y + 20) * 1.2 * k) + k, x * k - k:(x + 16) * k] = False
        n = int(differs.sum())
        if n == 0:
            return
        if time.monotonic() > end:
            Image.fromarray(got).save("/tmp/rv-got.png")
            Image.fromarray(want).save("/tmp/rv-want.png")
            ys, xs = np.nonzero(differs)
            raise AssertionError(f"{n} canvas pixels still differ from the native screen, "
                                 f"in x {xs.min()}-{xs.max()}, y {ys.min()}-{ys.max()}")
        time.sleep(0.05)


def test_rasterview_runs_in_the_canvas_with_the_keyboard_and_mouse(browser, fixtures):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    files = {"sprites.rsd": fixtures["sprites.rsd"]}
    # The pointer over a pixel of the sprite (the line of text then gives
    # it), once the viewer's mouse driver is in; then the next sprite.
    script = "30 mouse 150 120\n34 key right\n50 screenshot next.png\n52 key esc\n"
    native = run_native("rasterview", ["sprites.rsd"],
                        {**files, "keys.txt": script.encode()}, env={"PCEMU_INPUT": "keys.txt"})
    assert native["status"] == 0, native["stderr"]

    drop_and_wait(browser, "sprites.rsd", files["sprites.rsd"])
    ended = browser.driver.execute_script("return Number(document.body.dataset.programsEnded || 0)")
    click(browser, "view")
    wait_for(browser, "!document.getElementById('stop').hidden", "rasterview to start")
    time.sleep(0.6)
    move_pointer_to(browser, 150, 120)
    time.sleep(0.2)
    ActionChains(browser.driver).send_keys(Keys.ARROW_RIGHT).perform()
    assert_canvas_comes_to_show(browser, native["files"]["next.png"], (150, 120))
    ActionChains(browser.driver).send_keys(Keys.ESCAPE).perform()
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended}",
             "rasterview to end on Escape", timeout=10)
    assert text_of(browser, "message") == ""

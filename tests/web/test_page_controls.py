"""The page's controls in the browser: every command with its options gives
the native converter's files (several as one zip of them), a keyboard alone
reaches and works every control, axe-core finds nothing serious, names
beginning with a dash are names, the page's pixel limit is the tools' and
is told in the page's words, a picture too large for a tab leaves the page
responsive and can be cancelled, and the screen's program can be worked
from on-screen keys and gives way to the file shown when it ends."""

import io
import re
import struct
import time
import zipfile
import zlib
from pathlib import Path

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from kit_browser import JS_HELPERS, b64, unb64
from kit_fixtures import SOURCE_DIR, run_native
from test_page import (after_job, assert_canvas_shows, canvas_rgb, click, drop, drop_and_wait,
                       native_screen, text_of, wait_for, without_program)


def choose_palette(browser, tmp_path, name, data):
    path = tmp_path / name
    path.write_bytes(data)
    browser.driver.find_element(By.ID, "palette-open").send_keys(str(path))
    wait_for(browser, f"document.getElementById('palette-name')?.textContent === {name!r}",
             "the palette file to be taken")


def set_fields(browser, command, values, ending=None):
    """Chooses `command` and fills its option fields as a user would, the
    others left at their defaults."""
    missing = browser.call("""
        const [command, values, ending] = args;
        const select = document.getElementById('convert-to');
        select.value = command;
        select.dispatchEvent(new Event('change', { bubbles: true }));
        for (const field of document.querySelectorAll('[data-option]')) {
          if (field.type === 'checkbox') field.checked = false;
          else if (field.tagName === 'SELECT') field.selectedIndex = 0;
          else field.value = '';
        }
        const missing = [];
        for (const [option, v] of Object.entries(values)) {
          const field = document.querySelector(`[data-option="${option}"]`);
          if (!field) { missing.push(option); continue; }
          if (field.type === 'checkbox') field.checked = v; else field.value = v;
        }
        if (ending) document.getElementById('ending').value = ending;
        return select.value === command ? missing : ['the command ' + command];
    """, command, values, ending)
    assert missing == [], f"the page offers no field for {missing}"


def last_results(browser):
    """The files of the last run's results, by the names their links show
    (the zip under its own name too)."""
    files = browser.call(JS_HELPERS + """
        const group = document.querySelector('#results > li:last-child');
        const out = {};
        for (const a of group.querySelectorAll('a')) {
          out[a.textContent] = toB64(new Uint8Array(await (await fetch(a.href)).arrayBuffer()));
        }
        return out;
    """)
    return {name: unb64(data) for name, data in files.items()}


def zip_members(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        assert z.testzip() is None
        return {i.filename: z.read(i) for i in z.infolist()}


@pytest.fixture(scope="module")
def inputs(fixtures):
    """The fixtures, with a swatch picture and an animation, which the
    converter reads back into a palette and a set."""
    swatch = run_native("celconv", ["pal-to-png", "p.pal", "p.png"], {"p.pal": fixtures["default.pal"]})
    frames = run_native("celconv", ["rsd-to-gif", "s.rsd", "s.gif"], {"s.rsd": fixtures["sprites.rsd"]})
    return {**fixtures, "swatch.png": swatch["files"]["p.png"], "frames.gif": frames["files"]["s.gif"]}


# Each command with options set in its fields, and the native command line
# that must give the same files: (input, command, fields, ending, palette
# file, native arguments after the command).
COMMANDS = [
    ("full.cel", "cel-to-png", {"--scale": "2", "--aspect": True, "--transparent": True}, ".png",
     None, ["--scale", "2", "--aspect", "--transparent", "full.cel", "full.png"]),
    ("full.cel", "cel-to-png", {}, ".gif", None, ["full.cel", "full.gif"]),
    ("full.cel", "cel-to-pcx", {}, None, None, ["full.cel", "full.pcx"]),
    ("full.cel", "cel-to-pal", {"--form": "gpl"}, None, None,
     ["--form", "gpl", "full.cel", "full.gpl"]),
    ("big.png", "png-to-cel", {"--nearest": True}, None, "default.pal",
     ["--nearest", "--palette", "default.pal", "big.png", "big.cel"]),
    ("picture.bmp", "png-to-pcx", {"--alpha-threshold": "128", "--opaque-zero": True}, None, None,
     ["--alpha-threshold", "128", "--opaque-zero", "picture.bmp", "picture.pcx"]),
    ("swatch.png", "png-to-pal", {}, None, None, ["swatch.png", "swatch.pal"]),
    ("big.png", "sheet-to-rsd", {"--grid": "60x45", "--count": "5", "--trim": True}, None, None,
     ["--grid", "60x45", "--count", "5", "--trim", "big.png", "big.rsd"]),
    ("frames.gif", "gif-to-rsd", {}, None, None, ["frames.gif", "frames.rsd"]),
    ("picture.pcx", "pcx-to-png", {"--scale": "3"}, ".bmp", None,
     ["--scale", "3", "picture.pcx", "picture.bmp"]),
    ("picture.pcx", "pcx-to-cel", {"--levels": "6", "--nearest": True}, None, "default.pal",
     ["--levels", "6", "--nearest", "--palette", "default.pal", "picture.pcx", "picture.cel"]),
    ("sixteen.pcx", "pcx-to-pal", {"--form": "jasc"}, None, None,
     ["--form", "jasc", "sixteen.pcx", "sixteen-jasc.pal"]),
    ("default.pal", "pal-to-png", {}, ".bmp", None, ["default.pal", "default.bmp"]),
    ("default.pal", "pal-convert", {"--form": "8bit", "--levels": "6"}, None, None,
     ["--form", "8bit", "--levels", "6", "default.pal", "default-8bit.pal"]),
    ("colours.gpl", "pal-convert", {"--form": "swatch"}, None, None,
     ["--form", "swatch", "colours.gpl", "colours-swatch.png"]),
    ("sprites.rsd", "rsd-to-cels", {}, None, "colours.gpl",
     ["--palette", "colours.gpl", "sprites.rsd", "sprites"]),
    ("sprites.rsd", "rsd-to-pngs", {"--transparent": True}, None, None,
     ["--transparent", "sprites.rsd", "sprites"]),
    ("sprites.rsd", "rsd-to-sheet", {"--columns": "1", "--transparent": True}, ".png", None,
     ["--columns", "1", "--transparent", "sprites.rsd", "sprites.png"]),
    ("sprites.rsd", "rsd-to-gif", {"--delay": "50"}, None, None,
     ["--delay", "50", "sprites.rsd", "sprites.gif"]),
]


@pytest.mark.parametrize("name, command, fields, ending, palette, native_args", COMMANDS,
                         ids=[f"{c[1]}-{i}" for i, c in enumerate(COMMANDS)])
def test_each_command_with_its_options_gives_the_native_files(
        browser, inputs, tmp_path, name, command, fields, ending, palette, native_args):
    drop_and_wait(browser, name, inputs[name])
    if palette:
        choose_palette(browser, tmp_path, palette, inputs[palette])
    set_fields(browser, command, fields, ending)
    after_job(browser, lambda: click(browser, "convert"))
    assert text_of(browser, "message") == ""

    handed = {name: inputs[name], **({palette: inputs[palette]} if palette else {})}
    want = run_native("celconv", [command, *native_args], handed)
    assert want["status"] == 0, want["stderr"]
    written = {k: v for k, v in want["files"].items() if k not in handed}
    got = last_results(browser)
    zips = {k: got.pop(k) for k in list(got) if k.endswith(".zip") and k not in written}
    assert got == written
    if len(written) > 1:
        # Several files: one zip of them as well, its members the native files.
        assert list(zips) == [f"{Path(native_args[-1]).stem}.zip"]
        assert zip_members(zips.popitem()[1]) == written
    else:
        assert zips == {}
    if palette:
        click(browser, "palette-clear")


# What the page leaves out on purpose: the pixel limit is its Settings field;
# --original and sheet-to-rsd's --frames read a second file the page has no
# chooser for; dir-to-rsd reads a folder and info is the page's own fields.
NOT_OFFERED_OPTIONS = {"--max-pixels", "--original", "--frames"}
NOT_OFFERED_COMMANDS = {"dir-to-rsd", "info"}


def native_takes(command, option):
    """Whether the native converter takes `option` for `command`: an option
    it does not take is refused by name before anything else is looked at."""
    r = run_native("celconv", [command, f"{option}=1"], {})
    return b"unknown option" not in r["stderr"]


def test_the_page_offers_every_command_with_every_option_the_converter_takes(browser):
    table = browser.call("""
        const m = await import('./commands.mjs');
        return { options: Object.fromEntries(Object.entries(m.commands).map(([c, s]) => [c, s.options])),
                 listed: [...new Set(Object.values(m.commandsFor).flat())] };
    """)
    help_text = run_native("celconv", ["--help"], {})["stdout"].decode()
    native_commands = re.findall(r"^  ([a-z]+(?:-[a-z]+)+) ", help_text, re.M) + ["info"]
    native_options = set(re.findall(r"(--[a-z]+(?:-[a-z]+)*)", help_text)) - {"--help", "--version"}
    assert set(table["listed"]) == set(native_commands) - NOT_OFFERED_COMMANDS
    assert set(table["options"]) == set(table["listed"])
    for command, offered in table["options"].items():
        taken = {o for o in native_options if native_takes(command, o)}
        assert set(offered) == taken - NOT_OFFERED_OPTIONS, command


def test_a_converter_failure_is_told_in_the_pages_words(browser, fixtures):
    drop_and_wait(browser, "big.png", fixtures["big.png"])
    set_fields(browser, "png-to-pal", {})
    after_job(browser, lambda: click(browser, "convert"))
    want = run_native("celconv", ["png-to-pal", "big.png", "big.pal"], {"big.png": fixtures["big.png"]})
    assert want["status"] == 1
    message = text_of(browser, "message")
    assert message == without_program(want["stderr"], "celconv")
    assert "celconv" not in message and "--help" not in message


def test_names_beginning_with_a_dash_are_names(browser, fixtures):
    drop_and_wait(browser, "-dash.cel", fixtures["small.cel"])
    assert text_of(browser, "message") == ""
    shown = run_native("rasterview", ["--still", "--screenshot", "s.png", "--", "-dash.cel"],
                       {"-dash.cel": fixtures["small.cel"]})
    assert_canvas_shows(browser, shown["files"]["s.png"])
    set_fields(browser, "cel-to-png", {})
    after_job(browser, lambda: click(browser, "convert"))
    want = run_native("celconv", ["cel-to-png", "--", "-dash.cel", "-dash.png"],
                      {"-dash.cel": fixtures["small.cel"]})
    assert last_results(browser) == {"-dash.png": want["files"]["-dash.png"]}
    after_job(browser, lambda: click(browser, "grey"))
    want = run_native("greyout", ["--", "-dash.cel"], {"-dash.cel": fixtures["small.cel"]})
    assert last_results(browser) == {"-dash-grey.cel": want["files"]["-dash.cel"]}


def set_limit(browser, pixels):
    browser.driver.execute_script(
        "const f = document.getElementById('max-pixels'); f.value = arguments[0];"
        "f.dispatchEvent(new Event('change', { bubbles: true }));", str(pixels))


def test_the_pages_pixel_limit_is_the_tools_and_can_be_raised(browser, fixtures):
    default = int(browser.driver.execute_script(
        "return document.getElementById('max-pixels').value"))
    try:
        set_limit(browser, 50000)  # big.png is 300 x 180: 54,000 pixels
        drop_and_wait(browser, "big.png", fixtures["big.png"])
        assert text_of(browser, "message") == (
            "big.png: a PNG picture of 54000 pixels; the page reads at most 50,000 pixels "
            "(raise “Largest picture” under Settings to open it)")
        set_limit(browser, 54000)
        drop_and_wait(browser, "big.png", fixtures["big.png"])
        assert text_of(browser, "message") == ""
        assert_canvas_shows(browser, native_screen("big.png", fixtures["big.png"]))
    finally:
        set_limit(browser, default)
    # A tab's share of memory, well under the converter's own default.
    assert 4096 * 4096 <= default < 178956970


def png_bomb(side):
    """A PNG of side x side pixels of index 0, all but empty once
    compressed: what a tab would be asked to decode."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    z = zlib.compressobj(9)
    row = bytes(side + 1)
    body = b"".join(z.compress(row) for _ in range(side)) + z.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", bytes(3)) + chunk(b"IDAT", body) + chunk(b"IEND", b""))


@pytest.fixture(scope="module")
def bomb():
    return png_bomb(13000)


def watch_main_thread(browser):
    """From now on, the page notes its longest main-thread task. The probe
    is first shown to see a task of 150 ms, which the page is then cleared
    of."""
    browser.call("""
        window.longestTask = 0;
        window.taskObserver?.disconnect();
        window.taskObserver = new PerformanceObserver((list) => {
          for (const e of list.getEntries()) window.longestTask = Math.max(window.longestTask, e.duration);
        });
        window.taskObserver.observe({ type: 'longtask' });
        await new Promise((resolve) => setTimeout(() => {
          const end = performance.now() + 150;
          while (performance.now() < end) {}
          resolve();
        }));
        await new Promise((resolve) => setTimeout(resolve, 200));
    """)
    seen = browser.driver.execute_script("return window.longestTask")
    assert seen >= 150, f"the probe saw no long task ({seen} ms)"
    browser.driver.execute_script("window.longestTask = 0")


def longest_task(browser):
    return browser.driver.execute_script("return window.longestTask")


def test_a_picture_too_large_for_a_tab_is_refused_without_holding_up_the_page(browser, bomb):
    watch_main_thread(browser)
    drop_and_wait(browser, "bomb.png", bomb)
    message = text_of(browser, "message")
    assert message.startswith("bomb.png: ") and "the page reads at most" in message
    assert "--max-pixels" not in message and "celconv" not in message
    assert longest_task(browser) < 100


def cancel_when_running(browser, action, by_keyboard=False):
    """Does `action`, and cancels the run it starts once the progress
    display is up (with a click, or Tab and Enter)."""
    before = int(browser.driver.execute_script("return document.body.dataset.jobs"))
    action()
    wait_for(browser, "!document.getElementById('running').hidden", "the progress display")
    time.sleep(0.3)
    assert browser.driver.execute_script("return document.body.dataset.state") == "busy"
    if by_keyboard:
        tab_to(browser, "cancel", backwards=True)
        press(browser, Keys.ENTER)
    else:
        click(browser, "cancel")
    wait_for(browser, f"Number(document.body.dataset.jobs) > {before} && "
                      "document.body.dataset.state === 'idle'", "the run to end")
    assert text_of(browser, "status") == "Cancelled"
    assert text_of(browser, "message") == ""
    assert browser.driver.find_element(By.ID, "running").get_attribute("hidden")


def test_long_runs_show_progress_and_are_cancelled_with_the_page_responsive(browser, bomb):
    # The limit raised to let the picture in: showing it and converting it
    # take seconds and gigabytes, on the worker, until cancelled.
    default = browser.driver.execute_script("return document.getElementById('max-pixels').value")
    try:
        # Raised from the keyboard: Settings opened, the field typed over.
        browser.driver.execute_script("document.activeElement?.blur()")
        tab_to(browser, "settings-summary")
        press(browser, Keys.ENTER)
        tab_to(browser, "max-pixels")
        press(browser, Keys.CONTROL + "a", str(13000 * 13000))
        assert browser.driver.execute_script(
            "return document.getElementById('max-pixels').value") == str(13000 * 13000)
        watch_main_thread(browser)
        cancel_when_running(browser, lambda: drop(browser, "bomb.png", bomb))
        assert text_of(browser, "file-name") == "bomb.png"
        assert not canvas_rgb(browser).any(), "a picture is left on the screen"
        set_fields(browser, "png-to-pcx", {})
        results = "return document.querySelectorAll('#results > li').length"
        before = browser.driver.execute_script(results)
        cancel_when_running(browser, lambda: click(browser, "convert"), by_keyboard=True)
        assert browser.driver.execute_script(results) == before  # nothing written
        assert longest_task(browser) < 100
    finally:
        set_limit(browser, default)


# ------------------------------------------------------------ accessibility

AXE = SOURCE_DIR / "web" / "node_modules" / "axe-core" / "axe.min.js"


def axe_violations(browser):
    """axe-core's serious and critical findings on the page as it stands,
    axe-core loaded into the page by the test (the page never asks for it)."""
    if not AXE.exists():
        pytest.fail(f"{AXE} is missing: npm ci in web/ (scripts/setup) installs it")
    browser.driver.execute_script(AXE.read_text())
    found = browser.call("""
        const r = await axe.run(document, { resultTypes: ['violations'] });
        return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    """)
    return found


def test_axe_finds_nothing_serious_in_any_state_of_the_page(browser, fixtures):
    states = {}
    drop_and_wait(browser, "sprites.rsd", fixtures["sprites.rsd"])
    set_fields(browser, "rsd-to-sheet", {"--transparent": True})
    browser.driver.execute_script("document.getElementById('settings').open = true")
    states["opened set"] = axe_violations(browser)
    after_job(browser, lambda: click(browser, "convert"))
    drop_and_wait(browser, "noise.bin", fixtures["noise.bin"])
    states["refused file, results"] = axe_violations(browser)
    ended = int(browser.driver.execute_script("return Number(document.body.dataset.programsEnded || 0)"))
    click(browser, "demo")
    wait_for(browser, "!document.getElementById('stop').hidden", "the example to start")
    states["program running"] = axe_violations(browser)
    click(browser, "stop")
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended}", "the stop")
    assert states == {k: [] for k in states}


# ------------------------------------------------------------ the keyboard


def press(browser, *keys):
    ActionChains(browser.driver).send_keys(*keys).perform()


def focused(browser):
    return browser.driver.execute_script(
        "const e = document.activeElement; return e ? (e.id || e.textContent) : ''")


def tab_to(browser, target, backwards=False):
    """Presses Tab (Shift+Tab) until the control with id or text `target`
    has the focus; fails if a whole round of the page never reaches it."""
    seen = []
    for _ in range(400):
        if backwards:
            ActionChains(browser.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB) \
                .key_up(Keys.SHIFT).perform()
        else:
            press(browser, Keys.TAB)
        now = focused(browser)
        if now == target:
            return
        seen.append(now)
    raise AssertionError(f"Tab never reached {target!r}; it went through {seen}")


def choose_by_keyboard(browser, select_id, value):
    tab_to(browser, select_id)
    for _ in range(20):
        if browser.driver.execute_script(
                f"return document.getElementById('{select_id}').value") == value:
            return
        press(browser, Keys.ARROW_DOWN)
    raise AssertionError(f"{value} not reached in {select_id} with the arrow keys")


def test_a_keyboard_alone_opens_converts_downloads_and_works_the_programs(
        browser, fixtures, downloads, tmp_path):
    driver = browser.driver
    # The file chooser a keyboard opens is the system's; it is noted instead,
    # and the file then given to the chooser as a user would pick it.
    driver.execute_script("""
        window.choosers = 0;
        for (const id of ['open', 'palette-open'])
          document.getElementById(id).click = () => { window.choosers += 1; };
        document.activeElement?.blur();
    """)
    tab_to(browser, "open-button")
    press(browser, Keys.ENTER)
    assert driver.execute_script("return window.choosers") == 1
    path = tmp_path / "sprites.rsd"
    path.write_bytes(fixtures["sprites.rsd"])
    after_job(browser, lambda: driver.find_element(By.ID, "open").send_keys(str(path)))
    assert text_of(browser, "file-name") == "sprites.rsd"

    # A command and an option, then the zip of what it wrote.
    choose_by_keyboard(browser, "convert-to", "rsd-to-pngs")
    tab_to(browser, "palette-button")
    press(browser, Keys.ENTER)
    assert driver.execute_script("return window.choosers") == 2
    tab_to(browser, "option--transparent")
    press(browser, Keys.SPACE)
    tab_to(browser, "convert")
    after_job(browser, lambda: press(browser, Keys.ENTER))
    want = run_native("celconv", ["rsd-to-pngs", "--transparent", "sprites.rsd", "sprites"],
                      {"sprites.rsd": fixtures["sprites.rsd"]})["files"]
    del want["sprites.rsd"]
    target = Path(downloads) / "sprites.zip"
    target.unlink(missing_ok=True)
    driver.execute_script("document.querySelector('#results > li:last-child a.zip').id = 'zip-link'")
    tab_to(browser, "zip-link")
    press(browser, Keys.ENTER)
    end = time.monotonic() + 20
    while not (target.exists() and not Path(f"{target}.crdownload").exists()):
        assert time.monotonic() < end, "the zip was not downloaded"
        time.sleep(0.05)
    assert zip_members(target.read_bytes()) == want

    # The set's sprites: next, last, first and a number typed.
    for control, shown in (("next", 1), ("first", 0), ("last", 1)):
        tab_to(browser, control, backwards=True)
        after_job(browser, lambda: press(browser, Keys.ENTER))
        assert driver.find_element(By.ID, "sprite-field").get_attribute("value") == str(shown + 1)
    tab_to(browser, "sprite-field")
    after_job(browser, lambda: press(browser, Keys.BACKSPACE, "1", Keys.ENTER))
    assert_canvas_shows(browser, native_screen("sprites.rsd", fixtures["sprites.rsd"],
                                               "--sprite", "0"))

    # The viewer in the screen: it has the focus; Tab leaves it while it
    # runs, Stop ends it, and the focus comes back to what started it.
    ended = int(driver.execute_script("return Number(document.body.dataset.programsEnded || 0)"))
    tab_to(browser, "view")
    press(browser, Keys.ENTER)
    wait_for(browser, "!document.getElementById('stop').hidden", "rasterview to start")
    assert focused(browser) == "screen"
    tab_to(browser, "stop", backwards=True)
    assert driver.execute_script("return document.getElementById('stop').hidden") is False
    press(browser, Keys.ENTER)
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended}",
             "rasterview to stop")
    assert focused(browser) == "view"

    # The example: Escape reaches it through the screen and ends it.
    tab_to(browser, "demo", backwards=True)
    press(browser, Keys.ENTER)
    wait_for(browser, "!document.getElementById('stop').hidden", "the example to start")
    time.sleep(4.0)  # the show before the game, which takes the keys
    press(browser, Keys.ESCAPE)
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended + 1}",
             "the example to end on Escape", timeout=10)
    assert focused(browser) == "demo"

    # The tools on a CEL.
    path = tmp_path / "tile.cel"
    path.write_bytes(fixtures["tile.cel"])
    after_job(browser, lambda: driver.find_element(By.ID, "open").send_keys(str(path)))
    for control, name in (("shear", "tile-sheared.cel"), ("grey", "tile-sheared-grey.cel")):
        tab_to(browser, control)
        after_job(browser, lambda: press(browser, Keys.ENTER))
        assert text_of(browser, "file-name") == name
    assert text_of(browser, "message") == ""


# ------------------------------------------------- programs in the screen


def test_on_screen_keys_work_the_viewer_and_its_end_shows_the_file_again(browser, fixtures):
    driver = browser.driver
    drop_and_wait(browser, "sprites.rsd", fixtures["sprites.rsd"])
    ended = int(driver.execute_script("return Number(document.body.dataset.programsEnded || 0)"))
    click(browser, "view")
    wait_for(browser, "!document.getElementById('touch-keys').hidden", "the on-screen keys")
    time.sleep(0.5)
    before = canvas_rgb(browser)
    key = driver.find_element(By.CSS_SELECTOR, "#touch-keys [data-code=ArrowRight]")
    ActionChains(driver).click_and_hold(key).pause(0.15).release().perform()
    end = time.monotonic() + 5
    while (canvas_rgb(browser) == before).all():
        assert time.monotonic() < end, "the on-screen arrow did not page the set"
        time.sleep(0.05)
    driver.find_element(By.CSS_SELECTOR, "#touch-keys [data-code=Escape]").click()
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended}",
             "the viewer to end on the on-screen Escape", timeout=10)
    assert driver.find_element(By.ID, "touch-keys").get_attribute("hidden")
    # The file opened, drawn again where the program's last frame was.
    assert_canvas_shows(browser, native_screen("sprites.rsd", fixtures["sprites.rsd"],
                                               "--sprite", "0"))


def test_the_oldest_runs_files_are_let_go_as_new_runs_come(browser):
    """Each result link holds its bytes in the tab until revoked: past twenty
    runs, the oldest run's links go from the list and from memory."""
    kept = browser.call("""
        const { addResults } = await import('./results.mjs');
        const list = document.getElementById('results');
        list.replaceChildren();
        const revokedHrefs = [];
        const revoke = URL.revokeObjectURL;
        URL.revokeObjectURL = (href) => { revokedHrefs.push(href); revoke(href); };
        const first = await addResults('run 0', { 'a.txt': new Uint8Array([1]) }, 'a.zip');
        const firstHref = first.href;
        for (let i = 1; i <= 20; ++i) {
          await addResults(`run ${i}`, { 'a.txt': new Uint8Array([i]) }, 'a.zip');
        }
        URL.revokeObjectURL = revoke;
        const revoked = revokedHrefs.length === 1 && revokedHrefs[0] === firstHref;
        const titles = [...list.children].map((li) => li.firstElementChild.textContent);
        const lastHref = list.lastElementChild.querySelector('a').href;
        const last = new Uint8Array(await (await fetch(lastHref)).arrayBuffer());
        list.replaceChildren();
        return { count: titles.length, oldest: titles[0], revoked, last: [...last] };
    """)
    assert kept == {"count": 20, "oldest": "run 1", "revoked": True, "last": [20]}

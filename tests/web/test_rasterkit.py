"""rasterkit.mjs in the browser: every tool, run on the same files as the
native tool, gives the same status, the same bytes on standard output and
standard error, and the same files."""

import struct
import zlib
from pathlib import Path

import pytest

from kit_browser import JS_HELPERS, b64, unb64
from kit_fixtures import run_native

# (tool, arguments, fixture files the run is given, "NAME=FIXTURE" for one
# under another name)
CASES = [
    ("tiltbig", ["tile.cel"], ["tile.cel"]),
    ("tiltbig", ["small.cel"], ["small.cel"]),
    ("tiltbig", ["broken.cel"], ["broken.cel"]),
    ("tiltbig", ["missing.cel"], []),
    ("tiltbig", [], []),
    ("tiltsmall", ["small.cel"], ["small.cel"]),
    ("tiltsmall", ["noise.bin"], ["noise.bin"]),
    ("greyout", ["tile.cel"], ["tile.cel"]),
    ("greyout", ["small.cel", "ignored"], ["small.cel"]),
    ("greyout", ["broken.cel"], ["broken.cel"]),
    ("greyout", ["picture.pcx"], ["picture.pcx"]),
    ("celconv", ["cel-to-png", "tile.cel", "out.png"], ["tile.cel"]),
    ("celconv", ["png-to-cel", "tile.png", "out.cel"], ["tile.png"]),
    ("celconv", ["png-to-cel", "rgb.png", "out.cel"], ["rgb.png"]),
    ("celconv", ["pcx-to-png", "picture.pcx", "out.png"], ["picture.pcx"]),
    ("celconv", ["pcx-to-cel", "picture.pcx", "out.cel"], ["picture.pcx"]),
    ("celconv", ["pal-to-png", "default.pal", "swatch.png"], ["default.pal"]),
    ("celconv", ["rsd-to-cels", "sprites.rsd", "set"], ["sprites.rsd"]),
    ("celconv", ["rsd-to-pngs", "sprites.rsd", "set", "--palette", "default.pal"],
     ["sprites.rsd", "default.pal"]),
    ("celconv", ["info", "tile.cel"], ["tile.cel"]),
    ("celconv", ["info", "picture.pcx"], ["picture.pcx"]),
    ("celconv", ["info", "sprites.rsd"], ["sprites.rsd"]),
    ("celconv", ["info", "default.pal"], ["default.pal"]),
    ("celconv", ["info", "broken.cel"], ["broken.cel"]),
    ("celconv", ["info", "noise.bin"], ["noise.bin"]),
    ("celconv", ["cel-to-png", "broken.cel", "out.png"], ["broken.cel"]),
    ("celconv", ["png-to-pal", "tile.png", "out.pal"], ["tile.png"]),
    # Outputs that replace files already there, alone and as a set.
    ("celconv", ["cel-to-png", "tile.cel", "tile.png"], ["tile.cel", "tile.png"]),
    ("celconv", ["rsd-to-cels", "sprites.rsd", "set"],
     ["sprites.rsd", "set/000.cel=small.cel", "set/001.cel=tile.cel"]),
    # Inputs that are folders or empty files, which the page's file system
    # describes and reads in its own way.
    ("tiltbig", ["set"], ["set/000.cel=small.cel"]),
    ("greyout", ["pic.pcx"], ["pic.pcx/000.cel=small.cel"]),
    ("celconv", ["pcx-to-png", "pic.pcx", "out.png"], ["pic.pcx/000.cel=small.cel"]),
    ("tiltbig", ["empty.cel"], ["empty.cel=empty.bin"]),
    ("greyout", ["empty.pcx"], ["empty.pcx=empty.bin"]),
    ("celconv", ["info", "empty.cel"], ["empty.cel=empty.bin"]),
    ("celconv", ["pcx-to-cel", "empty.pcx", "out.cel"], ["empty.pcx=empty.bin"]),
    ("celconv", ["--help"], []),
    ("celconv", ["--version"], []),
    ("celconv", ["shear", "tile.cel"], ["tile.cel"]),
    ("celconv", [], []),
]


def run_in_page(browser, tool, args, files):
    r = browser.call(JS_HELPERS + """
        const [tool, toolArgs, files] = args;
        const { run } = await import('./rasterkit.mjs');
        const r = await run(tool, toolArgs, filesIn(files));
        return { status: r.status, stdout: toB64(r.stdoutBytes), stderr: toB64(r.stderrBytes),
                 text: r.stdout + r.stderr, files: filesOut(r.files) };
    """, tool, args, {k: b64(v) for k, v in files.items()})
    return {"status": r["status"], "stdout": unb64(r["stdout"]), "stderr": unb64(r["stderr"]),
            "files": {k: unb64(v) for k, v in r["files"].items()}}


@pytest.mark.parametrize("tool,args,given", CASES, ids=lambda c: str(c))
def test_run_gives_the_native_result(browser, fixtures, tool, args, given):
    # "NAME=FIXTURE" puts a fixture under another name.
    files = {}
    for g in given:
        name, _, fixture = g.partition("=")
        files[name] = fixtures[fixture or name]
    want = run_native(tool, args, files)
    got = run_in_page(browser, tool, args, files)
    assert got["status"] == want["status"], got["stderr"]
    assert got["stdout"] == want["stdout"]
    assert got["stderr"] == want["stderr"]
    assert sorted(got["files"]) == sorted(want["files"])
    for name in want["files"]:
        assert got["files"][name] == want["files"][name], f"{name} differs"


def test_png_from_the_page_reads_back_to_the_same_cel(browser, fixtures):
    # The round trip the page offers: a CEL to PNG and back, all in the browser.
    png = run_in_page(browser, "celconv", ["cel-to-png", "tile.cel", "t.png"],
                      {"tile.cel": fixtures["tile.cel"]})["files"]["t.png"]
    back = run_in_page(browser, "celconv", ["png-to-cel", "t.png", "t.cel"], {"t.png": png})
    assert back["status"] == 0
    assert back["files"]["t.cel"] == fixtures["tile.cel"]


def test_an_unknown_tool_is_refused(browser):
    message = browser.call("""
        const { run } = await import('./rasterkit.mjs');
        try { await run('rm', ['-rf', '/'], {}); return 'ran'; } catch (e) { return String(e); }
    """)
    assert "no tool 'rm'" in message


def run_outcome(browser, tool, args, files):
    """'ok STATUS FILES' when the run resolved, 'refused MESSAGE' when it
    rejected."""
    return browser.call(JS_HELPERS + """
        const [tool, toolArgs, files] = args;
        const { run } = await import('./rasterkit.mjs');
        try {
            const r = await run(tool, toolArgs, filesIn(files));
            return `ok ${r.status} ${Object.keys(r.files).sort().join(' ')}`;
        } catch (e) {
            return `refused ${e.message} ${e.result ? e.result.status : ''}`;
        }
    """, tool, args, {k: b64(v) for k, v in files.items()})


# Outputs named outside the run's folder, which the run could never hand
# back: the run must fail, not resolve with status 0 and no file.
@pytest.mark.parametrize("out", ["../x.png", "../../x.png", "/x.png", "/tmp/x.png"])
def test_a_run_writing_outside_its_folder_fails(browser, fixtures, out):
    got = run_outcome(browser, "celconv", ["cel-to-png", "tile.cel", out],
                      {"tile.cel": fixtures["tile.cel"]})
    assert got.startswith("refused celconv wrote "), got
    assert "x.png" in got and "outside the run's folder" in got, got


def test_a_name_that_leaves_the_folder_and_comes_back_is_inside(browser, fixtures):
    # "../work" is the run's folder itself: the output is handed back.
    got = run_outcome(browser, "celconv", ["cel-to-png", "tile.cel", "../work/x.png"],
                      {"tile.cel": fixtures["tile.cel"]})
    assert got == "ok 0 tile.cel x.png"


@pytest.mark.parametrize("name", ["../a.cel", "set/../../a.cel"])
def test_a_file_given_outside_the_folder_is_refused(browser, fixtures, name):
    got = run_outcome(browser, "tiltbig", [name], {name: fixtures["tile.cel"]})
    assert got.startswith(f"refused '{name}' is outside the run's folder"), got


# The module's argument table (module_table.mjs), which the node test runs
# under node too: loaded into the page beside rasterkit.mjs.
TABLE = (Path(__file__).parent / "module_table.mjs").read_text()


def table_failures(browser, check, *extra):
    return browser.call(JS_HELPERS + """
        const [text, check, extra] = args;
        const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
        const table = await import(url);
        URL.revokeObjectURL(url);
        const { run } = await import('./rasterkit.mjs');
        return table[check](run, ...extra.map(fromB64));
    """, TABLE, check, [b64(e) for e in extra])


@pytest.mark.parametrize("check", ["checkAcceptedForms", "checkRefusals", "checkSubFolders"])
def test_the_argument_table_holds(browser, check):
    assert table_failures(browser, check) == []


def long_png(side=13000):
    """A picture of one colour, side x side: a few hundred kilobytes that
    the converter takes seconds to read."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", b"\x10\x20\x30")
            + chunk(b"IDAT", zlib.compress(bytes(side + 1) * side, 9)) + chunk(b"IEND", b""))


def test_a_long_run_is_cancelled_with_the_page_free_meanwhile(browser):
    assert table_failures(browser, "checkCancelling", long_png()) == []


def test_a_program_in_a_window_runs_until_cancelled(browser, fixtures):
    # The viewer in a window never ends by itself: only its signal ends it,
    # and what it showed until then reached the page.
    got = browser.call(JS_HELPERS + """
        const { start } = await import('./rasterkit.mjs');
        const controller = new AbortController();
        let pictures = 0;
        let shown;
        const first = new Promise((resolve) => { shown = resolve; });
        const running = start('rasterview', ['tile.cel'], { 'tile.cel': fromB64(args[0]) }, {
            env: { PCEMU_DISPLAY: 'window' }, canvasSize: () => [640, 480],
            present: (mode, pixels, colours, rgba, width, height) => {
                pictures += 1;
                shown(`${pixels.length} ${colours.length} ${rgba.length} ${width}x${height}`);
            },
            signal: controller.signal,
        });
        const picture = await first;
        controller.abort();
        try { await running; return 'ended by itself'; } catch (e) {
            return `${e.name} ${picture} ${pictures > 0}`;
        }
    """, b64(fixtures["tile.cel"]))
    assert got == f"AbortError 64000 768 {640 * 480 * 4} 640x480 true"


def test_a_program_in_a_window_ends_when_closed(browser, fixtures):
    # Closing the window (the page's Stop) ends the program in its own way;
    # input sent before and while it runs reaches it (Escape ends the viewer).
    got = browser.call(JS_HELPERS + """
        const { start } = await import('./rasterkit.mjs');
        const files = { 'tile.cel': fromB64(args[0]) };
        const options = (steer) => ({
            env: { PCEMU_DISPLAY: 'window' }, canvasSize: () => [320, 240], present: () => {},
            module: steer,
        });
        const closed = await start('rasterview', ['tile.cel'], files,
                                   options((p) => { p.closed = true; }));
        const escaped = await start('rasterview', ['tile.cel'], files, options((p) => {
            p.send({ kind: 'key_down', code: 'Escape' });
            p.send({ kind: 'key_up', code: 'Escape' });
        }));
        return [closed.status, escaped.status];
    """, b64(fixtures["tile.cel"]))
    assert got == [0, 0], got


def test_a_long_run_leaves_the_page_free_to_the_end(browser):
    # The whole of a run that takes the converter seconds, its result handed
    # back included: no task of the page's own thread as long as 100 ms,
    # where a run on that thread would be one task of all its seconds.
    got = browser.call(JS_HELPERS + """
        const { run } = await import('./rasterkit.mjs');
        const long = [];
        const observer = new PerformanceObserver((list) => {
            for (const e of list.getEntries()) if (e.duration >= 100) long.push(e.duration);
        });
        observer.observe({ type: 'longtask' });
        const r = await run('celconv', ['png-to-cel', 'big.png', 'big.cel'],
                            { 'big.png': fromB64(args[0]) });
        await new Promise((resolve) => setTimeout(resolve, 0));
        observer.takeRecords().forEach((e) => { if (e.duration >= 100) long.push(e.duration); });
        observer.disconnect();
        return { status: r.status, size: r.files['big.cel']?.length, long };
    """, b64(long_png()))
    assert got == {"status": 0, "size": 32 + 768 + 13000 * 13000, "long": []}, got

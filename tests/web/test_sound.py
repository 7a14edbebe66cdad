"""The speaker on the page: no audio context before the user's first
gesture, as browsers require; one running from the gesture on; and the
program's sound reaching it, frame by frame, from the example's end."""

import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from test_page import wait_for


def sound_state(browser):
    return browser.driver.execute_script(
        "return [document.body.dataset.sound, Number(document.body.dataset.soundFrames)]")


def test_a_gesture_opens_the_audio_context_and_the_example_is_heard(browser, server):
    # A page of its own: the session's page has had gestures already.
    browser.open(server.url + "index.html")
    wait_for(browser, "document.body.dataset.sound !== undefined", "the page's sound to load")
    assert sound_state(browser) == ["none", 0]

    # A run started by a script, with no gesture, is not heard and opens
    # nothing, its ending tune included (Escape once the game has begun).
    browser.call("""
        const { start } = await import('./rasterkit.mjs');
        const { soundOptions } = await import('./sound.js');
        let instance = null;
        const timer = setInterval(() => {
          if (instance) instance.input.push({ kind: 'key_down', code: 'Escape' },
                                            { kind: 'key_up', code: 'Escape' });
        }, 4000);
        const r = await start('rasterdemo', ['--window'], {}, {
          canvasSize: () => [320, 240], present: () => {}, ...soundOptions,
          module: (m) => { instance = m; } });
        clearInterval(timer);
        if (r.status !== 0) throw new Error(r.stderr);
    """)
    assert sound_state(browser) == ["none", 0]

    ended = browser.driver.execute_script(
        "return Number(document.body.dataset.programsEnded || 0)")
    browser.driver.find_element(By.ID, "demo").click()
    wait_for(browser, "document.body.dataset.sound === 'running'",
             "the audio context to run after the click", timeout=10)
    wait_for(browser, "!document.getElementById('stop').hidden", "the example to start")
    # The show takes 225 frames (3.2 s); its game then ends on Escape with a
    # tune of 630 ms, 44 frames.
    time.sleep(4.0)
    assert sound_state(browser)[1] == 0, "the show has no sound"
    ActionChains(browser.driver).send_keys(Keys.ESCAPE).perform()
    wait_for(browser, f"Number(document.body.dataset.programsEnded || 0) > {ended}",
             "the example to end on Escape", timeout=10)
    state, frames = sound_state(browser)
    assert state == "running"
    assert 30 <= frames <= 50, f"{frames} frames of the tune were scheduled"

// Runs the cases the test server hands out through rasterkit.mjs, opens a
// file in the product page, and posts everything back, errors included:
// the server compares, this page only reports.

const errors = [];
const noteError = (where, what) => errors.push(`${where}: ${what}`);

// Any error a window reports, caught or not, is a failure of the run.
function watch(win, where) {
  win.addEventListener('error',
                      (e) => noteError(where, `${e.message} (${e.filename}:${e.lineno})`));
  win.addEventListener('unhandledrejection',
                      (e) => noteError(where, `unhandled rejection: ${e.reason}`));
  const original = win.console.error.bind(win.console);
  win.console.error = (...args) => {
    noteError(where, `console.error: ${args.map(String).join(' ')}`);
    original(...args);
  };
}
watch(window, 'harness');

const fromB64 = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
const toB64 = (u) => {
  let s = '';
  for (let i = 0; i < u.length; i += 0x8000) {
    s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000));
  }
  return btoa(s);
};

async function post(path, body) {
  await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                      body: JSON.stringify(body) });
}

async function runCases(cases) {
  const { run } = await import('./rasterkit.mjs');
  for (const c of cases) {
    const given = Object.fromEntries(Object.entries(c.files).map(([k, v]) => [k, fromB64(v)]));
    try {
      const r = await run(c.tool, c.args, given);
      await post('/result', {
        id: c.id, status: r.status, stdout: toB64(r.stdoutBytes), stderr: toB64(r.stderrBytes),
        files: Object.fromEntries(Object.entries(r.files).map(([k, v]) => [k, toB64(v)])),
      });
    } catch (e) {
      await post('/result', { id: c.id, thrown: `${e}\n${e?.stack ?? ''}` });
    }
  }
}

const until = async (test, what, ms = 30000) => {
  const end = performance.now() + ms;
  while (!test()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};

// The page as a user gets it, loaded whole in a frame, then a file chosen through
// its own file input, which must end on the screen with no message shown.
async function openInPage(name, b64) {
  const frame = document.getElementById('page');
  // The page's errors count from its first script on: the server holds back
  // everything the page asks for after its document until the harness
  // watches the page's window.
  await post('/hold', {});
  const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
  frame.src = './index.html';
  await until(() => frame.contentDocument?.URL.endsWith('/index.html'), 'the page\'s document');
  const win = frame.contentWindow;
  const doc = frame.contentDocument;
  watch(win, 'page');
  await post('/watching', {});
  await loaded;
  const input = doc.getElementById('open');
  const jobs = () => Number(doc.body.dataset.jobs ?? 0);
  const before = jobs();
  const chosen = new win.DataTransfer();
  chosen.items.add(new win.File([fromB64(b64)], name));
  input.files = chosen.files;
  input.dispatchEvent(new win.Event('change'));
  await until(() => jobs() > before && doc.body.dataset.state === 'idle',
              'the page to open the file');
  return {
    fileName: doc.getElementById('file-name').textContent,
    info: doc.getElementById('info').textContent,
    message: doc.getElementById('message').hidden ? '' : doc.getElementById('message').textContent,
    shearEnabled: !doc.getElementById('shear').disabled,
  };
}

async function main() {
  const plan = await (await fetch('/plan.json')).json();
  let page = null;
  try {
    await runCases(plan.cases);
    page = await openInPage(plan.open.name, plan.open.data);
  } catch (e) {
    noteError('harness', `${e}\n${e?.stack ?? ''}`);
  }
  // Give late errors of the page (its screen's first frames) a moment to show.
  await new Promise((r) => setTimeout(r, 500));
  await post('/done', { page, errors });
  document.getElementById('state').textContent = 'done';
}

main();

// The page: a file opened or dropped is shown through the emulated display,
// its header fields beside it, and the kit's tools work on it. Every tool
// runs through rasterkit.mjs, on a worker of this page, with Cancel while it
// lasts; nothing leaves the page.
import { kindOf, preload, run, start } from './rasterkit.mjs';
import { commandLine, commands, commandsFor, optionFields, outputName, stem } from './commands.mjs';
import { failureOf, forThePage } from './messages.mjs';
import { addResults } from './results.mjs';
import * as screen from './screen.mjs';
import { settled } from './register_service_worker.mjs';
import { soundOptions } from './sound.js';

const $ = (id) => document.getElementById(id);

// The most pixels a picture or set may hold by default: what a browser tab
// can decode without running short (16 Mi pixels, a picture of 4096 x
// 4096); the converter's own default is ten times that, for a machine's
// memory. Settings raises it; the file is then shown and converted, on the
// worker, for as long as that takes or until cancelled.
const kPageMaxPixels = 16777216;

// ---------------------------------------------------------- page state

const state = {
  file: null,      // { name, bytes, kind } as opened
  width: 0,
  height: 0,
  sprites: 0,      // RSD: how many; sprite: which one is shown, from 0
  sprite: 0,
  shown: false,    // the file is on the screen (drawn by the viewer)
  program: null,   // the interactive program running in the canvas
  palette: null,   // { name, bytes }: the palette file chosen for --palette
  run: null,       // the AbortController of the tool run going on
};

function setStatus(text) { $('status').textContent = text; }

function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

const maxPixels = () => {
  const n = Number($('max-pixels').value);
  return Number.isSafeInteger(n) && n > 0 ? n : kPageMaxPixels;
};

const focusLost = () => !document.activeElement || document.activeElement === document.body;

// One thing at a time: a run, or the page's reaction to one.
let queue = Promise.resolve();
function serially(job) {
  const next = queue.then(async () => {
    // A control disabled while the page is busy loses the focus; it gets
    // it back afterwards, so that a keyboard user stays where they were.
    const focusedBefore = document.activeElement;
    document.body.dataset.state = 'busy';
    updateControls();
    try {
      await job();
    } catch (e) {
      showMessage(e?.name === 'AbortError' ? '' : forThePage(String(e?.message ?? e)));
      if (e?.name === 'AbortError') setStatus('Cancelled');
    } finally {
      // Scripts driving the page wait for this count to move.
      document.body.dataset.jobs = String(Number(document.body.dataset.jobs ?? 0) + 1);
      document.body.dataset.state = 'idle';
      updateControls();
      if (focusLost() && focusedBefore?.isConnected && !focusedBefore.disabled &&
          focusedBefore.offsetParent !== null) {
        focusedBefore.focus();
      }
    }
  });
  queue = next.catch(() => {});
  return next;
}

// ------------------------------------------------------------ tool runs

// Shows what a run reports while it lasts ({ phase, elapsedMs }, and a
// share done where a run gives one): what it is at and for how long.
const phaseWords = { starting: 'starting', loading: 'loading the tools', running: 'working',
                     collecting: 'collecting the files written' };
function showProgress(p) {
  const bar = $('progress');
  const fraction = typeof p?.fraction === 'number' ? p.fraction
    : (p?.total > 0 ? p.done / p.total : null);
  if (fraction === null || !Number.isFinite(fraction)) bar.removeAttribute('value');
  else bar.value = Math.min(1, Math.max(0, fraction));
  const what = phaseWords[p?.phase] ?? 'working';
  const seconds = Math.floor((p?.elapsedMs ?? 0) / 1000);
  const text = seconds > 0 ? `${what[0].toUpperCase()}${what.slice(1)}, ${seconds} s`
                           : `${what[0].toUpperCase()}${what.slice(1)}…`;
  if ($('progress-label').textContent !== text) $('progress-label').textContent = text;
}

// Runs `go(signal, onProgress)` (a run on the tools' worker) with the
// progress display and Cancel shown while it lasts. Rejects with an
// AbortError when cancelled.
async function cancellable(what, go) {
  const controller = new AbortController();
  state.run = controller;
  $('progress').removeAttribute('value');
  $('progress-label').textContent = 'Working…';
  $('running').hidden = false;
  if (what) setStatus(`${what}…`);
  try {
    return await go(controller.signal, showProgress);
  } finally {
    state.run = null;
    $('running').hidden = true;
  }
}

// Runs a tool, the converter with the page's pixel limit.
function runTool(tool, args, files, what) {
  const withLimit = tool === 'celconv' ? [args[0], `--max-pixels=${maxPixels()}`, ...args.slice(1)]
                                       : args;
  return cancellable(what, (signal, onProgress) =>
    run(tool, withLimit, files, { signal, onProgress }));
}

// ------------------------------------------------------------ showing

// The file on the screen through the viewer, drawn once and left there
// (rasterview --still) at the canvas's size; a set's sprite as chosen.
// Resolves to the run.
async function showCurrent() {
  const t0 = performance.now();
  const { name, bytes, kind } = state.file;
  const args = ['--still'];
  if (kind === 'RSD') args.push('--sprite', String(state.sprite));
  args.push('--', name);
  state.shown = false;
  const r = await cancellable('', (signal, onProgress) =>
    start('rasterview', args, { [name]: bytes },
          { env: { PCEMU_DISPLAY: 'window' }, present: screen.present,
            canvasSize: screen.canvasSize, signal, onProgress }));
  const ms = performance.now() - t0;
  document.body.dataset.shownMs = ms.toFixed(1);
  state.shown = r.status === 0;
  if (state.shown && kind === 'RSD' && state.sprites > 0) {
    // Numbered as the viewer's line of text numbers them, from 1.
    $('sprite-field').value = String(state.sprite + 1);
    $('sprite-field').max = String(state.sprites);
    $('sprite-number').textContent = `of ${state.sprites}`;
  }
  return r;
}

const limitRefusal = /reads at most \d+ \(--max-pixels/;

async function open(name, bytes) {
  await stopProgram(true);
  showMessage('');
  setStatus('');
  state.file = { name, bytes, kind: null };
  state.width = state.height = state.sprites = state.sprite = 0;
  state.shown = false;
  $('file-name').textContent = name;
  $('info').textContent = '';
  const { kind, reason } = await kindOf(bytes);
  if (!(kind in commandsFor)) {
    screen.clear();
    showMessage(`${name}: ${reason}`);
    return;
  }
  state.file.kind = kind;
  // The header fields, where the converter's info reads the kind; a file
  // past the page's limit is refused here, before the viewer would take
  // its memory.
  const info = await runTool('celconv', ['info', '--', name], { [name]: bytes }, `Reading ${name}`);
  $('info').textContent = info.stdout || `format: ${kind}\n`;
  if (info.status !== 0 && limitRefusal.test(info.stderr)) {
    screen.clear();
    showMessage(failureOf(info));
    return;
  }
  const field = (key) => Number((info.stdout.match(new RegExp(`^${key}: (-?\\d+)`, 'm')) || [])[1] ?? 0);
  state.sprites = kind === 'RSD' ? Math.max(0, field('count')) : 0;
  state.width = field('width');
  state.height = field('height');
  setStatus(`Showing ${name}…`);
  let shown;
  try {
    shown = await showCurrent();
  } catch (e) {
    screen.clear();  // not the last file's picture under this one's name
    throw e;
  }
  setStatus('');
  if (shown.status !== 0) {
    // Refused: in the converter's words where its info refuses the file too.
    showMessage(failureOf(info.status !== 0 && info.stdout ? info : shown));
    state.sprites = state.width = state.height = 0;
  }
}

const openResult = (name, bytes) => serially(() => open(name, bytes));

async function goToSprite(index) {
  state.sprite = Math.min(state.sprites - 1, Math.max(0, index));
  await showCurrent();
}

// ------------------------------------------------------------ the tools

function shearTool() {
  if (state.file?.kind !== 'CEL') return null;
  if (state.width === 128 && state.height === 128) return 'tiltbig';
  if (state.width === 32 && state.height === 32) return 'tiltsmall';
  return null;
}

// A tool that rewrites the CEL in place; the result is opened in its stead.
async function rewrite(tool, suffix) {
  const { name, bytes } = state.file;
  const r = await runTool(tool, ['--', name], { [name]: bytes }, suffix === 'grey' ? 'Greying' : 'Shearing');
  if (r.status !== 0) {
    setStatus('');
    showMessage(failureOf(r));
    return;
  }
  const out = `${stem(name)}-${suffix}.cel`;
  await addResults(out, { [out]: r.files[name] }, `${stem(out)}.zip`, openResult);
  await open(out, r.files[name]);
}

// The values of the option fields shown, by option name.
function optionValues() {
  const values = {};
  for (const input of $('option-fields').querySelectorAll('[data-option]')) {
    values[input.dataset.option] = input.type === 'checkbox' ? input.checked : input.value.trim();
  }
  return values;
}

// The folder a chosen palette file is handed in under, apart from the
// input, whatever the two are called.
const kPaletteFolder = 'palette';

async function convert() {
  const command = $('convert-to').value;
  const { name, bytes } = state.file;
  const values = optionValues();
  const out = outputName(command, name, values, $('ending').value);
  const files = { [name]: bytes };
  let paletteName = null;
  if (state.palette && commands[command].options.includes('--palette')) {
    paletteName = `${kPaletteFolder}/${state.palette.name}`;
    files[paletteName] = state.palette.bytes;
  }
  const args = commandLine(command, name, out, values, paletteName);
  const r = await runTool('celconv', args, files, `Converting ${name}`);
  if (r.status !== 0) {
    setStatus('');
    showMessage(failureOf(r));
    return;
  }
  showMessage('');
  const written = Object.fromEntries(Object.entries(r.files)
    .filter(([file]) => !(file in files)));
  await addResults(`${command} of ${name}`, written, `${stem(out)}.zip`, openResult);
  const n = Object.keys(written).length;
  setStatus(`${command}: done, ${n} ${n === 1 ? 'file' : 'files'} under Results`);
}

// ------------------------------------------------------ the convert form

function fieldFor(option) {
  const field = optionFields[option];
  const div = document.createElement('div');
  div.className = 'field';
  const id = `option${option}`;
  if (field.type === 'palette') {
    const chosen = document.createElement('span');
    chosen.id = 'palette-name';
    chosen.textContent = state.palette ? state.palette.name : 'none (the file\'s own colours)';
    const label = document.createElement('span');
    label.id = 'palette-label';
    label.textContent = `${field.label}: `;
    const choose = document.createElement('button');
    choose.type = 'button';
    choose.id = 'palette-button';
    choose.textContent = 'Choose…';
    choose.setAttribute('aria-describedby', 'palette-label palette-name');
    choose.addEventListener('click', () => $('palette-open').click());
    const clearIt = document.createElement('button');
    clearIt.type = 'button';
    clearIt.id = 'palette-clear';
    clearIt.textContent = 'No palette';
    clearIt.hidden = !state.palette;
    clearIt.addEventListener('click', () => {
      state.palette = null;
      buildOptionFields(true);
    });
    div.append(label, chosen, ' ', choose, ' ', clearIt);
    return div;
  }
  const label = document.createElement('label');
  label.htmlFor = id;
  label.textContent = field.label;
  let input;
  if (field.type === 'choice') {
    input = document.createElement('select');
    for (const [value, text] of field.choices) input.append(new Option(text, value));
  } else {
    input = document.createElement('input');
    input.type = field.type === 'flag' ? 'checkbox' : field.type === 'number' ? 'number' : 'text';
    for (const a of ['min', 'max', 'pattern', 'placeholder', 'required']) {
      if (field[a] !== undefined) input.setAttribute(a, String(field[a]));
    }
    if (field.type === 'number') input.step = '1';
  }
  input.id = id;
  input.dataset.option = option;
  if (field.type === 'flag') {
    div.classList.add('flag');
    div.append(input, label);
  } else {
    div.append(label, input);
  }
  return div;
}

// The command's fields, made again when the command changes; values the
// user gave are kept for fields the new command has too.
function buildOptionFields(force = false) {
  const command = $('convert-to').value;
  const box = $('option-fields');
  if (!force && box.dataset.command === command) return;
  const kept = optionValues();
  box.replaceChildren();
  box.dataset.command = command ?? '';
  const entry = commands[command];
  if (!entry) return;
  for (const option of entry.options) box.append(fieldFor(option));
  for (const input of box.querySelectorAll('[data-option]')) {
    const v = kept[input.dataset.option];
    if (v === undefined) continue;
    if (input.type === 'checkbox') input.checked = v;
    else input.value = v;
  }
  const endings = entry.out.endings ?? [];
  const ending = $('ending');
  const was = ending.value;
  ending.replaceChildren(...endings.map((e) => new Option(`${e.slice(1).toUpperCase()} (${e})`, e)));
  if (endings.includes(was)) ending.value = was;
  $('ending-field').hidden = endings.length < 2;
}

function updateControls() {
  const busy = document.body.dataset.state === 'busy';
  const running = state.program !== null;
  const kind = state.file?.kind;
  $('shear').disabled = busy || !shearTool();
  $('shear').title = shearTool() ? `${shearTool()}` : 'only a 128 x 128 or 32 x 32 CEL';
  $('grey').disabled = busy || kind !== 'CEL';
  const select = $('convert-to');
  const list = kind ? commandsFor[kind] : [];
  const wanted = list.join('|');
  if (select.dataset.options !== wanted) {
    select.replaceChildren(...list.map((c) => new Option(c, c)));
    select.dataset.options = wanted;
  }
  buildOptionFields();
  $('convert-fields').disabled = busy || list.length === 0;
  $('pager').hidden = !(kind === 'RSD' && state.sprites > 1);
  for (const [id, off] of [['first', state.sprite <= 0], ['prev', state.sprite <= 0],
                           ['next', state.sprite >= state.sprites - 1],
                           ['last', state.sprite >= state.sprites - 1]]) {
    $(id).disabled = busy || running || off;
  }
  $('sprite-field').disabled = busy || running;
  $('view').disabled = busy || running || !kind;
  $('demo').hidden = running;
  $('stop').hidden = !running;
  $('touch-keys').hidden = !running;
  $('keys-help').hidden = !running;
}

// ------------------------------------------------- programs in the canvas

// What each program does with the keys, said below the screen while it runs.
const keysHelp = {
  rasterview: 'The viewer takes the keys while the screen has the focus: the arrows and ' +
              'Page Up/Down page a set or move the view, Home and End go to the first and ' +
              'last sprite, Z zooms at the mouse, Escape ends. Tab leaves the screen.',
  rasterdemo: 'The example takes the keys while the screen has the focus: the arrows move, ' +
              'Escape ends. Tab leaves the screen.',
};

// Runs an interactive program in the canvas until it ends or is stopped;
// the canvas takes the focus, and gives it back to `returnTo` at the end.
function runProgram(program, args, files, returnTo) {
  if (state.program) return;
  showMessage('');
  $('keys-help').textContent = keysHelp[program];
  const entry = { instance: null, done: null, replaced: false };
  state.program = entry;
  const canvas = $('screen');
  canvas.setAttribute('aria-label', `${program} is running on the emulated screen`);
  entry.done = start(program, args, files, {
    env: { PCEMU_DISPLAY: 'window' },  // the canvas is the program's window
    present: screen.present,
    canvasSize: screen.canvasSize,
    ...soundOptions,  // its speaker, heard once the page has had a gesture
    module: (m) => {
      entry.instance = m;
      screen.sendTo((event) => m.send(event));
    },
  }).then((r) => {
    if (r.status !== 0 && r.status !== 130) showMessage(failureOf(r));
  }).catch((e) => showMessage(forThePage(String(e?.message ?? e)))).finally(() => {
    screen.sendTo(null);
    state.program = null;
    canvas.setAttribute('aria-label', 'The emulated mode-13h screen');
    updateControls();
    // The program's last frame goes with it: the file opened is shown
    // again, or the screen left empty. The focus, if it was on the screen
    // or on Stop, goes back to what started the program.
    const ended = () => {
      if (focusLost() || document.activeElement === canvas ||
          document.activeElement?.closest?.('#touch-keys')) {
        returnTo().focus();
      }
      document.body.dataset.programsEnded =
        String(Number(document.body.dataset.programsEnded ?? 0) + 1);
    };
    if (state.file?.kind && state.shown && !entry.replaced) serially(showCurrent).finally(ended);
    else {
      screen.clear();
      ended();
    }
  });
  updateControls();
  canvas.focus();
}

// `replaced`: another file is being opened, which is shown instead of the
// one the program had.
async function stopProgram(replaced = false) {
  const entry = state.program;
  if (!entry) return;
  entry.replaced = replaced;
  entry.instance?.close();
  await entry.done;
}

// ------------------------------------------------------------ wiring

async function openFileObject(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  await serially(() => open(file.name, bytes));
}

$('open-button').addEventListener('click', () => $('open').click());
$('open').addEventListener('change', (e) => {
  const file = e.target.files[0];
  if (file) openFileObject(file);
  e.target.value = '';
});

// The palette file for --palette: chosen here, kept for every conversion
// until cleared.
const paletteInput = document.createElement('input');
paletteInput.type = 'file';
paletteInput.id = 'palette-open';
paletteInput.hidden = true;
paletteInput.tabIndex = -1;
paletteInput.setAttribute('aria-hidden', 'true');
document.body.append(paletteInput);
paletteInput.addEventListener('change', async (e) => {
  const file = e.target.files[0];
  e.target.value = '';
  if (!file) return;
  state.palette = { name: file.name.replace(/\//g, '-'), bytes: new Uint8Array(await file.arrayBuffer()) };
  buildOptionFields(true);
  $('palette-button')?.focus();
});

let dragDepth = 0;
document.addEventListener('dragenter', (e) => {
  e.preventDefault();
  if (++dragDepth === 1) $('drop-hint').hidden = false;
});
document.addEventListener('dragleave', () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    $('drop-hint').hidden = true;
  }
});
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', (e) => {
  e.preventDefault();
  dragDepth = 0;
  $('drop-hint').hidden = true;
  const file = e.dataTransfer?.files?.[0];
  if (file) openFileObject(file);
});

$('shear').addEventListener('click', () => serially(() => rewrite(shearTool(), 'sheared')));
$('grey').addEventListener('click', () => serially(() => rewrite('greyout', 'grey')));
$('convert-to').addEventListener('change', () => buildOptionFields());
$('convert-form').addEventListener('submit', (e) => {
  e.preventDefault();
  serially(convert);
});
$('cancel').addEventListener('click', () => state.run?.abort());
$('first').addEventListener('click', () => serially(() => goToSprite(0)));
$('prev').addEventListener('click', () => serially(() => goToSprite(state.sprite - 1)));
$('next').addEventListener('click', () => serially(() => goToSprite(state.sprite + 1)));
$('last').addEventListener('click', () => serially(() => goToSprite(state.sprites - 1)));
$('sprite-field').addEventListener('change', (e) => {
  const n = Number(e.target.value);
  if (Number.isInteger(n)) serially(() => goToSprite(n - 1));
  else e.target.value = String(state.sprite + 1);
});
$('demo').addEventListener('click', () => serially(async () => {
  runProgram('rasterdemo', ['--window'], {}, () => $('demo'));
}));
$('stop').addEventListener('click', () => stopProgram());
$('view').addEventListener('click', () => serially(async () => {
  const { name, bytes } = state.file;
  runProgram('rasterview', ['--', name], { [name]: bytes }, () => $('view'));
}));

// A still picture is drawn for the canvas's size: when the window changes
// the scale, the viewer draws it again (a running program's window follows
// the canvas by itself).
let resizeTimer = 0;
window.addEventListener('resize', () => {
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(() => {
    if (!state.program && state.shown && screen.outgrown()) serially(showCurrent);
  }, 50);
});

$('max-pixels').value = String(kPageMaxPixels);
document.body.dataset.state = 'idle';
document.body.dataset.jobs = '0';
updateControls();

// The tools' module compiled on a worker while the user picks a file, so the
// first file opened shows as fast as the later ones; once the page is known
// to stay on its build (a worker of its own would hold a newer one back).
settled.then(() => preload('celconv'));

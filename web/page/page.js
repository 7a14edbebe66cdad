// The page: a file opened or dropped is shown through the emulated display,
// its header fields beside it, and the kit's tools work on it. Every tool
// runs through rasterkit.mjs, in this page; nothing leaves it.
import { kindOf, run, start } from './rasterkit.mjs';
import { attachSound } from './sound.js';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');

// ------------------------------------------------------------ the display

// The last picture the emulated card showed, repainted when the page resizes.
let picture = null;

// The largest whole scale at which the 4:3 picture fits the screen area
// (and most of the window's height), at least 1.
function scale() {
  const width = $('screen-area').clientWidth;
  const height = Math.max(240, window.innerHeight * 0.75);
  return Math.max(1, Math.min(Math.floor(width / 320), Math.floor(height / 240)));
}

// 320 x 200 shown at 4:3 as a monitor shows mode 13h, as the native window
// paints it: column x fills canvas columns kx .. kx + k - 1, and canvas row r
// shows screen row r * 200 / 240k.
function paint() {
  if (!picture) return;
  const k = scale();
  const w = 320 * k;
  const h = 240 * k;
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  }
  const { pixels, colours } = picture;
  const rgba = new Uint32Array(256);
  const probe = new Uint8Array(new Uint32Array([0x01020304]).buffer);
  const littleEndian = probe[0] === 4;
  for (let i = 0; i < 256; ++i) {
    const [r, g, b] = [colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]];
    rgba[i] = littleEndian ? (0xff000000 | (b << 16) | (g << 8) | r) >>> 0
                           : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
  }
  const ctx = canvas.getContext('2d');
  const image = ctx.createImageData(w, h);
  const out = new Uint32Array(image.data.buffer);
  const wide = new Uint32Array(w);
  let widened = -1;
  for (let cy = 0; cy < h; ++cy) {
    const row = Math.floor((cy * 200) / h);
    if (row !== widened) {
      for (let x = 0; x < 320; ++x) wide.fill(rgba[pixels[row * 320 + x]], x * k, x * k + k);
      widened = row;
    }
    out.set(wide, cy * w);
  }
  ctx.putImageData(image, 0, 0);
}

// What the emulated card hands over (Module.present): the picture as the
// program's window painted it for the canvas, put there as it is, and the
// card's indices and colours, copied (the views point into the program's
// memory) for painting again when the page is resized.
function present(mode, pixels, colours, rgba, width, height) {
  picture = { mode, pixels: pixels.slice(), colours: colours.slice() };
  if (width === canvas.width && height === canvas.height && rgba.length === 4 * width * height) {
    const image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                                width, height);
    canvas.getContext('2d').putImageData(image, 0, 0);
  } else {
    paint();
  }
}

// The size the program's window paints for: the canvas at its whole scale.
function canvasSize() {
  const k = scale();
  if (canvas.width !== 320 * k || canvas.height !== 240 * k) {
    canvas.width = 320 * k;
    canvas.height = 240 * k;
  }
  return [canvas.width, canvas.height];
}

window.addEventListener('resize', paint);

// ---------------------------------------------------------- page state

const state = {
  file: null,      // { name, bytes, kind } as opened
  width: 0,
  height: 0,
  sprites: 0,      // RSD: how many; sprite: which one is shown
  sprite: 0,
  program: null,   // the interactive program running in the canvas
};

// The converter's commands for each kind of file the tools tell apart
// (kindOf); every one of them is shown through rasterview. A picture of
// another format is read by the commands named for PNG, a palette of
// another form by pal-convert.
const pictureCommands = [['png-to-cel', '.cel'], ['png-to-pal', '.pal']];
const kinds = {
  CEL: { commands: [['cel-to-png', '.png']] },
  PNG: { commands: pictureCommands },
  GIF: { commands: pictureCommands },
  BMP: { commands: pictureCommands },
  PCX: { commands: [['pcx-to-png', '.png'], ['pcx-to-cel', '.cel']] },
  PAL: { commands: [['pal-to-png', '.png']] },
  GPL: { commands: [['pal-convert', '-kit.pal']] },
  'JASC-PAL': { commands: [['pal-convert', '-kit.pal']] },
  RSD: { commands: [['rsd-to-cels', ''], ['rsd-to-pngs', '']] },
};

const stem = (name) => name.replace(/\.[^./]*$/, '');

function setStatus(text) { $('status').textContent = text; }

function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

// One thing at a time: a run, or the page's reaction to one.
let queue = Promise.resolve();
function serially(job) {
  const next = queue.then(async () => {
    document.body.dataset.state = 'busy';
    try {
      await job();
    } catch (e) {
      showMessage(String(e));
    } finally {
      // Scripts driving the page wait for this count to move.
      document.body.dataset.jobs = String(Number(document.body.dataset.jobs ?? 0) + 1);
      document.body.dataset.state = 'idle';
      updateControls();
    }
  });
  queue = next.catch(() => {});
  return next;
}

// A tool's failure in its own words (the shear tools and greyout speak on
// standard output, the converter on standard error).
const failureOf = (r) => (r.stderr || r.stdout || `failed with status ${r.status}`).trim();

// ------------------------------------------------------------ showing

// The file on the screen through the viewer, drawn once and left there
// (rasterview --still); a set's sprite as chosen. Resolves to the run.
async function showCurrent() {
  const t0 = performance.now();
  const { name, bytes, kind } = state.file;
  const args = ['--still'];
  if (kind === 'RSD') args.push('--sprite', String(state.sprite));
  args.push('--', name);
  const r = await start('rasterview', args, { [name]: bytes },
                        { env: { PCEMU_DISPLAY: 'window' }, present, canvasSize });
  const ms = performance.now() - t0;
  document.body.dataset.shownMs = ms.toFixed(1);
  if (r.status === 0 && kind === 'RSD' && state.sprites > 0) {
    $('sprite-number').textContent = `sprite ${state.sprite} of ${state.sprites}`;
  }
  return r;
}

async function open(name, bytes) {
  await stopProgram();
  showMessage('');
  state.file = { name, bytes, kind: null };
  state.width = state.height = state.sprites = state.sprite = 0;
  $('file-name').textContent = name;
  $('info').textContent = '';
  const { kind, reason } = await kindOf(bytes);
  if (!(kind in kinds)) {
    showMessage(`${name}: ${reason}`);
    return;
  }
  state.file.kind = kind;
  // The header fields, where the converter's info reads the kind.
  const info = await run('celconv', ['info', name], { [name]: bytes });
  $('info').textContent = info.stdout || `format: ${kind}\n`;
  const field = (key) => Number((info.stdout.match(new RegExp(`^${key}: (-?\\d+)`, 'm')) || [])[1] ?? 0);
  state.sprites = kind === 'RSD' ? Math.max(0, field('count')) : 0;
  const shown = await showCurrent();
  if (shown.status !== 0) {
    // Refused: in the converter's words where its info refuses the file too.
    showMessage(failureOf(info.status !== 0 && info.stdout ? info : shown));
    state.sprites = 0;
    return;
  }
  state.width = field('width');
  state.height = field('height');
}

async function addResult(name, bytes) {
  const li = document.createElement('li');
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  a.download = name.replace(/\//g, '-');
  a.textContent = name;
  li.append(a);
  if ((await kindOf(bytes)).kind in kinds) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = 'Show';
    b.addEventListener('click', () => serially(() => open(name, bytes)));
    li.append(b);
  }
  $('results').append(li);
  return a;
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
  const r = await run(tool, [name], { [name]: bytes });
  if (r.status !== 0) {
    showMessage(failureOf(r));
    return;
  }
  const out = `${stem(name)}-${suffix}.cel`;
  await addResult(out, r.files[name]);
  await open(out, r.files[name]);
}

async function convert() {
  const [command, ext] = $('convert-to').value.split(' ');
  const { name, bytes } = state.file;
  const out = ext ? `${stem(name)}${ext}` : stem(name);
  const r = await run('celconv', [command, name, out], { [name]: bytes });
  if (r.status !== 0) {
    showMessage(failureOf(r));
    return;
  }
  showMessage('');
  for (const [file, data] of Object.entries(r.files)) {
    if (file !== name) await addResult(file, data);
  }
  setStatus(`${command}: done`);
}

function updateControls() {
  const busy = document.body.dataset.state === 'busy';
  const kind = state.file?.kind;
  $('shear').disabled = busy || !shearTool();
  $('shear').title = shearTool() ? `${shearTool()}` : 'only a 128 x 128 or 32 x 32 CEL';
  $('grey').disabled = busy || kind !== 'CEL';
  const select = $('convert-to');
  const commands = kind ? kinds[kind].commands : [];
  const wanted = commands.map(([c, e]) => `${c} ${e}`).join('|');
  if (select.dataset.options !== wanted) {
    select.replaceChildren(...commands.map(([c, e]) => new Option(c, `${c} ${e}`)));
    select.dataset.options = wanted;
  }
  select.disabled = busy || commands.length === 0;
  $('convert').disabled = busy || commands.length === 0;
  $('pager').hidden = !(kind === 'RSD' && state.sprites > 1);
  $('prev').disabled = busy || state.sprite <= 0;
  $('next').disabled = busy || state.sprite >= state.sprites - 1;
  $('view').disabled = busy || state.program !== null || !kind;
  $('demo').hidden = state.program !== null;
  $('stop').hidden = state.program === null;
}

// ------------------------------------------------- programs in the canvas

// Runs an interactive program in the canvas until it ends or is stopped.
function runProgram(program, args, files = {}) {
  if (state.program) return;
  showMessage('');
  const entry = { instance: null, done: null };
  state.program = entry;
  entry.done = start(program, args, files, {
    env: { PCEMU_DISPLAY: 'window' },  // the canvas is the program's window
    present,
    canvasSize,
    module: (m) => {
      m.input = [];  // taken by the program's window at each retrace
      attachSound(m);  // its speaker, heard once the page has had a gesture
      entry.instance = m;
    },
  }).then((r) => {
    if (r.status !== 0 && r.status !== 130) showMessage(failureOf(r));
  }).catch((e) => showMessage(String(e))).finally(() => {
    state.program = null;
    document.body.dataset.programsEnded = String(Number(document.body.dataset.programsEnded ?? 0) + 1);
    updateControls();
  });
  updateControls();
  canvas.focus();
}

async function stopProgram() {
  const entry = state.program;
  if (!entry) return;
  if (entry.instance) entry.instance.closed = true;
  await entry.done;
}

// What the page's keyboard and mouse do on the canvas goes to the program
// running there: keys by their place on the keyboard (KeyboardEvent.code),
// so that any layout gives the PC's keys, and the pointer as a pixel of the
// 320 x 200 picture, mapped back through the 4:3 scaling.
function sendInput(event) {
  state.program?.instance?.input?.push(event);
}

function picturePixel(e) {
  const r = canvas.getBoundingClientRect();
  const cx = ((e.clientX - r.left) * canvas.width) / r.width;
  const cy = ((e.clientY - r.top) * canvas.height) / r.height;
  const x = Math.floor(cx / (canvas.width / 320));
  const y = Math.floor((cy * 200) / canvas.height);
  return [Math.min(319, Math.max(0, x)), Math.min(199, Math.max(0, y))];
}

const buttons = ['left', 'middle', 'right'];
for (const [type, kind] of [['keydown', 'key_down'], ['keyup', 'key_up']]) {
  canvas.addEventListener(type, (e) => {
    if (!state.program) return;
    e.preventDefault();
    if (!e.repeat) sendInput({ kind, code: e.code });
  });
}
canvas.addEventListener('mousemove', (e) => {
  if (!state.program) return;
  const [x, y] = picturePixel(e);
  sendInput({ kind: 'mouse_move', x, y });
});
for (const [type, kind] of [['mousedown', 'button_down'], ['mouseup', 'button_up']]) {
  canvas.addEventListener(type, (e) => {
    if (!state.program || !buttons[e.button]) return;
    e.preventDefault();
    canvas.focus();
    sendInput({ kind, button: buttons[e.button] });
  });
}
canvas.addEventListener('contextmenu', (e) => { if (state.program) e.preventDefault(); });

// ------------------------------------------------------------ wiring

async function openFileObject(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  await serially(() => open(file.name, bytes));
}

$('open').addEventListener('change', (e) => {
  const file = e.target.files[0];
  if (file) openFileObject(file);
  e.target.value = '';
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
$('convert').addEventListener('click', () => serially(convert));
$('prev').addEventListener('click', () => serially(async () => {
  state.sprite = Math.max(0, state.sprite - 1);
  await showCurrent();
}));
$('next').addEventListener('click', () => serially(async () => {
  state.sprite = Math.min(state.sprites - 1, state.sprite + 1);
  await showCurrent();
}));
$('demo').addEventListener('click', () => serially(async () => runProgram('rasterdemo', ['--window'])));
$('stop').addEventListener('click', () => stopProgram());
$('view').addEventListener('click', () => serially(async () => {
  const { name, bytes } = state.file;
  runProgram('rasterview', [name], { [name]: bytes });
}));

document.body.dataset.state = 'idle';
document.body.dataset.jobs = '0';
updateControls();

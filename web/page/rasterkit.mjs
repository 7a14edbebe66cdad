// The kit's programs for scripts and for the page, in a browser or under
// node 18 or later (docs/javascript.md):
//
//   import { run } from './rasterkit.mjs';
//   const r = await run('tiltbig', ['tile.cel'], { 'tile.cel': bytes });
//   // r.status, r.stdout, r.stderr (strings), r.files: every file after the run
//   const { kind, reason } = await kindOf(bytes);  // 'CEL', 'PNG', ... or null and why
//
// Each run is a fresh process of the program, as on the command line: a new
// instance of its WebAssembly module working in a folder of an in-memory
// file system that holds `files` and nothing else. What it prints and the
// files it leaves are the native program's, byte for byte. A file outside
// the folder could not be handed in or back: a name in `files` that leaves
// it is refused, and a run that writes outside it fails.
//
// The runs happen on a worker (a Web Worker, or a worker thread under
// node), never on the caller's thread, which stays free however long a
// program takes or however much memory it wants. Cancelling a run (its
// options.signal) ends that worker, and with it all the run took.
import { modules } from './rasterkit_process.mjs';

export const tools = ['tiltbig', 'tiltsmall', 'greyout', 'celconv'];
export const programs = Object.keys(modules);

const onNode = typeof process === 'object' && typeof process.versions?.node === 'string' &&
  typeof window === 'undefined';
const nodeThreads = onNode ? await import('node:worker_threads') : null;

// ------------------------------------------------- what a caller hands in

const tagOf = (v) => Object.prototype.toString.call(v).slice(8, -1);

// A value's type in a message: "a string", "an Array", "a Uint16Array".
function described(v) {
  if (v === null || v === undefined) return String(v);
  const type = typeof v === 'object' || typeof v === 'function' ? tagOf(v) : typeof v;
  return `${/^[aeiouAEIO]/.test(type) ? 'an' : 'a'} ${type}`;
}

function checkedArgs(args) {
  if (!Array.isArray(args)) {
    throw new TypeError(`args must be an array of strings, not ${described(args)}`);
  }
  args.forEach((a, i) => {
    if (typeof a !== 'string') {
      throw new TypeError(`args must be an array of strings; args[${i}] is ${described(a)}`);
    }
  });
  return [...args];
}

// The name's place in the run's folder ('a/b.cel' for "./a//b.cel"), or
// null when it climbs out ("../x", "a/../../x", "/x").
function placeOf(name) {
  if (name.startsWith('/')) return null;
  const parts = [];
  for (const part of name.split('/')) {
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
    } else if (part !== '' && part !== '.') {
      parts.push(part);
    }
  }
  return parts.join('/');
}

function isBlob(v) {
  return typeof Blob === 'function' && v instanceof Blob;
}

// `files` as [name, value] pairs, each name checked: one place in the
// folder for each, no file where another needs a folder.
function checkedEntries(files) {
  let entries;
  if (files instanceof Map) {
    entries = [...files];
  } else if (files !== null && typeof files === 'object' && !Array.isArray(files) &&
             !ArrayBuffer.isView(files) && !(files instanceof ArrayBuffer) && !isBlob(files)) {
    entries = Object.entries(files);
  } else {
    throw new TypeError('files must be an object or a Map of file names to Uint8Array, ' +
                        `ArrayBuffer or Blob, not ${described(files)}`);
  }
  const filePlaces = new Map();    // place -> name
  const folderPlaces = new Map();  // place of a folder -> a name in it
  for (const [name, value] of entries) {
    if (typeof name !== 'string') {
      throw new TypeError(`a file's name must be a string, not ${described(name)}`);
    }
    const place = placeOf(name);
    if (place === null) throw new Error(`'${name}' is outside the run's folder`);
    if (place === '' || name.endsWith('/')) {
      throw new Error(`'${name}' names no file in the run's folder`);
    }
    if (name.includes('\0')) throw new Error(`${JSON.stringify(name)} has a NUL in it`);
    const tag = tagOf(value);
    if (tag !== 'Uint8Array' && tag !== 'ArrayBuffer' && !isBlob(value)) {
      throw new TypeError(`files['${name}'] is ${described(value)}; give its bytes as a ` +
                          'Uint8Array, an ArrayBuffer or a Blob');
    }
    if (filePlaces.has(place)) {
      throw new Error(`'${name}' and '${filePlaces.get(place)}' name the same file`);
    }
    if (folderPlaces.has(place)) {
      throw new Error(`'${name}' is the folder of '${folderPlaces.get(place)}', not a file`);
    }
    const folders = place.split('/').slice(0, -1).map((_, i, all) => all.slice(0, i + 1).join('/'));
    for (const folder of folders) {
      if (filePlaces.has(folder)) {
        throw new Error(`'${filePlaces.get(folder)}' is a file, so '${name}' cannot be in it`);
      }
      folderPlaces.set(folder, name);
    }
    filePlaces.set(place, name);
  }
  return entries;
}

// The files as the worker takes them (name -> Uint8Array), and the buffers
// that may move there rather than be copied: only ones made here, never
// the caller's own.
async function filesForWorker(files) {
  const given = {};
  const transfer = [];
  for (const [name, value] of checkedEntries(files)) {
    let bytes;
    if (isBlob(value)) {
      bytes = new Uint8Array(await value.arrayBuffer());
      transfer.push(bytes.buffer);
    } else if (value instanceof ArrayBuffer || tagOf(value) === 'ArrayBuffer') {
      bytes = new Uint8Array(value);
    } else if (value.byteOffset !== 0 || value.byteLength !== value.buffer.byteLength) {
      // A view of part of a larger buffer: only its bytes are sent.
      bytes = value.slice();
      transfer.push(bytes.buffer);
    } else {
      bytes = value;
    }
    given[name] = bytes;
  }
  return { given, transfer };
}

function checkedOptions(options) {
  if (options === null || typeof options !== 'object') {
    throw new TypeError(`options must be an object, not ${described(options)}`);
  }
  for (const key of ['onProgress', 'present', 'canvasSize', 'module', 'sound', 'soundEnded']) {
    if (options[key] !== undefined && typeof options[key] !== 'function') {
      throw new TypeError(`options.${key} must be a function, not ${described(options[key])}`);
    }
  }
  const { signal } = options;
  if (signal !== undefined && (signal === null || typeof signal.addEventListener !== 'function' ||
                               typeof signal.aborted !== 'boolean')) {
    throw new TypeError(`options.signal must be an AbortSignal, not ${described(signal)}`);
  }
  return options;
}

// ------------------------------------------------------------ the workers

// A worker that ran a job is kept for the next, which then needs no new
// thread nor a new compile of its module, unless its run grew memory past
// this: the memory of a finished run is the collector's to give back, a
// worker's end gives it back at once.
const kKeptMemoryBytes = 64 * 1024 * 1024;
const kKeptIdle = 2;
const kProgressEveryMs = 200;

const idle = [];
let jobs = 0;

function spawn() {
  const url = new URL('./rasterkit_worker.mjs', import.meta.url);
  const worker = { handler: null, failed: null, dead: false, job: 0 };
  const failed = (e) => {
    worker.dead = true;
    worker.failed?.(e);
  };
  if (nodeThreads) {
    const thread = new nodeThreads.Worker(url);
    thread.on('message', (m) => worker.handler?.(m));
    thread.on('error', failed);
    thread.on('exit', (code) => failed(new Error(`the tools' worker ended with status ${code}`)));
    Object.assign(worker, {
      post: (m, transfer) => thread.postMessage(m, transfer),
      terminate: () => thread.terminate(),
      hold: () => thread.ref(),
      release: () => thread.unref(),
    });
  } else {
    const thread = new Worker(url, { type: 'module' });
    thread.onmessage = (e) => worker.handler?.(e.data);
    thread.onerror = (e) => {
      e.preventDefault();
      failed(new Error(`the tools' worker failed: ${e.message || 'it could not be loaded'}`));
    };
    Object.assign(worker, {
      post: (m, transfer) => thread.postMessage(m, transfer ?? []),
      terminate: () => thread.terminate(),
      hold: () => {},
      release: () => {},
    });
  }
  return worker;
}

function takeWorker() {
  while (idle.length > 0) {
    const worker = idle.pop();
    if (!worker.dead) return worker;
  }
  return spawn();
}

function endWorker(worker) {
  worker.dead = true;
  worker.handler = worker.failed = null;
  worker.terminate();
}

function keepWorker(worker) {
  worker.handler = worker.failed = null;
  if (worker.dead || idle.length >= kKeptIdle) {
    endWorker(worker);
    return;
  }
  worker.release();
  idle.push(worker);
}

function errorFrom(m) {
  const Type = { TypeError, RangeError }[m.error.name] ?? Error;
  const error = new Type(m.error.message);
  if (error.name !== m.error.name) error.name = m.error.name;
  if (m.error.stack) error.stack = `${error.name}: ${m.error.message}\n(in the worker)\n${m.error.stack}`;
  if (m.result) error.result = m.result;
  return error;
}

function abortError() {
  return new DOMException('The run was cancelled', 'AbortError');
}

// Hands `message` to a worker and resolves to its answer ('done' or
// 'kind'), rejects with the run's failure, the worker's, or an AbortError
// when `signal` is aborted, which ends the worker there and then.
function job(message, transfer, { signal, onProgress, onPresent, onSound, onSoundEnded, attach } = {}) {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(abortError());
      return;
    }
    const worker = takeWorker();
    worker.hold();
    worker.job = ++jobs;
    const began = performance.now();
    let phase = 'starting';
    let over = false;
    const report = () => {
      try {
        onProgress?.({ phase, elapsedMs: performance.now() - began });
      } catch (e) {
        // The caller's fault, not the run's: shown, and the run goes on.
        setTimeout(() => { throw e; });
      }
    };
    const ticker = onProgress ? setInterval(report, kProgressEveryMs) : null;
    const finish = (keep) => {
      over = true;
      clearInterval(ticker);
      signal?.removeEventListener('abort', onAbort);
      if (keep) keepWorker(worker);
      else endWorker(worker);
    };
    const onAbort = () => {
      if (over) return;
      finish(false);
      reject(abortError());
    };
    signal?.addEventListener('abort', onAbort, { once: true });
    worker.failed = (e) => {
      if (over) return;
      finish(false);
      reject(e);
    };
    worker.handler = (m) => {
      if (over) return;
      if (m.type === 'progress') {
        phase = m.phase;
        report();
      } else if (m.type === 'present') {
        onPresent?.(m);
      } else if (m.type === 'sound') {
        onSound?.(m.samples);
      } else if (m.type === 'soundEnded') {
        onSoundEnded?.();
      } else if (m.type === 'failed') {
        // A program that crashed or wrote where it should not leaves its
        // worker as nothing to build on.
        finish(false);
        reject(errorFrom(m));
      } else {
        finish(!(m.memoryBytes > kKeptMemoryBytes));
        resolve(m);
      }
    };
    worker.post(message, transfer);
    report();
    attach?.(worker);
  });
}

// What a caller of start() gets to steer the program while it runs (its
// options.module): input for the program's window and its closing.
class RunningProgram {
  #worker;
  #job;
  #closed = false;

  constructor(worker) {
    this.#worker = worker;
    this.#job = worker.job;
  }

  #post(message) {
    if (!this.#worker.dead && this.#worker.job === this.#job && this.#worker.handler) {
      this.#worker.post(message);
    }
  }

  // One event for the window: { kind: 'key_down'|'key_up', code } with
  // KeyboardEvent.code, { kind: 'mouse_move', x, y } a pixel of the
  // picture, { kind: 'button_down'|'button_up', button: 'left'|'middle'|'right' }.
  send(event) {
    const { kind, code, x, y, button } = event;
    this.#post({ type: 'input', event: { kind, code, x, y, button } });
  }

  // Closes the program's window, as its own close does: the program ends
  // at its next retrace, in its own way.
  close() {
    this.#closed = true;
    this.#post({ type: 'close' });
  }

  get closed() { return this.#closed; }

  set closed(value) { if (value) this.close(); }

  // As the page's window queue was: input.push(event, ...).
  get input() { return { push: (...events) => events.forEach((e) => this.send(e)) }; }

  set input(_) { /* the queue lives with the program, and starts empty */ }
}

async function execute(program, args, files, options) {
  const argv = checkedArgs(args);
  const { signal, onProgress, present, canvasSize, sound, soundEnded, env = {} } =
    checkedOptions(options);
  const { given, transfer } = await filesForWorker(files);
  const windowed = present !== undefined;
  let size = windowed && canvasSize ? canvasSize() : [0, 0];
  let worker = null;
  const onPresent = (m) => {
    present(m.mode, m.pixels, m.colours, m.rgba, m.width, m.height);
    if (!canvasSize) return;
    const now = canvasSize();
    if (now[0] !== size[0] || now[1] !== size[1]) {
      size = now;
      worker.post({ type: 'canvasSize', size: [now[0], now[1]] });
    }
  };
  const message = { type: 'run', program, args: argv, files: given, env: { ...env },
                    window: windowed, canvasSize: [size[0], size[1]] };
  const answer = await job(message, transfer, {
    signal,
    onProgress,
    onPresent,
    onSound: sound,
    onSoundEnded: soundEnded,
    attach: (w) => {
      worker = w;
      options.module?.(new RunningProgram(w));
    },
  });
  return answer.result;
}

// ------------------------------------------------------------ the API

// Starts `program` (any of `programs`) with `args` on `files`; resolves
// when it has ended, as run() does.
//
// options.env: environment settings for the run (PCEMU_DISPLAY=window makes
// the caller's canvas its window); options.canvasSize() -> [width, height]:
// the canvas the window paints for; options.present(mode, pixels, colours,
// rgba, width, height): called with each picture the program shows there,
// painted (pc/web/canvas_display.h); options.module(program): called once
// the run is under way with a RunningProgram, to send the window input and
// close it; options.sound(samples): called with each frame of the program's
// speaker (an Int16Array of 630 samples at 44,100 a second) while its
// window runs, and options.soundEnded() when its run ends; options.signal
// and options.onProgress as for run().
export async function start(program, args = [], files = {}, options = {}) {
  if (!Object.hasOwn(modules, program)) throw new Error(`no program '${program}'`);
  return execute(program, args, files, options);
}

// Runs one of the kit's tools (`tiltbig`, `tiltsmall`, `greyout`, `celconv`)
// with its command-line arguments (an array of strings) on `files` (an
// object or a Map of name -> Uint8Array, ArrayBuffer or Blob): resolves to
// { status, stdout, stderr, stdoutBytes, stderrBytes, files }, every file
// in the folder after the run, those in sub-folders by "folder/name".
//
// Names are taken from the run's folder: a name in `files` that leaves it
// is refused before the run, and a run that writes a file outside it
// rejects, with the run's result as the error's `result`, since that file
// could not be handed back.
//
// options.signal: an AbortSignal; aborting it ends the run and rejects with
// a DOMException named 'AbortError'. options.onProgress({ phase, elapsedMs }):
// called as the run goes ('starting', 'loading', 'running', 'collecting')
// and every 200 ms meanwhile.
export async function run(tool, args = [], files = {}, options = {}) {
  if (!tools.includes(tool)) throw new Error(`no tool '${tool}'`);
  return execute(tool, args, files, options);
}

// The kind of file `bytes` (a Uint8Array, ArrayBuffer or Blob) hold, as the
// kit's programs tell it: resolves to { kind, reason }, kind a name such as
// 'CEL', 'PCX', 'PNG', 'RSD' or 'PAL', or null with the reason the bytes are
// none of them. options.signal as for run().
export async function kindOf(bytes, options = {}) {
  if (tagOf(bytes) !== 'Uint8Array' && tagOf(bytes) !== 'ArrayBuffer' && !isBlob(bytes)) {
    throw new TypeError(`kindOf takes a Uint8Array, an ArrayBuffer or a Blob, not ${described(bytes)}`);
  }
  const { given, transfer } = await filesForWorker(new Map([['bytes', bytes]]));
  const answer = await job({ type: 'kind', bytes: given.bytes }, transfer,
                           { signal: checkedOptions(options).signal });
  return answer.answer;
}

// Readies a worker with `program`'s module compiled, so that the next run
// of it starts at once: a page calls it as it starts, for the first file
// opened to be shown as soon as the others. A run readies its own anyway.
export function preload(program = 'celconv') {
  if (!Object.hasOwn(modules, program)) throw new Error(`no program '${program}'`);
  let worker = idle.find((w) => !w.dead);
  if (!worker) {
    worker = spawn();
    worker.release();
    idle.push(worker);
  }
  worker.post({ type: 'load', program });
}

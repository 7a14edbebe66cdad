// The thread the kit's programs run on: a Web Worker in a browser, a
// worker thread under node. rasterkit.mjs hands it one job at a time and
// ends it (terminate) to cancel one, which is the only way to stop a
// program that does not yield and the one sure way to give back all the
// memory it took.
//
// Messages in: { type: 'run', program, args, files, env, window, canvasSize },
// { type: 'kind', bytes }, { type: 'load', program }, and while a run lasts
// { type: 'input', event }, { type: 'close' }, { type: 'canvasSize', size }.
// Messages out: { type: 'progress', phase }, { type: 'present', ... },
// { type: 'done', result, memoryBytes }, { type: 'failed', error, result },
// { type: 'kind', answer }.
import { kindOfBytes, load, runProcess } from './rasterkit_process.mjs';

const onNode = typeof WorkerGlobalScope === 'undefined';
let post;
let listen;
if (onNode) {
  const { parentPort } = await import('node:worker_threads');
  // The runtime draws on the Web Crypto API for /dev/random, which node 18
  // has only under its own name.
  if (!globalThis.crypto) globalThis.crypto = (await import('node:crypto')).webcrypto;
  post = (message, transfer) => parentPort.postMessage(message, transfer);
  listen = (handle) => parentPort.on('message', handle);
} else {
  post = (message, transfer) => self.postMessage(message, transfer);
  listen = (handle) => { self.onmessage = (e) => handle(e.data); };
}

// The running program, for the input and closing that come while it runs:
// what comes before its instance exists waits for it.
const running = { instance: null, input: [], closed: false, size: [0, 0] };

function buffersOf(result) {
  const all = [result.stdoutBytes, result.stderrBytes, ...Object.values(result.files)];
  return [...new Set(all.map((b) => b.buffer))];
}

function describe(e) {
  return { name: e?.name ?? 'Error', message: e?.message ?? String(e), stack: e?.stack ?? '' };
}

async function runJob({ program, args, files, env, window, canvasSize }) {
  running.instance = null;
  running.input = [];
  running.closed = false;
  running.size = canvasSize ?? [0, 0];
  const hooks = {
    env,
    phase: (phase) => post({ type: 'progress', phase }),
    started: (instance) => {
      running.instance = instance;
      instance.input.push(...running.input);
      instance.closed = running.closed;
    },
  };
  if (window) {
    hooks.canvasSize = () => running.size;
    // The views point into the program's memory: copies go to the page.
    hooks.present = (mode, pixels, colours, rgba, width, height) => {
      const copies = [pixels.slice(), colours.slice(), rgba.slice()];
      post({ type: 'present', mode, pixels: copies[0], colours: copies[1], rgba: copies[2],
             width, height }, copies.map((c) => c.buffer));
    };
    // A frame of the speaker's samples, also a view into the program's memory.
    hooks.sound = (samples) => {
      const copy = samples.slice();
      post({ type: 'sound', samples: copy }, [copy.buffer]);
    };
    hooks.soundEnded = () => post({ type: 'soundEnded' });
  }
  try {
    const { result, memoryBytes } = await runProcess(program, args, files, hooks);
    post({ type: 'done', result, memoryBytes }, buffersOf(result));
  } catch (e) {
    post({ type: 'failed', error: describe(e), result: e?.result, memoryBytes: e?.memoryBytes },
         e?.result ? buffersOf(e.result) : []);
  } finally {
    running.instance = null;
  }
}

async function handle(message) {
  switch (message.type) {
    case 'run':
      await runJob(message);
      break;
    case 'kind':
      try {
        post({ type: 'kind', answer: await kindOfBytes(message.bytes) });
      } catch (e) {
        post({ type: 'failed', error: describe(e) });
      }
      break;
    case 'load':
      // Ahead of a run, which waits for the same load and reports its failure.
      load(message.program).catch(() => {});
      break;
    case 'input':
      if (running.instance) running.instance.input.push(message.event);
      else running.input.push(message.event);
      break;
    case 'close':
      running.closed = true;
      if (running.instance) running.instance.closed = true;
      break;
    case 'canvasSize':
      running.size = message.size;
      break;
    default:
      break;
  }
}

listen(handle);

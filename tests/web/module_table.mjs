// What rasterkit.mjs's run() takes and refuses, as a table both harnesses
// run: the browser tests (test_rasterkit.py, in Chromium) and the node test
// (node_module_test.mjs). Each check returns the failures it found, as
// messages; none is a pass. Nothing here imports: `run` is handed in.

// A CEL picture of `width` x `height`: the header, a palette of 6-bit
// levels, the pixels.
export function celBytes(width, height, seed = 0) {
  const bytes = new Uint8Array(32 + 768 + width * height);
  const view = new DataView(bytes.buffer);
  view.setUint16(0, 0x9119, true);
  view.setUint16(2, width, true);
  view.setUint16(4, height, true);
  bytes[10] = 8;
  view.setUint32(12, width * height, true);
  for (let i = 0; i < 768; ++i) bytes[32 + i] = (i * 7 + seed) % 64;
  for (let i = 0; i < width * height; ++i) bytes[800 + i] = (i * 13 + seed) % 256;
  return bytes;
}

const same = (a, b) => a instanceof Uint8Array && b instanceof Uint8Array &&
  a.length === b.length && a.every((v, i) => v === b[i]);

// ------------------------------------------------------ accepted forms

// The same picture in every form run() takes: each run must give the same
// PNG as the plain Uint8Array, and hand the picture back unchanged.
function acceptedForms(cel) {
  const inLarger = new Uint8Array(cel.length + 64);
  inLarger.set(cel, 32);
  const forms = [
    ['a Uint8Array in an object', { 'a.cel': cel }],
    ['an ArrayBuffer', { 'a.cel': cel.slice().buffer }],
    ['a view of part of a larger buffer', { 'a.cel': inLarger.subarray(32, 32 + cel.length) }],
    ['a Map of a Uint8Array', new Map([['a.cel', cel]])],
    ['a Map of an ArrayBuffer', new Map([['a.cel', cel.slice().buffer]])],
  ];
  if (typeof Blob === 'function') {
    forms.push(['a Blob', { 'a.cel': new Blob([cel.subarray(0, 100), cel.subarray(100)]) }]);
    forms.push(['a Map of a Blob', new Map([['a.cel', new Blob([cel])]])]);
  }
  if (typeof File === 'function') {
    forms.push(['a File', { 'a.cel': new File([cel], 'chosen.cel') }]);
  }
  return forms;
}

export async function checkAcceptedForms(run) {
  const failures = [];
  const cel = celBytes(6, 5);
  const args = ['cel-to-png', 'a.cel', 'out.png'];
  const want = await run('celconv', args, { 'a.cel': cel });
  if (want.status !== 0 || !(want.files['out.png'] instanceof Uint8Array)) {
    return [`the plain run failed: ${want.status} ${want.stderr}`];
  }
  for (const [form, files] of acceptedForms(cel)) {
    try {
      const r = await run('celconv', args, files);
      const names = Object.keys(r.files).sort().join(' ');
      if (r.status !== 0) failures.push(`${form}: status ${r.status}: ${r.stderr}`);
      else if (names !== 'a.cel out.png') failures.push(`${form}: files ${names}`);
      else if (!same(r.files['out.png'], want.files['out.png'])) failures.push(`${form}: other PNG`);
      else if (!same(r.files['a.cel'], cel)) failures.push(`${form}: a.cel came back changed`);
    } catch (e) {
      failures.push(`${form}: refused: ${e}`);
    }
  }
  // The caller's own bytes are theirs after the run too.
  if (!same(cel, celBytes(6, 5))) failures.push('the caller\'s Uint8Array was changed');
  return failures;
}

// ------------------------------------------------------ refused values

// [what, args, files, the error's type, words its message must hold]
function refusals() {
  const cel = celBytes(2, 2);
  const info = ['info', 'a.cel'];
  const value = (v) => ({ 'a.cel': v });
  return [
    ['a Uint16Array', info, value(new Uint16Array(cel.length)), TypeError, ['a.cel', 'Uint16Array']],
    ['a DataView', info, value(new DataView(cel.buffer)), TypeError, ['a.cel', 'DataView']],
    ['a Uint8ClampedArray', info, value(new Uint8ClampedArray(cel)), TypeError, ['a.cel']],
    ['an Array of numbers', info, value([...cel]), TypeError, ['a.cel', 'Array']],
    ['a string', info, value('CEL'), TypeError, ['a.cel', 'string']],
    ['a number', info, value(7), TypeError, ['a.cel', 'number']],
    ['null', info, value(null), TypeError, ['a.cel', 'null']],
    ['undefined', info, value(undefined), TypeError, ['a.cel', 'undefined']],
    ['a plain object', info, value({ bytes: cel }), TypeError, ['a.cel', 'Object']],
    ['a Map of a Uint16Array', info, new Map([['a.cel', new Uint16Array(4)]]), TypeError,
     ['a.cel', 'Uint16Array']],
    ['a Map with a number for a name', info, new Map([[1, cel]]), TypeError, ['name', 'number']],
    ['files as a string', info, 'a.cel', TypeError, ['files', 'string']],
    ['files as an Array', info, [cel], TypeError, ['files', 'Array']],
    ['files as one Uint8Array', info, cel, TypeError, ['files', 'Uint8Array']],
    ['files as null', info, null, TypeError, ['files', 'null']],
    ['args as a string', 'info a.cel', value(cel), TypeError, ['args', 'string']],
    ['args holding a number', ['--scale', 2], {}, TypeError, ['args[1]', 'number']],
    ['args holding null', ['info', null], {}, TypeError, ['args[1]', 'null']],
    ['args as an array-like', { length: 1, 0: 'info' }, {}, TypeError, ['args', 'Object']],
    // Names that leave the run's folder, or name no file in it.
    ['a name in the folder above', info, { '../a.cel': cel }, Error, ['../a.cel', 'outside']],
    ['a name that climbs out on the way', info, { 'set/../../a.cel': cel }, Error,
     ['set/../../a.cel', 'outside']],
    ['an absolute name', info, { '/a.cel': cel }, Error, ['/a.cel', 'outside']],
    ['an absolute name of the run\'s folder', info, { '/work/a.cel': cel }, Error,
     ['/work/a.cel', 'outside']],
    ['a Map\'s name outside', info, new Map([['../../a.cel', cel]]), Error, ['../../a.cel', 'outside']],
    ['an empty name', info, { '': cel }, Error, ['\'\'', 'no file']],
    ['a folder\'s name', info, { 'set/': cel }, Error, ['set/', 'no file']],
    ['two names of one file', info, { 'a.cel': cel, './a.cel': cel }, Error, ['a.cel', './a.cel']],
    ['a file where a folder is', info, { set: cel, 'set/a.cel': cel }, Error, ['set', 'set/a.cel']],
  ];
}

export async function checkRefusals(run) {
  const failures = [];
  for (const [what, args, files, Type, words] of refusals()) {
    try {
      const r = await run('celconv', args, files);
      failures.push(`${what}: ran, status ${r.status}`);
    } catch (e) {
      if (!(e instanceof Type)) failures.push(`${what}: ${e?.name} rather than ${Type.name}: ${e}`);
      for (const word of words) {
        if (!String(e?.message).includes(word)) failures.push(`${what}: "${e?.message}" lacks ${word}`);
      }
    }
  }
  return failures;
}

// ------------------------------------------------------ names and folders

// Files given and made in sub-folders come back by "folder/name"; a name
// that wanders inside the folder is its place there.
export async function checkSubFolders(run) {
  const failures = [];
  const first = celBytes(4, 3, 1);
  const second = celBytes(5, 2, 2);
  const given = { 'set/000.cel': first, 'set/001.cel': second };
  const packed = await run('celconv', ['dir-to-rsd', 'set', 'out/s.rsd'], given);
  // The converter makes no folder: out/ does not exist, and the run says so.
  if (packed.status === 0) failures.push('dir-to-rsd wrote into a folder that is not there');
  const made = await run('celconv', ['dir-to-rsd', 'set', 's.rsd'], given);
  if (made.status !== 0) return [...failures, `dir-to-rsd: ${made.status} ${made.stderr}`];
  const back = await run('celconv', ['rsd-to-cels', 's.rsd', 'deep/back'],
                         { 's.rsd': made.files['s.rsd'], 'deep/keep.txt': new Uint8Array([1]) });
  const names = Object.keys(back.files).sort().join(' ');
  const wanted = 'deep/back/000.cel deep/back/001.cel deep/keep.txt s.rsd';
  if (back.status !== 0 || names !== wanted) {
    return [...failures, `rsd-to-cels: status ${back.status}, files ${names}: ${back.stderr}`];
  }
  // The sprites read back into the same set.
  const again = await run('celconv', ['dir-to-rsd', 'deep/back', 't.rsd'], back.files);
  if (!same(again.files['t.rsd'], made.files['s.rsd'])) failures.push('the set read back differs');
  const beside = await run('celconv', ['cel-to-png', 'set/000.cel', 'set/000.png'],
                           { 'set/./000.cel': first, 'other/../set/001.cel': second });
  const besideNames = Object.keys(beside.files).sort().join(' ');
  if (beside.status !== 0 || besideNames !== 'set/000.cel set/000.png set/001.cel') {
    failures.push(`names within the folder: status ${beside.status}, files ${besideNames}`);
  }
  return failures;
}

// ------------------------------------------------------ cancelling

const turns = (n) => new Promise((resolve) => {
  const step = (left) => (left === 0 ? resolve() : setTimeout(() => step(left - 1), 0));
  step(n);
});

// A run cancelled before it starts and while it runs: an AbortError each
// time, progress while it lasts, the caller's thread free meanwhile (its
// timers fire while the program is at work), and a run after it as good as
// ever. `longPng` is a picture the converter takes seconds over.
export async function checkCancelling(run, longPng) {
  const failures = [];
  const isAbort = (e) => e instanceof DOMException && e.name === 'AbortError';
  const early = new AbortController();
  early.abort();
  try {
    await run('celconv', ['--version'], {}, { signal: early.signal });
    failures.push('a run with an aborted signal ran');
  } catch (e) {
    if (!isAbort(e)) failures.push(`already aborted: ${e}`);
  }

  const controller = new AbortController();
  const seen = [];
  let running;
  const isRunning = new Promise((resolve) => { running = resolve; });
  let settled = false;
  const long = run('celconv', ['png-to-cel', 'big.png', 'big.cel'], { 'big.png': longPng }, {
    signal: controller.signal,
    onProgress: (p) => {
      seen.push(p);
      if (p.phase === 'running') running();
    },
  });
  long.then(() => { settled = true; }, () => { settled = true; });
  await isRunning;
  await turns(3);  // the caller's timers run while the program does
  if (settled) failures.push('the long run ended before it could be cancelled');
  controller.abort();
  try {
    await long;
    failures.push('the cancelled run resolved');
  } catch (e) {
    if (!isAbort(e)) failures.push(`cancelled while running: ${e}`);
  }
  const phases = [...new Set(seen.map((p) => p.phase))].join(' ');
  if (phases !== 'starting loading running') failures.push(`phases seen: ${phases}`);
  if (!seen.every((p, i) => typeof p.elapsedMs === 'number' &&
                             (i === 0 || p.elapsedMs >= seen[i - 1].elapsedMs))) {
    failures.push(`elapsed times: ${seen.map((p) => p.elapsedMs).join(' ')}`);
  }
  const after = await run('celconv', ['info', 'a.cel'], { 'a.cel': celBytes(3, 3) });
  if (after.status !== 0 || !after.stdout.includes('width: 3')) {
    failures.push(`the run after: ${after.status} ${after.stdout}${after.stderr}`);
  }
  return failures;
}

export const checks = { checkAcceptedForms, checkRefusals, checkSubFolders };

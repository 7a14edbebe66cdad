// One run of one of the kit's programs, as a process of it: a fresh instance
// of the program's WebAssembly module working in a folder of an in-memory
// file system that holds the run's files and nothing else. Used inside the
// tools' worker (rasterkit_worker.mjs), never on a page's own thread: a run
// takes as long as the program takes, and nothing else of the thread it is
// on runs meanwhile, except where the program yields (a window's retrace).

// The module each program is in: the batch programs share one, told apart
// by the name they are started under; an interactive program, built to
// yield to the page, has its own.
export const modules = {
  tiltbig: 'rasterkit_tools',
  tiltsmall: 'rasterkit_tools',
  greyout: 'rasterkit_tools',
  celconv: 'rasterkit_tools',
  rasterdemo: 'rasterdemo',
  rasterview: 'rasterkit_tools',
};

// The folder a run works in; names of the run's files are relative to it.
export const kWorkDir = '/work';

const onNode = typeof process === 'object' && typeof process.versions?.node === 'string' &&
  typeof WorkerGlobalScope === 'undefined' && typeof window === 'undefined';

const compiled = new Map();  // module name -> Promise of { factory, module }

async function compile(url) {
  if (onNode) {
    const { readFile } = await import('node:fs/promises');
    return WebAssembly.compile(await readFile(url));
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  // Compiled as it arrives, which lets the browser keep the compiled code
  // for the next worker; a server that does not say application/wasm gets
  // the bytes compiled whole.
  if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm') {
    return WebAssembly.compileStreaming(response);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

// The factory and compiled module of `program`'s module, made once per
// thread and kept for every later run of it there.
export async function load(program) {
  const name = modules[program];
  if (!compiled.has(name)) {
    compiled.set(name, (async () => {
      const factory = (await import(`./${name}.mjs`)).default;
      const module = await compile(new URL(`${name}.wasm`, import.meta.url));
      return { factory, module };
    })());
  }
  try {
    return await compiled.get(name);
  } catch (e) {
    compiled.delete(name);  // a later call may try again
    throw e;
  }
}

function mkdirs(FS, path) {
  let dir = '';
  for (const part of path.split('/').slice(0, -1)) {
    dir += `/${part}`;
    if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
  }
}

// Every regular file outside the run's folder, by path, with what tells a
// file written by the run from one the runtime made: its inode, size and
// time of change. /proc is the runtime's view of the process, not files.
function filesOutside(FS, dir = '', out = new Map()) {
  for (const name of FS.readdir(dir || '/')) {
    if (name === '.' || name === '..') continue;
    const path = `${dir}/${name}`;
    if (path === kWorkDir || path === '/proc') continue;
    let st;
    try { st = FS.lstat(path); } catch { continue; }
    if (FS.isDir(st.mode)) filesOutside(FS, path, out);
    else if (FS.isFile(st.mode)) out.set(path, `${st.ino} ${st.size} ${st.mtime?.getTime?.()}`);
  }
  return out;
}

function collect(FS, dir, prefix, out) {
  for (const name of FS.readdir(dir)) {
    if (name === '.' || name === '..') continue;
    const path = `${dir}/${name}`;
    const st = FS.stat(path);
    if (FS.isDir(st.mode)) {
      collect(FS, path, `${prefix}${name}/`, out);
    } else if (FS.isFile(st.mode)) {
      out[`${prefix}${name}`] = FS.readFile(path);
    }
  }
  return out;
}

const decoder = new TextDecoder();

// Runs `program` with `args` (strings) on `files` (name -> Uint8Array, the
// names checked by the caller); resolves when it has ended, to
// { status, stdout, stderr, stdoutBytes, stderrBytes, files } and the size
// of the memory it took (memoryBytes).
//
// hooks.env: environment settings; hooks.present, hooks.canvasSize: the
// window's picture and size (pc/web/canvas_display.h); hooks.sound(samples),
// hooks.soundEnded(): the speaker's frames (pc/web/page_sound.h);
// hooks.started(instance):
// called with the instance before its main runs (where a caller queues its
// input and closes its window); hooks.phase(name): 'loading', 'running',
// 'collecting' as the run goes.
export async function runProcess(program, args, files, hooks = {}) {
  hooks.phase?.('loading');
  const { factory, module } = await load(program);
  const stdout = [];
  const stderr = [];
  let ended;
  const finished = new Promise((resolve) => { ended = resolve; });
  let status = null;
  let failed;
  const failure = new Promise((_, reject) => { failed = reject; });
  const settle = (code) => {
    if (status === null) status = code;
    ended();
  };
  const instance = await Promise.race([failure, factory({
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((inst) => receive(inst, module), failed);
      return {};
    },
    preRun: [(m) => {
      m.FS.init(null, (c) => { if (c !== null) stdout.push(c); },
                (c) => { if (c !== null) stderr.push(c); });
      // Programs that never read their environment have none to set.
      for (const [k, v] of Object.entries(hooks.env ?? {})) if (m.ENV) m.ENV[k] = v;
    }],
    present: hooks.present,
    canvasSize: hooks.canvasSize,
    sound: hooks.sound,
    soundEnded: hooks.soundEnded,
    input: [],
    // The program's own output goes to stdout and stderr above; these carry
    // only the runtime's word on a crash.
    print: (text) => console.log(`${program}: ${text}`),
    printErr: (text) => console.error(`${program}: ${text}`),
    onExit: settle,
    quit: (code, toThrow) => { settle(code); throw toThrow; },
  })]);
  const FS = instance.FS;
  FS.mkdir(kWorkDir);
  for (const [name, bytes] of Object.entries(files)) {
    mkdirs(FS, `${kWorkDir}/${name}`.slice(1));
    FS.writeFile(`${kWorkDir}/${name}`, bytes);
  }
  FS.chdir(kWorkDir);
  const before = filesOutside(FS);
  hooks.started?.(instance);
  hooks.phase?.('running');
  // main is called through ccall, whose promise gives main's result even
  // when the program has yielded to the page on the way: the runtime's own
  // callMain loses it then. Its result goes to exit, as the C runtime's
  // start-up code hands it on, which runs the program's exit handlers and
  // ends the run.
  const argv = [program, ...args];
  const encoder = new TextEncoder();
  const pointers = argv.map((a) => {
    const bytes = encoder.encode(`${a}\0`);
    const p = instance._malloc(bytes.length);
    instance.HEAPU8.set(bytes, p);
    return p;
  });
  const argvAt = instance._malloc(4 * (argv.length + 1));
  instance.HEAPU32.set([...pointers, 0], argvAt >> 2);
  const exited = (e) => {
    // exit() ends by throwing; anything else is a crash of the program.
    if (status === null) throw e;
  };
  let mainDone;
  try {
    mainDone = Promise.resolve(instance.ccall('main', 'number', ['number', 'number'],
                                              [argv.length, argvAt], { async: true }))
      .then((ret) => { try { instance._rasterkit_exit(ret); } catch (e) { exited(e); } }, exited);
  } catch (e) {
    exited(e);
    mainDone = Promise.resolve();
  }
  await Promise.race([finished, mainDone.then(() => finished)]);
  hooks.phase?.('collecting');
  // What the run left is read from outside the process, whatever modes it
  // gave its files.
  FS.ignorePermissions = true;
  const stdoutBytes = new Uint8Array(stdout);
  const stderrBytes = new Uint8Array(stderr);
  const result = {
    status,
    stdout: decoder.decode(stdoutBytes),
    stderr: decoder.decode(stderrBytes),
    stdoutBytes,
    stderrBytes,
    files: collect(FS, kWorkDir, '', {}),
  };
  const memoryBytes = instance.HEAPU8.length;
  // A file written outside the folder (an output named "../x.png") is one
  // the caller would never get back: the run fails rather than seem to
  // succeed without it.
  const strays = [...filesOutside(FS)].filter(([path, id]) => before.get(path) !== id)
    .map(([path]) => path);
  if (strays.length > 0) {
    const error = new Error(`${program} wrote ${strays.join(', ')} outside the run's folder ` +
                            `${kWorkDir}; name its files within the folder`);
    error.result = result;
    error.memoryBytes = memoryBytes;
    throw error;
  }
  return { result, memoryBytes };
}

// The kind of file `bytes` hold, as the kit's programs tell it:
// { kind, reason }. Asked of a fresh instance of the tools' module, whose
// main is never run.
export async function kindOfBytes(bytes) {
  const { factory, module } = await load('celconv');
  const instance = await factory({
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((inst) => receive(inst, module));
      return {};
    },
    print: (text) => console.log(`kindOf: ${text}`),
    printErr: (text) => console.error(`kindOf: ${text}`),
  });
  const at = instance._malloc(Math.max(1, bytes.length));
  instance.HEAPU8.set(bytes, at);
  // "KIND" for a kind the programs read, "\treason" for bytes of none.
  const answer = instance.ccall('rasterkit_kind', 'string', ['number', 'number'],
                                [at, bytes.length]);
  if (answer.startsWith('\t')) return { kind: null, reason: answer.slice(1) };
  return { kind: answer, reason: '' };
}

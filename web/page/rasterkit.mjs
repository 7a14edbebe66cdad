// The kit's programs for scripts and for the page.
//
//   import { run } from './rasterkit.mjs';
//   const r = await run('tiltbig', ['tile.cel'], { 'tile.cel': bytes });
//   // r.status, r.stdout, r.stderr (strings), r.files: every file after the run
//   const { kind, reason } = await kindOf(bytes);  // 'CEL', 'PNG', ... or null and why
//
// Each run is a fresh process of the program, as on the command line: a new
// instance of its WebAssembly module (compiled once per page) working in a
// folder of an in-memory file system that holds `files` and nothing else.
// What it prints and the files it leaves are the native program's, byte for
// byte. A file outside the folder could not be handed in or back: a name in
// `files` that leaves it is refused, and a run that writes outside it fails.

// The module each program is in: the batch programs share one, told apart
// by the name they are started under; an interactive program, built to
// yield to the page, has its own.
const modules = {
  tiltbig: 'rasterkit_tools',
  tiltsmall: 'rasterkit_tools',
  greyout: 'rasterkit_tools',
  celconv: 'rasterkit_tools',
  rasterdemo: 'rasterdemo',
  rasterview: 'rasterkit_tools',
};

export const tools = ['tiltbig', 'tiltsmall', 'greyout', 'celconv'];
export const programs = Object.keys(modules);

// The folder a run works in; names in `files` are relative to it.
const kWorkDir = '/work';

const compiled = new Map();  // module name -> { factory, module: WebAssembly.Module }

async function load(program) {
  const name = modules[program];
  if (!compiled.has(name)) {
    compiled.set(name, (async () => {
      const factory = (await import(`./${name}.mjs`)).default;
      const url = new URL(`${name}.wasm`, import.meta.url);
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
      const module = await WebAssembly.compile(await response.arrayBuffer());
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

// Whether `name`, taken from the run's folder, climbs out of it ("../x",
// "a/../../x"): the run would read or write a file that is never handed in
// or back.
function leavesFolder(name) {
  let depth = 0;
  for (const part of String(name).split('/')) {
    if (part === '..') depth -= 1;
    else if (part !== '' && part !== '.') depth += 1;
    if (depth < 0) return true;
  }
  return false;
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

// Starts `program` with `args` on `files`; resolves when it has ended.
//
// options.env: environment settings for the run (PCEMU_DISPLAY=window makes
// the page's canvas its window); options.canvasSize() -> [width, height]:
// the canvas the window paints for; options.present(mode, pixels, colours,
// rgba, width, height): called with each picture the program shows there,
// painted (pc/web/canvas_display.h); options.module: called
// with the running instance, for whatever a caller wants of it (its input,
// say) while the program runs.
export async function start(program, args = [], files = {}, options = {}) {
  if (!(program in modules)) throw new Error(`no program '${program}'`);
  for (const name of Object.keys(files)) {
    if (leavesFolder(name)) throw new Error(`'${name}' is outside the run's folder`);
  }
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
      for (const [k, v] of Object.entries(options.env ?? {})) if (m.ENV) m.ENV[k] = v;
    }],
    present: options.present,
    canvasSize: options.canvasSize,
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
  options.module?.(instance);
  // main is called through ccall, whose promise gives main's result even
  // when the program has yielded to the page on the way: the runtime's own
  // callMain loses it then. Its result goes to exit, as the C runtime's
  // start-up code hands it on, which runs the program's exit handlers and
  // ends the run.
  const argv = [program, ...args.map(String)];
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
  // What the run left is read from outside the process, whatever modes it
  // gave its files.
  FS.ignorePermissions = true;
  const result = {
    status,
    stdout: decoder.decode(new Uint8Array(stdout)),
    stderr: decoder.decode(new Uint8Array(stderr)),
    stdoutBytes: new Uint8Array(stdout),
    stderrBytes: new Uint8Array(stderr),
    files: collect(FS, kWorkDir, '', {}),
  };
  // A file written outside the folder (an output named "../x.png") is one
  // the caller would never get back: the run fails rather than seem to
  // succeed without it.
  const strays = [...filesOutside(FS)].filter(([path, id]) => before.get(path) !== id)
    .map(([path]) => path);
  if (strays.length > 0) {
    const error = new Error(`${program} wrote ${strays.join(', ')} outside the run's folder ` +
                            `${kWorkDir}; name its files within the folder`);
    error.result = result;
    throw error;
  }
  return result;
}

// Runs one of the kit's tools (`tiltbig`, `tiltsmall`, `greyout`, `celconv`)
// with its command-line arguments on `files` (name -> Uint8Array): resolves
// to { status, stdout, stderr, files }. Names are taken from the run's
// folder: a name in `files` that leaves it is refused before the run, and a
// run that writes a file outside it rejects, with the run's result as the
// error's `result`, since that file could not be handed back.
export async function run(tool, args = [], files = {}) {
  if (!tools.includes(tool)) throw new Error(`no tool '${tool}'`);
  return start(tool, args, files);
}

// The kind of file `bytes` (a Uint8Array) hold, as the kit's programs tell
// it: resolves to { kind, reason }, kind a name such as 'CEL', 'PCX', 'PNG',
// 'RSD' or 'PAL', or null with the reason the bytes are none of them. Asked
// of a fresh instance of the tools' module, whose main is never run.
export async function kindOf(bytes) {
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

// Types of rasterkit.mjs, for editors and for TypeScript callers
// (docs/javascript.md tells the module's use).

/** The kit's batch tools, as `run` takes them. */
export type Tool = 'tiltbig' | 'tiltsmall' | 'greyout' | 'celconv';

/** Every program `start` takes: the tools, the viewer and the example. */
export type Program = Tool | 'rasterview' | 'rasterdemo';

export declare const tools: readonly Tool[];
export declare const programs: readonly Program[];

/** A file's bytes as a run takes them. */
export type FileBytes = Uint8Array | ArrayBuffer | Blob;

/**
 * The files a run is given, by their names in the run's folder ("tile.cel",
 * "set/000.cel"): names that leave the folder ("../x", "/x") are refused.
 */
export type Files = Record<string, FileBytes> | Map<string, FileBytes>;

/** What a run left: its exit status, what it printed, every file in its folder. */
export interface RunResult {
  /** The program's exit status, as on the command line. */
  status: number;
  /** Standard output and error, as text (UTF-8) and as the bytes written. */
  stdout: string;
  stderr: string;
  stdoutBytes: Uint8Array;
  stderrBytes: Uint8Array;
  /** Every file in the run's folder after it, given or made, sub-folders as "folder/name". */
  files: Record<string, Uint8Array>;
}

/** How far a run has got. */
export interface RunProgress {
  /** 'starting' (handed to its worker), 'loading' (the program's module),
   * 'running' (the program), 'collecting' (its files read back). */
  phase: 'starting' | 'loading' | 'running' | 'collecting';
  /** Milliseconds since the run was asked for. */
  elapsedMs: number;
}

export interface RunOptions {
  /** Aborting it ends the run at once, its memory with it: the run rejects
   * with a DOMException named "AbortError". */
  signal?: AbortSignal;
  /** Called at each phase and every 200 ms while the run lasts. */
  onProgress?: (progress: RunProgress) => void;
}

/** An event for a program's window. */
export type WindowInput =
  | { kind: 'key_down' | 'key_up'; code: string }
  | { kind: 'mouse_move'; x: number; y: number }
  | { kind: 'button_down' | 'button_up'; button: 'left' | 'middle' | 'right' };

/** A program started in a window, to steer while it runs. */
export interface RunningProgram {
  /** Queues one event for the window (a key by its KeyboardEvent.code, the
   * pointer at a pixel of the 320 x 200 picture). */
  send(event: WindowInput): void;
  /** Closes the window: the program ends at its next retrace. */
  close(): void;
  /** Whether close() was asked; setting it true closes. */
  closed: boolean;
  /** As send(), for callers of the older form. */
  readonly input: { push(...events: WindowInput[]): void };
}

export interface StartOptions extends RunOptions {
  /** Environment settings for the run; PCEMU_DISPLAY: 'window' gives it a window. */
  env?: Record<string, string>;
  /** The size [width, height] the window paints its picture for. */
  canvasSize?: () => [number, number];
  /** Each picture the window shows: the card's mode, its 320 x 200 indices
   * (64,000 bytes), its 256 colours (768 bytes, 8-bit levels) and the
   * picture painted as RGBA, width x height. The arrays are the caller's. */
  present?: (mode: number, pixels: Uint8Array, colours: Uint8Array, rgba: Uint8Array,
             width: number, height: number) => void;
  /** Called once the program is under way, with its handle. */
  module?: (program: RunningProgram) => void;
  /** Each frame of the program's speaker while its window runs: 630 samples
   * of 16-bit mono at 44,100 a second. The array is the caller's. */
  sound?: (samples: Int16Array) => void;
  /** Called when the run with sound ends; what was scheduled plays out. */
  soundEnded?: () => void;
}

/**
 * Runs one of the kit's tools with its command-line arguments on `files`,
 * in a worker; resolves when the tool has ended, whatever its status.
 * Rejects with a TypeError for arguments or files of the wrong type, with
 * an Error for a name outside the run's folder or a file the run wrote
 * there (`error.result` then holds the run's result), and with an
 * AbortError when `options.signal` is aborted.
 */
export declare function run(tool: Tool, args?: readonly string[], files?: Files,
                            options?: RunOptions): Promise<RunResult>;

/** Starts any of the kit's programs, a window's ones included, as `run` does. */
export declare function start(program: Program, args?: readonly string[], files?: Files,
                              options?: StartOptions): Promise<RunResult>;

/** The kind of file the bytes hold, as the tools tell it: a format's name
 * ('CEL', 'PCX', 'PNG', 'GIF', 'BMP', 'RSD', 'PAL', 'GPL', 'JASC-PAL'), or
 * null and the reason the bytes are none of them. */
export declare function kindOf(bytes: FileBytes, options?: { signal?: AbortSignal }):
  Promise<{ kind: string | null; reason: string }>;

/** Readies a worker with the program's module, so that its next run starts at once. */
export declare function preload(program?: Program): void;

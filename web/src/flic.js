// FLIC animations (FLI and FLC) in JavaScript: the FLIC reader module, compiled to
// WebAssembly with the C API around it, behind a small class. No framework, no globals; one
// WebAssembly instance serves every animation of a page or process.
import createFlicCore from './flic-core.js';

const wasmUrl = new URL('./flic-core.wasm', import.meta.url);
const writerWasmUrl = new URL('./flic-writer.wasm', import.meta.url);

// The C API's statuses, by number.
const statusNames = ['ok', 'io', 'not-flic', 'bad-input', 'module', 'argument', 'no-memory'];

let corePromise = null;
let writerPromise = null;

async function fetchWasm(url, imports) {
  // Node, and pages opened from disk, have no fetch for file: addresses.
  if (url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return (await WebAssembly.instantiate(await readFile(url), imports)).instance;
  }
  if (typeof WebAssembly.instantiateStreaming === 'function') {
    try {
      return (await WebAssembly.instantiateStreaming(fetch(url, { credentials: 'same-origin' }), imports)).instance;
    } catch {
      // A server that sends the wasm with another type than application/wasm: take the bytes.
    }
  }
  const response = await fetch(url, { credentials: 'same-origin' });
  if (!response.ok) throw new FlicError(`cannot load ${url.pathname}: ${response.status} ${response.statusText}`, 'module');
  return (await WebAssembly.instantiate(await response.arrayBuffer(), imports)).instance;
}

function instantiate(create, url) {
  return new Promise((resolve, reject) => {
    create({
      instantiateWasm(imports, receive) {
        fetchWasm(url, imports).then(receive, reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

async function startCore() {
  const core = await instantiate(createFlicCore, wasmUrl);
  const status = core._flic_web_start();
  if (status !== 0) throw new FlicError(`the FLIC reader does not start: ${lastError(core)}`, 'module');
  return core;
}

// Each program is loaded once; a load that failed is tried again at the next call.
function once(start, get, set) {
  if (get() === null) {
    const promise = start();
    set(promise);
    promise.catch(() => set(null));
  }
  return get();
}

function loadCore() {
  return once(startCore, () => corePromise, (p) => { corePromise = p; });
}

// The writer is a program of its own, loaded at the first encodeFlic: a page that only plays
// files never loads it.
function loadWriter() {
  return once(async () => instantiate((await import('./flic-writer.js')).default, writerWasmUrl),
    () => writerPromise, (p) => { writerPromise = p; });
}

// Loads and starts the WebAssembly reader now rather than at the first open, so that a page
// can open files later without the network. Resolves when it is ready.
export async function preloadFlic() {
  await loadCore();
}

function cString(core, pointer, limit = 4096) {
  if (pointer === 0) return '';
  const heap = core.HEAPU8;
  let end = pointer;
  while (end < heap.length && end - pointer < limit && heap[end] !== 0) end += 1;
  return new TextDecoder().decode(heap.subarray(pointer, end));
}

function lastError(core) {
  return cString(core, core._flic_last_error());
}

// Every failure of the package: the message names the file and what is wrong, the code says
// what kind of failure it is.
export class FlicError extends Error {
  constructor(message, code) {
    super(message);
    this.name = 'FlicError';
    this.code = code;
  }
}

function failure(core, status) {
  return new FlicError(lastError(core) || `the FLIC reader failed (${statusNames[status] ?? status})`,
    statusNames[status] ?? 'unknown');
}

function copyOut(core, pointer, size) {
  return core.HEAPU8.slice(pointer, pointer + size);
}

// Allocations that wasm memory cannot hold answer 0; so does a failed open's out-pointer.
function allocate(core, size, what) {
  const pointer = core._malloc(Math.max(size, 1));
  if (pointer === 0) throw new FlicError(`${what}: out of memory`, 'no-memory');
  return pointer;
}

// Handles that were never closed are closed when their animation is collected.
const leaked = typeof FinalizationRegistry === 'function'
  ? new FinalizationRegistry(({ core, handle, rgba }) => { core._flic_close(handle); core._free(rgba); })
  : null;

export class FlicAnimation {
  #core;
  #handle;
  #name;
  #owned;  // what the finalizer frees: the handle and the RGBA buffer

  constructor(core, handle, name, allRecords) {
    this.#core = core;
    this.#handle = handle;
    this.#name = name;
    this.#owned = { core, handle, rgba: 0 };
    this.width = core._flic_width(handle);
    this.height = core._flic_height(handle);
    this.frameCount = core._flic_frame_count(handle);
    this.wholeFrames = this.frameCount;
    this.headerFrameCount = core._flic_header_frame_count(handle);
    // libflic refuses the seek into the first frame that is not whole, naming why, before it
    // decodes or moves anything.
    this.missingReason = this.frameCount < this.headerFrameCount && core._flic_seek(handle, this.frameCount + 1) !== 0
      ? lastError(core) : '';
    this.delayMs = core._flic_delay_ms(handle);
    this.aspect = [core._flic_aspect_x(handle), core._flic_aspect_y(handle)];
    this.kind = core._flic_is_flc(handle) ? 'FLC' : 'FLI';
    this.hasStamp = core._flic_has_stamp(handle) !== 0;
    this.allRecords = allRecords;
    this.directions = readDirections(core, handle);
    leaked?.register(this, this.#owned, this);
  }

  get name() { return this.#name; }

  get closed() { return this.#handle === 0; }

  // The number of the frame now decoded, from 1.
  get currentFrame() { return this.#core._flic_current_frame(this.#live()); }

  // The frame now decoded: RGBA bytes ready for new ImageData(rgba, width, height), and the
  // same frame as palette indices with its 256 red, green, blue triples. All are copies. With
  // options.transparent (a palette index, 0 to 255), that index's pixels have alpha 0.
  frame(options = {}) {
    const transparent = options.transparent;
    if (transparent !== undefined && !(transparent >= 0 && transparent <= 255 && transparent % 1 === 0)) {
      throw new RangeError('transparent: 0 to 255');
    }
    const core = this.#core;
    const handle = this.#live();
    const pixels = this.width * this.height;
    this.#convert(handle);
    const rgba = new Uint8ClampedArray(copyOut(core, this.#owned.rgba, pixels * 4).buffer);
    const indices = copyOut(core, core._flic_frame_indices(handle), pixels);
    if (transparent !== undefined) {
      for (let i = 0; i < pixels; i += 1) if (indices[i] === transparent) rgba[i * 4 + 3] = 0;
    }
    return {
      number: core._flic_current_frame(handle),
      width: this.width,
      height: this.height,
      rgba,
      indices,
      palette: copyOut(core, core._flic_frame_palette(handle), 768),
    };
  }

  // Decodes frame `frame` (1..framesEach) of direction `direction` (from 0) of a game unit file
  // opened with allRecords, the animation's frame direction * (framesEach + 1) + frame, as
  // libflic's flic_seek_direction counts it; answers that number. Each lasts directions.delayMs.
  seekDirection(direction, frame) {
    const layout = this.directions;
    const fault = layout === null ? 'it has no directions'
      : !this.allRecords ? 'its directions need allRecords: true'
        : !(direction >= 0 && direction < layout.count && frame >= 1 && frame <= layout.framesEach)
          ? 'no such frame' : null;
    if (fault !== null) throw new FlicError(`${this.#name}: ${fault}`, 'argument');
    return this.seek(direction * (layout.framesEach + 1) + frame);
  }

  // The frame now decoded, as RGBA, into the caller's own ImageData (of the animation's size)
  // or Uint8ClampedArray / Uint8Array (of width * height * 4 bytes): nothing is allocated, so
  // a player can draw every frame through one ImageData. Answers the frame's number.
  frameInto(target) {
    const core = this.#core;
    const handle = this.#live();
    const data = target?.data ?? target;
    if (!(data instanceof Uint8ClampedArray || data instanceof Uint8Array) || data.length !== this.width * this.height * 4 ||
      (data !== target && target.width !== this.width)) {
      throw Object.assign(new TypeError(`${this.#name}: frameInto takes an ImageData or RGBA bytes of the picture's size`),
        { code: 'argument' });
    }
    this.#convert(handle);
    data.set(core.HEAPU8.subarray(this.#owned.rgba, this.#owned.rgba + data.length));
    return core._flic_current_frame(handle);
  }

  // The frame as RGBA in the animation's own wasm buffer, which holds the last frame written:
  // only the rows that changed since are converted again.
  #convert(handle) {
    const core = this.#core;
    const size = this.width * this.height * 4;
    let flags = 1;  // FLIC_RGBA_UPDATE
    if (this.#owned.rgba === 0) {
      this.#owned.rgba = allocate(core, size, this.#name);
      flags = 0;
    }
    const status = core._flic_frame_rgba_into(handle, this.#owned.rgba, this.width * 4, size, flags);
    if (status !== 0) throw failure(core, status);
  }

  // Decodes the next frame, back to frame 1 after the last; answers the new frame's number.
  // On a failure the animation stays on the frame before.
  advance() {
    const status = this.#core._flic_advance(this.#live());
    if (status !== 0) throw failure(this.#core, status);
    return this.currentFrame;
  }

  // Decodes frame k (1..frameCount); answers k.
  seek(k) {
    if (!Number.isInteger(k) || k < 1 || k > this.frameCount) {
      throw new FlicError(`${this.#name}: there is no frame ${k} (the animation has ${this.frameCount})`, 'argument');
    }
    const status = this.#core._flic_seek(this.#live(), k);
    if (status !== 0) throw failure(this.#core, status);
    return this.currentFrame;
  }

  // Where frame k (from 1; wholeFrames + 1 starts the next loop) starts, in milliseconds after
  // frame 1, exact to the microsecond: every frame lasts the exact delay, so a player that
  // shows each frame from its start keeps the file's pace however long it plays.
  frameStartMs(k) {
    if (!Number.isInteger(k) || k < 1 || k > 0xFFFFFFFF) {
      const error = new Error(`${this.#name}: there is no frame ${k}`);
      error.code = 'argument';
      throw error;
    }
    return Number(this.#core._flic_frame_start_us(this.#live(), k)) / 1000;
  }

  // How many frames have started after frame 1 at ms milliseconds after frame 1 started,
  // counted on past the loop (take it modulo wholeFrames); 0 when the file gives no delay.
  framesStartedAt(ms) {
    const us = Number.isFinite(ms) && ms > 0 ? BigInt(Math.floor(ms * 1000)) : 0n;
    return Number(this.#core._flic_frames_started_us(this.#live(), us));
  }

  // The postage stamp with its colour cube, as frame() answers a frame, or null.
  stamp() {
    const core = this.#core;
    const handle = this.#live();
    if (!this.hasStamp) return null;
    const width = core._flic_stamp_width(handle);
    const height = core._flic_stamp_height(handle);
    const pixels = width * height;
    const buffer = allocate(core, pixels * 4, this.#name);
    try {
      const status = core._flic_stamp_rgba(handle, buffer, pixels * 4);
      if (status !== 0) throw failure(core, status);
      return {
        width,
        height,
        rgba: new Uint8ClampedArray(copyOut(core, buffer, pixels * 4).buffer),
        indices: copyOut(core, core._flic_stamp_indices(handle), pixels),
        palette: copyOut(core, core._flic_stamp_palette(handle), 768),
      };
    } finally {
      core._free(buffer);
    }
  }

  // Frees what the animation holds; later calls throw. Closing twice is allowed.
  close() {
    if (this.#handle === 0) return;
    leaked?.unregister(this);
    this.#core._flic_close(this.#handle);
    this.#core._free(this.#owned.rgba);
    this.#handle = 0;
  }

  #live() {
    if (this.#handle === 0) throw new FlicError(`${this.#name}: the animation is closed`, 'argument');
    return this.#handle;
  }
}

// The game layout of directions (see flictool(1)), or null.
function readDirections(core, handle) {
  const at = allocate(core, 28, 'directions');
  // flic_directions: count, frames each, x, y, canvas width and height, cycle; it cannot throw.
  const f = core._flic_get_directions(handle, at) === 0 ? new Uint32Array(core.HEAPU8.buffer, at, 7).slice() : null;
  core._free(at);
  return f && { count: f[0], framesEach: f[1], offset: [f[2], f[3]], canvas: [f[4], f[5]], cycleMs: f[6], delayMs: f[6] / f[1] };
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer || (typeof SharedArrayBuffer === 'function' && bytes instanceof SharedArrayBuffer)) {
    return new Uint8Array(bytes);
  }
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError('openFlic takes the file as a Uint8Array, another view of bytes or an ArrayBuffer');
}

// A limit as the C API takes it; setBigUint64 would keep any other number modulo 2^64, so
// that -1 would lift the limit and 2^64 + 1 make it 1.
function limit(value, what) {
  if (value === undefined || value === null) return 0n;
  if (!Number.isSafeInteger(value) || value < 0) throw new RangeError(`openFlic: ${what} must be a whole number from 0, not ${value}`);
  return BigInt(value);
}

// What an open takes when options give no limit: { maxPixels, maxFileBytes }, as the C API
// says.
export async function flicDefaults() {
  const core = await loadCore();
  const at = allocate(core, 24, 'the defaults');
  try {
    core._flic_default_options(at);
    const view = new DataView(core.HEAPU8.buffer);
    return { maxPixels: Number(view.getBigUint64(at + 8, true)), maxFileBytes: Number(view.getBigUint64(at + 16, true)) };
  } finally {
    core._free(at);
  }
}

// Opens a FLIC animation from its bytes (copied) and decodes frame 1. options.name starts
// the error texts; options.maxPixels and options.maxFileBytes lower the limits. With
// options.allRecords every frame record after frame 1 is a frame, the ring frame and the
// records past the header's count included, as flictool --all-records exports them.
export async function openFlic(bytes, options = {}) {
  const data = asBytes(bytes);
  const core = await loadCore();
  const name = options.name ?? '';
  const encodedName = new TextEncoder().encode(`${name}\0`);
  const block = allocate(core, encodedName.length + 32, name || 'the FLIC file');
  const out = block;                        // the animation pointer the open writes
  const optionsAt = block + 8;              // flic_open_options: module path, two 64-bit limits
  const nameAt = block + 32;
  let dataAt = 0;
  try {
    const view = new DataView(core.HEAPU8.buffer);
    view.setUint32(out, 0, true);
    view.setUint32(optionsAt, 0, true);
    view.setBigUint64(optionsAt + 8, limit(options.maxPixels, 'maxPixels'), true);
    view.setBigUint64(optionsAt + 16, limit(options.maxFileBytes, 'maxFileBytes'), true);
    core.HEAPU8.set(encodedName, nameAt);
    // Refused by size before the copy: wasm memory grown for it would never be given back.
    const refusal = core._flic_web_refuse_size(data.length, nameAt, optionsAt);
    if (refusal !== 0) throw failure(core, refusal);
    dataAt = allocate(core, data.length, name || 'the FLIC file');
    core.HEAPU8.set(data, dataAt);
    const allRecords = !!options.allRecords;
    const status = core._flic_open_memory_with(dataAt, data.length, nameAt, optionsAt, allRecords ? 1 : 0, out);
    if (status !== 0) throw failure(core, status);
    const handle = new DataView(core.HEAPU8.buffer).getUint32(out, true);
    return new FlicAnimation(core, handle, name || '(memory)', allRecords);
  } finally {
    core._free(dataAt);
    core._free(block);
  }
}

// Encodes frames as the bytes of a FLC file (FLI with options.fli), each frame coded as the
// smallest form common readers decode. frames: objects with indices (width * height palette
// indices) and palette (768 bytes), as FlicAnimation.frame() gives. options: width and height
// (default: the first frame's), delayMs (every frame's, default 100; FLI keeps 1/70 s), fli,
// stamp, ringFrame (default true), strictCompat (default true), aspect [x, y].
export async function encodeFlic(frames, options = {}) {
  const list = Array.from(frames ?? []);
  const first = list[0] ?? {};
  const width = options.width ?? first.width ?? 0;
  const height = options.height ?? first.height ?? 0;
  const core = await loadWriter();
  // The out-pointer, then flic_writer_options: width, height, fli, stamp, no_ring_frame,
  // no_strict_compat (32 bits each), aspect x and y (16 bits each); then close's two answers.
  const block = allocate(core, 48, 'the FLIC writer');
  const view = () => new DataView(core.HEAPU8.buffer);
  let writer = 0;
  try {
    const v = view();
    const aspect = options.aspect ?? [0, 0];
    v.setUint32(block, 0, true);
    [width, height, options.fli ? 1 : 0, options.stamp ? 1 : 0, options.ringFrame === false ? 1 : 0,
      options.strictCompat === false ? 1 : 0].forEach((value, i) => v.setUint32(block + 4 + 4 * i, value >>> 0, true));
    v.setUint16(block + 28, aspect[0] & 0xffff, true);
    v.setUint16(block + 30, aspect[1] & 0xffff, true);
    let status = core._flic_writer_open_memory(block + 4, block);
    if (status !== 0) throw failure(core, status);
    writer = view().getUint32(block, true);
    const delay = options.delayMs ?? 100;
    for (const frame of list) {
      const indices = asBytes(frame.indices);
      const palette = asBytes(frame.palette);
      const at = allocate(core, indices.length + palette.length, 'a frame');
      try {
        core.HEAPU8.set(indices, at);
        core.HEAPU8.set(palette, at + indices.length);
        status = core._flic_writer_add_frame(writer, at, indices.length, at + indices.length, palette.length, delay);
      } finally {
        core._free(at);
      }
      if (status !== 0) throw failure(core, status);
    }
    const closing = writer;
    writer = 0;
    status = core._flic_writer_close(closing, block + 32, block + 36);
    if (status !== 0) throw failure(core, status);
    const bytesAt = view().getUint32(block + 32, true);
    const size = view().getUint32(block + 36, true);
    const bytes = copyOut(core, bytesAt, size);
    core._flic_free(bytesAt);
    return bytes;
  } finally {
    if (writer !== 0) core._flic_writer_abort(writer);
    core._free(block);
  }
}

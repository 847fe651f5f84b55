// FLIC animations (FLI and FLC) read by the FLIC reader module in WebAssembly.

export interface FlicOptions {
  /** Starts the error texts; usually the file's name. */
  name?: string;
  /** The largest picture accepted, in pixels; 0 or absent: 4096 x 4096. */
  maxPixels?: number;
  /** The largest file accepted, in bytes; 0 or absent: 256 MiB. */
  maxFileBytes?: number;
  /** Every frame record after frame 1 is a frame, the ring frame and the records past the
   *  header's count included, as flictool --all-records exports them. */
  allRecords?: boolean;
}

export interface FrameOptions {
  /** A palette index, 0 to 255, whose pixels get alpha 0 (a game file's key colour). */
  transparent?: number;
}

/** A game unit file's layout: count directions of framesEach frames (see flictool(1)). */
export interface FlicDirections {
  count: number;
  framesEach: number;
  /** [x, y]: where the picture stands on the canvas. */
  offset: [number, number];
  /** [width, height] */
  canvas: [number, number];
  /** One direction's whole cycle, in milliseconds. */
  cycleMs: number;
  /** Each frame's share of the cycle, in milliseconds. */
  delayMs: number;
}

/** A copy with an ArrayBuffer of its own, as slice() makes: TypeScript 5.7 and later name
 *  the buffer's type, and ImageData takes no other. */
type CopiedBytes<T extends { slice(): unknown }> = ReturnType<T['slice']>;

export interface FlicPicture {
  width: number;
  height: number;
  /** width * height * 4 bytes, alpha 255: ready for new ImageData(rgba, width, height). */
  rgba: CopiedBytes<Uint8ClampedArray>;
  /** width * height palette indices, top row first. */
  indices: CopiedBytes<Uint8Array>;
  /** 256 red, green, blue triples (768 bytes). */
  palette: CopiedBytes<Uint8Array>;
}

export interface FlicFrame extends FlicPicture {
  /** The frame's number, from 1. */
  number: number;
}

/** Thrown for every failure; the message names the file and what is wrong. */
export class FlicError extends Error {
  constructor(message: string, code: FlicError['code']);
  readonly code: 'io' | 'not-flic' | 'bad-input' | 'module' | 'argument' | 'no-memory' | 'unknown';
}

/** What an open takes when the options give no limit. */
export interface FlicDefaults {
  maxPixels: number;
  maxFileBytes: number;
}

export class FlicAnimation {
  private constructor();
  readonly name: string;
  readonly width: number;
  readonly height: number;
  /** The frames the animation plays: those whole in the file, fewer than the header counts
   *  when it is cut short. The same number as the C API's and Python's frame_count. */
  readonly frameCount: number;
  /** The same as frameCount, by its earlier name. */
  readonly wholeFrames: number;
  /** The frames of one loop as the file's header counts them, whole or not. */
  readonly headerFrameCount: number;
  /** Why frame frameCount + 1 cannot be shown (cut short or malformed), naming the file;
   *  '' when every frame the header counts is whole. */
  readonly missingReason: string;
  /** The delay between frames in milliseconds, exact (FLI's 1/70 s are not rounded). */
  readonly delayMs: number;
  /** [x, y]: x pixels across are as long as y pixels down; [0, 0] when the file does not say. */
  readonly aspect: [number, number];
  readonly kind: 'FLI' | 'FLC';
  readonly hasStamp: boolean;
  /** Opened with allRecords. */
  readonly allRecords: boolean;
  /** The game layout of directions, or null for other files. */
  readonly directions: FlicDirections | null;
  readonly closed: boolean;
  /** The number of the frame now decoded, from 1. */
  readonly currentFrame: number;
  /** The frame now decoded, as copies. */
  frame(options?: FrameOptions): FlicFrame;
  /** The frame now decoded as RGBA into the caller's ImageData of the animation's size (or
   *  width * height * 4 bytes), allocating nothing; answers the frame's number. */
  frameInto(target: ImageData | Uint8ClampedArray | Uint8Array): number;
  /** Decodes frame `frame` (1..framesEach) of direction `direction` (from 0); needs allRecords.
   *  Answers the animation's frame number. */
  seekDirection(direction: number, frame: number): number;
  /** Decodes the next frame, frame 1 again after the last (frameCount); answers its number. */
  advance(): number;
  /** Decodes frame k (1..frameCount); answers k. */
  seek(k: number): number;
  /** Where frame k (from 1; wholeFrames + 1 starts the next loop) starts, in milliseconds after
   *  frame 1, exact to the microsecond: starts are rounded, never delays, so nothing drifts. */
  frameStartMs(k: number): number;
  /** How many frames have started after frame 1 at ms milliseconds after it started, counted on
   *  past the loop; 0 when the file gives no delay. */
  framesStartedAt(ms: number): number;
  /** The postage stamp with its colour-cube palette, or null when the file has none. */
  stamp(): FlicPicture | null;
  /** Frees the animation; later calls throw. */
  close(): void;
}

/** Opens a FLIC animation from its bytes (copied) and decodes frame 1; rejects with a FlicError. */
export function openFlic(bytes: ArrayBufferView | ArrayBuffer | SharedArrayBuffer, options?: FlicOptions): Promise<FlicAnimation>;

/** The limits an open takes when the options give none, from the C API. */
export function flicDefaults(): Promise<FlicDefaults>;

/** Loads and starts the WebAssembly reader now rather than at the first open (for pages that
 *  must open files later without the network); resolves when it is ready. */
export function preloadFlic(): Promise<void>;

/** What encodeFlic writes. */
export interface FlicEncodeOptions {
  /** The picture's size; default: the first frame's width and height. */
  width?: number;
  height?: number;
  /** Every frame's delay in milliseconds (default 100); FLI keeps the nearest 1/70 s. */
  delayMs?: number;
  /** Write FLI instead of FLC. */
  fli?: boolean;
  /** Add a postage stamp of frame 1. */
  stamp?: boolean;
  /** End with a ring frame back to frame 1 (default true). */
  ringFrame?: boolean;
  /** Leave out the forms some readers mis-decode (default true). */
  strictCompat?: boolean;
  /** The pixel aspect [x, y]; default square. */
  aspect?: [number, number];
}

/** A frame to encode: width * height palette indices and 768 bytes of palette. */
export interface FlicFrameInput {
  indices: ArrayBufferView | ArrayBuffer;
  palette: ArrayBufferView | ArrayBuffer;
  width?: number;
  height?: number;
}

/** Encodes frames as the bytes of a FLC (or FLI) file; rejects with a FlicError naming what is wrong. */
export function encodeFlic(frames: Iterable<FlicFrameInput>, options?: FlicEncodeOptions): Promise<Uint8Array>;

// What the package leaves behind in its WebAssembly memory: a closed animation gives back its
// picture, its RGBA copy and its stamp, so that a program opening file after file stays flat.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { builtDir, samples } from './paths.mjs';

// The one instance the package makes, seen from outside: its memory is whatever the program
// exports as a WebAssembly.Memory.
let memory = null;
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = async (...args) => {
  const made = await instantiate(...args);
  const instance = made.instance ?? made;
  memory ??= Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory) ?? null;
  return made;
};

// Only close() may free an animation here: the collector's finalizers run late or never.
delete globalThis.FinalizationRegistry;

const { openFlic } = await import(pathToFileURL(path.join(builtDir, 'package', 'flic.js')).href);
const files = samples();
const skip = files.skip ?? false;

// 2422.flc (an FLC with a postage stamp) with its header claiming a picture of size x size:
// frame 1 draws what it can in its corner, and every buffer of the animation is as large as
// a big file's.
function enlarged(size) {
  const bytes = Uint8Array.from(files.real('2422.flc'));
  const view = new DataView(bytes.buffer);
  view.setUint16(8, size, true);
  view.setUint16(10, size, true);
  return bytes;
}

test('opening, reading and closing big animations again and again keeps wasm memory flat', { skip }, async () => {
  const bytes = enlarged(2048);  // 4 MB of indices and 16 MB of RGBA an animation
  const cycle = async () => {
    const anim = await openFlic(bytes, { name: 'big.flc' });
    assert.equal(anim.width, 2048);
    anim.frame();
    anim.advance();
    anim.frame();
    assert.ok(anim.stamp() !== null);
    anim.close();
  };
  // The first rounds may grow the memory to what one animation needs; later ones must not.
  for (let i = 0; i < 3; i += 1) await cycle();
  assert.ok(memory !== null, 'the package made no WebAssembly memory');
  const settled = memory.buffer.byteLength;
  for (let i = 0; i < 25; i += 1) await cycle();
  assert.equal(memory.buffer.byteLength, settled, `wasm memory grew from ${settled} to ${memory.buffer.byteLength} bytes`);
});

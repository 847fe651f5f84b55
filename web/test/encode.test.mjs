// encodeFlic under Node: frames written and read back exactly, and the errors it gives.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { builtDir, samples } from './paths.mjs';

const { encodeFlic, openFlic } = await import(pathToFileURL(path.join(builtDir, 'package', 'flic.js')).href);
const files = samples();

function madeFrames(count, width, height) {
  return Array.from({ length: count }, (_, k) => ({
    indices: Uint8Array.from({ length: width * height }, (_, i) => (i * 7 + k * 13) % 256),
    palette: Uint8Array.from({ length: 768 }, (_, i) => (i + k) % 256),
  }));
}

async function framesOf(bytes) {
  const anim = await openFlic(bytes);
  const out = { width: anim.width, height: anim.height, delayMs: anim.delayMs, kind: anim.kind, frames: [] };
  for (let k = 1; k <= anim.frameCount; k += 1) {
    if (k > 1) anim.advance();
    const { indices, palette } = anim.frame();
    out.frames.push({ indices, palette });
  }
  anim.close();
  return out;
}

test('made frames come back exactly, FLC and FLI', async () => {
  for (const [fli, delayMs] of [[false, 40], [false, 0], [true, 100]]) {
    const frames = madeFrames(4, 11, 6);
    const bytes = await encodeFlic(frames, { width: 11, height: 6, delayMs, fli });
    assert.ok(bytes instanceof Uint8Array);
    const back = await framesOf(bytes);
    assert.equal(back.kind, fli ? 'FLI' : 'FLC');
    assert.equal(back.delayMs, delayMs);
    assert.deepEqual(back.frames, frames);
  }
});

test('a sample file re-encoded from its own frames serves them again', { skip: files.skip ?? false }, async () => {
  const original = await framesOf(files.real('ANN2.FLI'));
  const bytes = await encodeFlic(original.frames.map((f) => ({ ...f, width: original.width, height: original.height })),
    { delayMs: original.delayMs, fli: true });
  const back = await framesOf(bytes);
  assert.equal(back.delayMs, original.delayMs);
  assert.deepEqual(back.frames, original.frames);
});

test('refusals name what is wrong', async () => {
  const cases = [
    [[], { width: 4, height: 4 }, /at least one frame/],
    [madeFrames(1, 4, 4), { width: 5000, height: 4 }, /larger than/],
    [[{ indices: new Uint8Array(16), palette: new Uint8Array(700) }], { width: 4, height: 4 }, /palette of 700 bytes/],
    [[{ indices: new Uint8Array(15), palette: new Uint8Array(768) }], { width: 4, height: 4 }, /pixels, not 4 x 4/],
  ];
  for (const [frames, options, text] of cases) {
    await assert.rejects(encodeFlic(frames, options), (error) => text.test(error.message) && error.code === 'argument');
  }
});

// Every record, game unit files and transparency through the package: allRecords reaches the
// records past the header's count, a unit file's directions play one by one, and a frame can
// come with one palette index transparent.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { builtDir, fixtures, samples } from './paths.mjs';

const { openFlic } = await import(pathToFileURL(path.join(builtDir, 'package', 'flic.js')).href);
const files = samples();
const made = fixtures();

test('allRecords adds the record past the count and keeps the others', { skip: files.skip ?? false }, async () => {
  // ANN2.FLI holds one record more than its header counts.
  const plain = await openFlic(files.real('ANN2.FLI'), { name: 'ANN2.FLI' });
  const all = await openFlic(files.real('ANN2.FLI'), { name: 'ANN2.FLI', allRecords: true });
  try {
    assert.equal(plain.frameCount, 19);
    assert.equal(all.frameCount, 20);
    assert.equal(all.allRecords, true);
    for (let k = 1; k <= 19; k += 1) {
      assert.deepEqual(all.frame().indices, plain.frame().indices, `frame ${k}`);
      if (k < 19) {
        plain.advance();
        all.advance();
      }
    }
    assert.equal(all.advance(), 20);
    assert.equal(all.advance(), 1);
  } finally {
    plain.close();
    all.close();
  }
});

test('a frame with one palette index transparent', { skip: files.skip ?? false }, async () => {
  const anim = await openFlic(files.real('LOGO.CEL'), { name: 'LOGO.CEL' });
  try {
    const opaque = anim.frame();
    const key = opaque.indices[0];
    const keyed = anim.frame({ transparent: key });
    let cleared = 0;
    for (let i = 0; i < opaque.indices.length; i += 1) {
      const isKey = opaque.indices[i] === key;
      cleared += isKey ? 1 : 0;
      assert.equal(keyed.rgba[i * 4 + 3], isKey ? 0 : 255, `pixel ${i}`);
      for (let c = 0; c < 3; c += 1) assert.equal(keyed.rgba[i * 4 + c], opaque.rgba[i * 4 + c]);
    }
    assert.ok(cleared > 0 && cleared < opaque.indices.length);
    assert.throws(() => anim.frame({ transparent: 256 }), RangeError);
  } finally {
    anim.close();
  }
});

// unitAnimation's pictures: pixel i of frame f of direction d is (i + 40 f + 13 d) & 255.
function unitIndices(direction, frame) {
  return Uint8Array.from({ length: 12 * 9 }, (_, i) => (i + 40 * frame + 13 * direction) & 255);
}

test('the directions of a game unit file', { skip: made.skip ?? false }, async () => {
  const bytes = made.read('unit-8x3.flc');
  const plain = await openFlic(bytes, { name: 'unit-8x3.flc' });
  const all = await openFlic(bytes, { name: 'unit-8x3.flc', allRecords: true });
  try {
    assert.equal(plain.frameCount, 24);
    assert.equal(plain.delayMs, 134);
    assert.deepEqual(plain.directions, { count: 8, framesEach: 3, offset: [5, 4], canvas: [30, 20], cycleMs: 300, delayMs: 100 });
    assert.throws(() => plain.seekDirection(0, 1), /allRecords/);
    assert.equal(all.frameCount, 32);
    for (const direction of [7, 0, 5]) {
      for (let frame = 1; frame <= 3; frame += 1) {
        assert.equal(all.seekDirection(direction, frame), direction * 4 + frame);
        assert.deepEqual(all.frame().indices, unitIndices(direction, frame - 1), `direction ${direction}, frame ${frame}`);
      }
    }
    assert.throws(() => all.seekDirection(8, 1), (error) => error.code === 'argument');
  } finally {
    plain.close();
    all.close();
  }
  const other = await openFlic(files.skip ? bytes : files.real('ANN2.FLI'));
  assert.equal(files.skip ? other.directions !== null : other.directions === null, true);
  other.close();
});

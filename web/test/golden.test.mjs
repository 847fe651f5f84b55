// The package under Node, against golden.json: every frame of every sample file, the
// hostile files, and the errors a program can meet.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { builtDir, samples } from './paths.mjs';

const { FlicError, flicDefaults, openFlic } = await import(pathToFileURL(path.join(builtDir, 'package', 'flic.js')).href);
const files = samples();
const skip = files.skip ?? false;

function md5(bytes) {
  return createHash('md5').update(bytes).digest('hex');
}

// RGB24 from the RGBA bytes, and separately from the indices through the palette.
function rgbOfRgba(frame) {
  const rgb = new Uint8Array(frame.width * frame.height * 3);
  for (let i = 0, o = 0; i < frame.rgba.length; i += 4, o += 3) {
    rgb[o] = frame.rgba[i];
    rgb[o + 1] = frame.rgba[i + 1];
    rgb[o + 2] = frame.rgba[i + 2];
    assert.equal(frame.rgba[i + 3], 255);
  }
  return rgb;
}

function rgbOfIndices(picture) {
  const rgb = new Uint8Array(picture.indices.length * 3);
  picture.indices.forEach((index, i) => rgb.set(picture.palette.subarray(index * 3, index * 3 + 3), i * 3));
  return rgb;
}

function checkFrame(anim, expected, k, file) {
  const frame = anim.frame();
  assert.equal(frame.number, k, `${file}: frame number`);
  assert.equal(md5(rgbOfRgba(frame)), expected, `${file}: frame ${k} as RGBA`);
  assert.equal(md5(rgbOfIndices(frame)), expected, `${file}: frame ${k} as indices and palette`);
}

// frameInto writes the caller's buffer, converting only the rows that changed: after any
// order of steps and seeks it must hold what frame() gives, and nothing but the right size.
test('frameInto fills one buffer with every frame, whatever the order of steps', { skip }, async (t) => {
  for (const file of Object.keys(files.golden)) {
    await t.test(file, async () => {
      const anim = await openFlic(files.real(file), { name: file });
      try {
        const into = new Uint8ClampedArray(anim.width * anim.height * 4);
        const order = [...Array(anim.wholeFrames).keys()].map((i) => i + 1);
        for (const k of [...order, ...order.reverse(), 1]) {
          anim.seek(k);
          assert.equal(anim.frameInto(into), k);
          assert.equal(md5(into), md5(anim.frame().rgba), `${file}: frame ${k}`);
        }
        assert.throws(() => anim.frameInto(new Uint8ClampedArray(into.length - 1)), /frameInto takes/);
        assert.throws(() => anim.frameInto([]), /frameInto takes/);
      } finally {
        anim.close();
      }
    });
  }
});

test('every frame of every sample file equals golden.json, then the loop starts again', { skip }, async (t) => {
  for (const [file, facts] of Object.entries(files.golden)) {
    await t.test(file, async () => {
      const anim = await openFlic(files.real(file), { name: file });
      try {
        assert.deepEqual([anim.width, anim.height, anim.frameCount, anim.wholeFrames, anim.headerFrameCount, anim.kind],
          [facts.width, facts.height, facts.frames, facts.frames, facts.frames, facts.kind]);
        assert.ok(Math.abs(anim.delayMs - facts.frame_delay_ms) < 1, `delay ${anim.delayMs} against ${facts.frame_delay_ms}`);
        assert.deepEqual(anim.aspect, facts.aspect);
        facts.rgb24_md5.forEach((expected, i) => {
          if (i > 0) assert.equal(anim.advance(), i + 1);
          checkFrame(anim, expected, i + 1, file);
        });
        assert.equal(anim.advance(), 1, 'the step after the last frame');
        checkFrame(anim, facts.rgb24_md5[0], 1, file);
      } finally {
        anim.close();
      }
    });
  }
});

test('seek goes forward and back to the right frame', { skip }, async () => {
  const facts = files.golden['a.fli'];
  const anim = await openFlic(files.real('a.fli'), { name: 'a.fli' });
  for (const k of [200, 384, 3, 3, 1, 275]) {
    assert.equal(anim.seek(k), k);
    checkFrame(anim, facts.rgb24_md5[k - 1], k, 'a.fli');
  }
  anim.close();
});

test('the bytes may come in any buffer or view', { skip }, async () => {
  const file = files.real('SUN.CEL');
  const shared = new SharedArrayBuffer(file.length + 3);
  new Uint8Array(shared, 3).set(file);
  const copy = Uint8Array.from(file);
  // The file between other bytes: a view must give its own bytes, not its buffer's.
  const amid = new Uint8Array(file.length + 7 + 9).fill(0xaf);
  amid.set(file, 7);
  for (const [label, bytes] of [['ArrayBuffer', copy.buffer], ['SharedArrayBuffer view', new Uint8Array(shared, 3)],
    ['SharedArrayBuffer', shared.slice(3)], ['DataView', new DataView(copy.buffer)], ['Buffer', file],
    ['DataView inside a buffer', new DataView(amid.buffer, 7, file.length)],
    ['Int8Array inside a buffer', new Int8Array(amid.buffer, 7, file.length)],
    ['Uint8Array subarray', amid.subarray(7, 7 + file.length)]]) {
    const anim = await openFlic(bytes, { name: label });
    checkFrame(anim, files.golden['SUN.CEL'].rgb24_md5[0], 1, label);
    anim.close();
  }
  // A view that stops before its buffer's end: a.fli's first 7 frames, the rest of it after them.
  const whole = files.real('a.fli');
  const buffer = new Uint8Array(whole.length + 5);
  buffer.set(whole, 5);
  const anim = await openFlic(new DataView(buffer.buffer, 5, frameEnd(whole, 7)), { name: 'view' });
  assert.equal(anim.wholeFrames, 7);
  checkFrame(anim, files.golden['a.fli'].rgb24_md5[0], 1, 'view');
  anim.close();
});

test('the postage stamp comes with the colour cube, and only where the file has one', { skip }, async () => {
  for (const [file, has] of [['2422.flc', true], ['APWCOL.CEL', true], ['LOGO.CEL', true], ['a.fli', false]]) {
    const anim = await openFlic(files.real(file), { name: file });
    assert.equal(anim.hasStamp, has, file);
    const stamp = anim.stamp();
    if (!has) {
      assert.equal(stamp, null);
    } else {
      assert.ok(stamp.width > 0 && stamp.width <= anim.width && stamp.height > 0 && stamp.height <= anim.height, file);
      assert.equal(stamp.indices.length, stamp.width * stamp.height);
      // Entry 6*6*6-1 of the cube is the brightest white the cube has; entry 1 its darkest blue.
      assert.deepEqual([...stamp.palette.subarray(0, 6)], [0, 0, 0, 0, 0, 42]);
      assert.deepEqual(rgbOfRgba({ ...stamp }), rgbOfIndices(stamp));
    }
    anim.close();
  }
});

test('every hostile file gives frames or an Error naming it, never a trap', { skip }, async (t) => {
  for (const file of readdirSync(files.hostileDir).sort()) {
    await t.test(file, async () => {
      const bytes = readFileSync(path.join(files.hostileDir, file));
      let anim;
      try {
        anim = await openFlic(bytes, { name: file });
      } catch (error) {
        assert.ok(!(error instanceof WebAssembly.RuntimeError), `${file}: ${error}`);
        assert.ok(error.message.startsWith(file), error.message);
        assert.ok(['not-flic', 'bad-input'].includes(error.code), `${file}: ${error.code}`);
        return;
      }
      try {
        for (let step = 0; step <= anim.frameCount; step += 1) {
          const frame = anim.frame();
          assert.equal(frame.rgba.length, anim.width * anim.height * 4);
          try {
            anim.advance();
          } catch (error) {
            assert.ok(!(error instanceof WebAssembly.RuntimeError), `${file}: ${error}`);
            assert.ok(error.message.startsWith(file), error.message);
            assert.equal(error.code, 'bad-input');
            break;
          }
        }
      } finally {
        anim.close();
      }
    });
  }
  // The instance is still sound after them all.
  const anim = await openFlic(files.real('a.fli'));
  checkFrame(anim, files.golden['a.fli'].rgb24_md5[0], 1, 'a.fli');
  anim.close();
});

test('sample files with bytes changed at random give frames or Errors, never a trap', { skip }, async () => {
  let seed = 12345;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  let opened = 0;
  for (const file of ['a.fli', '2422.flc', 'SUN.CEL', 'PRAX4.FLI']) {
    const original = files.real(file);
    for (let mutant = 0; mutant < 40; mutant += 1) {
      const bytes = Uint8Array.from(original);
      // Past the header, so that most mutants open and their chunks are decoded.
      for (let i = 0; i < 1 + random(8); i += 1) bytes[128 + random(bytes.length - 128)] = random(256);
      let anim;
      try {
        anim = await openFlic(bytes, { name: file });
      } catch (error) {
        assert.ok(!(error instanceof WebAssembly.RuntimeError) && error.message.startsWith(file), `${error}`);
        continue;
      }
      opened += 1;
      try {
        for (let step = 0; step <= anim.frameCount; step += 1) {
          anim.frame();
          anim.advance();
        }
      } catch (error) {
        assert.ok(!(error instanceof WebAssembly.RuntimeError) && error.message.startsWith(file), `${error}`);
      } finally {
        anim.close();
      }
    }
  }
  assert.ok(opened > 80, `only ${opened} of 160 mutants opened: the decoders were hardly reached`);
});

// Where frame k's record ends in a sound FLI file: the header's 128 bytes, then each record's size.
function frameEnd(bytes, k) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 128;
  for (let i = 0; i < k; i += 1) at += view.getUint32(at, true);
  return at;
}

test('a file cut inside a frame plays the frames before it only, and says so', { skip }, async () => {
  // Frames 2 to 7 of a.fli are empty records; frame 8 is the first delta after them.
  const whole = files.real('a.fli');
  const cut = whole.subarray(0, frameEnd(whole, 7) + 30);
  const anim = await openFlic(cut, { name: 'cut.fli' });
  // Only the whole frames count, as in C and Python; the header's count is apart.
  assert.deepEqual([anim.frameCount, anim.wholeFrames, anim.headerFrameCount], [7, 7, 384]);
  anim.seek(7);
  checkFrame(anim, files.golden['a.fli'].rgb24_md5[6], 7, 'cut.fli');
  assert.equal(anim.advance(), 1, 'the step after the last whole frame');
  checkFrame(anim, files.golden['a.fli'].rgb24_md5[0], 1, 'cut.fli');
  assert.throws(() => anim.seek(8), (error) => error instanceof FlicError && error.code === 'argument');
  anim.close();
});

test('errors are FlicErrors with the file name and a code', { skip }, async (t) => {
  const aFli = files.real('a.fli');
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...new Array(200).fill(0)]);
  const opens = [
    ['a PNG', png, {}, 'not-flic'],
    ['no bytes', new Uint8Array(0), {}, 'not-flic'],
    ['a header cut short', aFli.subarray(0, 60), {}, 'bad-input'],
    ['a picture over the pixel limit', aFli, { maxPixels: 320 * 199 }, 'bad-input'],
    ['a file over the size limit', aFli, { maxFileBytes: 1000 }, 'bad-input'],
  ];
  for (const [label, bytes, options, code] of opens) {
    await t.test(label, async () => {
      await assert.rejects(openFlic(bytes, { name: 'x.fli', ...options }),
        (error) => error instanceof FlicError && error instanceof Error && error.name === 'FlicError' &&
          error.code === code && error.message.startsWith('x.fli: '));
    });
  }
  await t.test('limits that are not whole numbers from 0 are refused, not wrapped', async () => {
    for (const options of [{ maxPixels: -1 }, { maxPixels: 2 ** 64 }, { maxFileBytes: 1.5 }, { maxFileBytes: NaN }]) {
      await assert.rejects(openFlic(aFli, { name: 'a.fli', ...options }), RangeError, JSON.stringify(options));
    }
  });
  await t.test('data over the size limit are refused before wasm memory is asked for them', async () => {
    // 2 GiB and a byte cannot be copied into wasm memory at all: refused by the limit, not as
    // out of memory. A refusal leaves the next open as it would be.
    const huge = new Uint8Array(2 ** 31 + 1);
    await assert.rejects(openFlic(huge, { name: 'huge.fli' }),
      (error) => error.code === 'bad-input' && /^huge\.fli: .*larger than the limit of 268435456 bytes/.test(error.message));
    await assert.rejects(openFlic(huge, { name: 'huge.fli', maxFileBytes: 2 ** 40 }), (error) => error.code === 'no-memory');
    const anim = await openFlic(aFli, { name: 'a.fli' });
    assert.equal(anim.frameCount, 384);
    anim.close();
  });
  await t.test('frames that are not there, a closed animation, bytes of the wrong type', async () => {
    const anim = await openFlic(aFli, { name: 'a.fli' });
    for (const k of [0, 385, 1.5, '2']) {
      assert.throws(() => anim.seek(k), (error) => error instanceof FlicError && error.code === 'argument' && /a\.fli/.test(error.message));
    }
    assert.equal(anim.currentFrame, 1);
    anim.close();
    anim.close();
    assert.ok(anim.closed);
    assert.throws(() => anim.frame(), (error) => error instanceof FlicError && /a\.fli: the animation is closed/.test(error.message));
    assert.throws(() => anim.advance(), /closed/);
    await assert.rejects(openFlic('a.fli'), TypeError);
  });
});

test('the defaults are the C API\'s limits, and a file one byte over them is refused', { skip }, async () => {
  const { maxPixels, maxFileBytes } = await flicDefaults();
  assert.deepEqual([maxPixels, maxFileBytes], [4096 * 4096, 256 * 1024 * 1024]);
  const aFli = files.real('a.fli');
  const anim = await openFlic(aFli, { name: 'a.fli', maxFileBytes: aFli.length });
  anim.close();
  await assert.rejects(openFlic(aFli, { name: 'a.fli', maxFileBytes: aFli.length - 1 }), (error) => error.code === 'bad-input');
});

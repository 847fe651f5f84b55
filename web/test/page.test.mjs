// The player page in headless Chromium: linked frames against golden.json, wrapping, a
// drop, playing speed, exports, and errors for files that are no animation.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { unzipSync } from 'fflate';

import { launch, serve } from './browser.mjs';
import { builtDir, samples } from './paths.mjs';

const files = samples();
const skip = files.skip ?? false;
// A page that never gets where a test waits fails the test rather than hanging the run.
const options = { skip, timeout: 120000 };
const site = path.join(builtDir, 'site');

let chromium;
let http;
let page;
let made;  // files the tests make, served at /made/
const pageErrors = [];

before(async () => {
  if (skip) return;
  assert.ok(existsSync(path.join(site, 'index.html')), `no site in ${site}: run web/build.sh first`);
  made = mkdtempSync(path.join(tmpdir(), 'flic-made-'));
  http = await serve({ '/samples/': path.dirname(files.hostileDir), '/made/': made, '/': site });
  chromium = await launch();
  page = await chromium.browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
});

after(async () => {
  await chromium?.close();
  http?.server.close();
  if (made) rmSync(made, { recursive: true, force: true });
});

function md5(bytes) {
  return createHash('md5').update(bytes).digest('hex');
}

// Opens the page (with a query, or none) and waits until it has an animation or an error.
async function open(query = '') {
  await page.goto(`${http.origin}/index.html${query}`);
  if (query !== '') await page.waitForFunction(() => ['ready', 'error'].includes(document.body.dataset.state));
}

// Drops a file (a sample file unless bytes are given) on the page as a person would, and
// waits until it is shown.
async function dropFile(tab, file, bytes = files.real(file)) {
  await tab.evaluate((bytes, file) => {
    const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], file));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, Buffer.from(bytes).toString('base64'), file);
  await tab.waitForFunction((file) => document.body.dataset.state === 'ready' && document.getElementById('fact-name').textContent === file, {}, file);
}

// The page's screen refreshes and clock, driven by the test: requestAnimationFrame waits for
// testRefresh(t), which runs the waiting callbacks at time t and answers the frame drawn in
// that refresh (0 for none). performance.now() is the same clock.
function fakeRefreshes() {
  const clock = { now: 1000, waiting: new Map(), nextId: 1, draws: 0 };
  Object.defineProperty(performance, 'now', { value: () => clock.now, configurable: true });
  window.requestAnimationFrame = (callback) => {
    clock.waiting.set(clock.nextId, callback);
    return clock.nextId++;
  };
  window.cancelAnimationFrame = (id) => clock.waiting.delete(id);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function putAndCount(...args) {
    clock.draws += 1;
    return put.apply(this, args);
  };
  window.testClock = clock;
  window.testRefresh = (t) => {
    clock.now = t;
    const before = clock.draws;
    const callbacks = [...clock.waiting.values()];
    clock.waiting.clear();
    for (const callback of callbacks) callback(t);
    return clock.draws > before ? Number(document.getElementById('picture').dataset.frame) : 0;
  };
}

// The WebAssembly memory of the page's reader, seen from outside as testWasmMemory.
function watchWasmMemory() {
  const keep = (made) => {
    const instance = made.instance ?? made;
    window.testWasmMemory ??= Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory);
    return made;
  };
  const { instantiate, instantiateStreaming } = WebAssembly;
  WebAssembly.instantiate = (...args) => instantiate(...args).then(keep);
  WebAssembly.instantiateStreaming = (...args) => instantiateStreaming(...args).then(keep);
}

// A tab of its own with the given scripts run before the page's, closed after use.
async function withTab(scripts, use) {
  const tab = await chromium.browser.newPage();
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  try {
    await tab.bringToFront();  // a tab in the background has its refreshes throttled
    for (const script of scripts) await tab.evaluateOnNewDocument(script);
    await use(tab);
    assert.deepEqual(errors, []);
  } finally {
    await tab.close();
    await page.bringToFront();
  }
}

// A sample file whose header claims a picture of size x size: every buffer of the animation
// is a big file's, while its frames draw what they can in the corner.
function enlarged(file, size) {
  const bytes = Buffer.from(files.real(file));
  bytes.writeUInt16LE(size, 8);
  bytes.writeUInt16LE(size, 10);
  return bytes;
}

// The canvas's pixels as RGB24, with its size and the frame it says it shows.
async function picture(selector = '#picture', tab = page) {
  const shown = await tab.evaluate((selector) => {
    const canvas = document.querySelector(selector);
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let binary = '';
    for (let i = 0; i < data.length; i += 4) binary += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width: canvas.width, height: canvas.height, frame: Number(canvas.dataset.frame), rgb: btoa(binary) };
  }, selector);
  return { ...shown, md5: md5(Buffer.from(shown.rgb, 'base64')) };
}

async function alertText() {
  return page.$eval('[role="alert"]', (alert) => (alert.hidden ? '' : alert.textContent));
}

// A few frames of each file: the first, two between, the last.
function framesToCheck(count) {
  return [...new Set([1, Math.ceil(count / 3), Math.ceil((2 * count) / 3), count])];
}

test('?src=FILE&frame=K draws frame K of golden.json at 1:1', options, async (t) => {
  for (const [file, facts] of Object.entries(files.golden)) {
    await t.test(file, async () => {
      for (const k of framesToCheck(facts.frames)) {
        await open(`?src=samples/real/${encodeURIComponent(file)}&frame=${k}`);
        assert.equal(await alertText(), '', `${file} frame ${k}`);
        const shown = await picture();
        assert.deepEqual([shown.width, shown.height, shown.frame], [facts.width, facts.height, k]);
        assert.equal(shown.md5, facts.rgb24_md5[k - 1], `${file} frame ${k}`);
      }
    });
  }
  assert.deepEqual(pageErrors, []);
});

test('stepping past the last frame wraps to frame 1, by button and by key', options, async () => {
  const facts = files.golden['ANN2.FLI'];
  await open(`?src=samples/real/ANN2.FLI&frame=${facts.frames}`);
  await page.click('#next');
  let shown = await picture();
  assert.equal(shown.frame, 1);
  assert.equal(shown.md5, facts.rgb24_md5[0]);
  await page.keyboard.press('ArrowLeft');
  shown = await picture();
  assert.equal(shown.frame, facts.frames);
  assert.equal(shown.md5, facts.rgb24_md5[facts.frames - 1]);
  await page.keyboard.press('ArrowRight');
  assert.equal((await picture()).frame, 1);
  assert.equal(await page.$eval('#frame-number', (output) => output.textContent), '1');
});

test('Space plays and pauses; scale and the file\'s pixel aspect change only what is shown', options, async () => {
  await open('?src=samples/real/2422.flc');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#play', (button) => button.getAttribute('aria-pressed')), 'true');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#play', (button) => button.getAttribute('aria-pressed')), 'false');
  const shownSize = () => page.$eval('#picture', (canvas) => [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]);
  await page.select('#scale', '3');
  assert.deepEqual(await shownSize(), [320, 200, 960, 600]);
  await page.click('#aspect');  // 6:5: six pixels across are as long as five down
  assert.deepEqual(await shownSize(), [320, 200, 800, 600]);
  await open('?src=samples/real/a.fli');
  assert.equal(await page.$eval('#aspect', (box) => box.disabled), true);
});

test('a file dropped on the page is opened, with the network gone once the page is loaded', options, async () => {
  await open();
  await page.waitForFunction(() => document.documentElement.dataset.reader === 'ready');
  await page.setOfflineMode(true);
  await dropFile(page, 'SUN.CEL');
  const shown = await picture();
  assert.equal(shown.md5, files.golden['SUN.CEL'].rgb24_md5[0]);
  assert.equal(await page.$eval('#fact-name', (dd) => dd.textContent), 'SUN.CEL');
  assert.equal(await page.$eval('#fact-frames', (dd) => dd.textContent), '10');
  await page.setOfflineMode(false);
});

test('the page opens again and plays a dropped file once its server is gone', options, async () => {
  const own = await serve({ '/': site });
  const tab = await chromium.browser.newPage();
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  try {
    await tab.goto(`${own.origin}/index.html`);
    await tab.evaluate(() => navigator.serviceWorker.ready);
    own.server.closeAllConnections?.();
    await new Promise((resolve) => own.server.close(resolve));
    await tab.reload();
    await tab.waitForFunction(() => document.documentElement.dataset.reader === 'ready');
    await dropFile(tab, 'LOGO.CEL');
    assert.equal((await picture('#picture', tab)).md5, files.golden['LOGO.CEL'].rgb24_md5[0]);
    assert.deepEqual(errors, []);
  } finally {
    await tab.close();
    await page.bringToFront();  // a page in the background may have its refreshes throttled
  }
});

test('a file cut short plays its whole frames round and round, and says so', options, async () => {
  // a.fli cut inside frame 8: frames 2 to 7 are empty records, frame 8 is the first delta.
  const whole = files.real('a.fli');
  let end = 128;
  for (let k = 0; k < 7; k += 1) end += whole.readUInt32LE(end);
  writeFileSync(path.join(made, 'cut.fli'), whole.subarray(0, end + 30));
  await open('?src=made/cut.fli&frame=7');
  assert.match(await alertText(), /^cut\.fli: frame 8 of 384 cannot be shown: .*cut short.*; only frames 1 to 7 of 384/);
  assert.equal(await page.$eval('#frame-count', (span) => span.textContent), '7');
  await page.click('#next');
  const shown = await picture();
  assert.equal(shown.frame, 1);
  assert.equal(shown.md5, files.golden['a.fli'].rgb24_md5[0]);
  // Back from frame 1 is the last whole frame, not the header's last.
  await page.click('#previous');
  const back = await picture();
  assert.equal(back.frame, 7);
  assert.equal(back.md5, files.golden['a.fli'].rgb24_md5[6]);
  assert.match(await alertText(), /cut short/);
});

test('a malformed frame is named as such, not as cut short', options, async () => {
  // Frame 8's first chunk claims more than its frame holds: the file goes on after it.
  const bytes = Buffer.from(files.real('a.fli'));
  let end = 128;
  for (let k = 0; k < 7; k += 1) end += bytes.readUInt32LE(end);
  bytes.writeUInt32LE(bytes.readUInt32LE(end) + 1000, end + 16);
  writeFileSync(path.join(made, 'bad-chunk.fli'), bytes);
  await open('?src=made/bad-chunk.fli');
  const alert = await alertText();
  assert.match(alert, /^bad-chunk\.fli: frame 8 of 384 cannot be shown: chunk 1 of frame 8 runs past the end of its frame; only frames 1 to 7 of 384/);
  assert.doesNotMatch(alert, /cut short/);
});

test('a file whose postage stamp has no pixels opens as the file it is', options, async () => {
  // LOGO.CEL with its stamp's height and width (frame 1's first chunk) made 0.
  const bytes = Buffer.from(files.real('LOGO.CEL'));
  const stampAt = bytes.readUInt32LE(80) + 16;
  assert.equal(bytes.readUInt16LE(stampAt + 4), 18, 'frame 1 starts with its stamp');
  bytes.writeUInt32LE(0, stampAt + 6);
  writeFileSync(path.join(made, 'no-stamp-pixels.cel'), bytes);
  await open('?src=made/no-stamp-pixels.cel');
  assert.equal(await alertText(), '');
  assert.equal((await picture()).md5, files.golden['LOGO.CEL'].rgb24_md5[0]);
});

// Each refresh shows the frame whose slot on the file's timeline holds the refresh's time:
// frame 2 one delay after Play, each frame in the first refresh at or after its due time,
// frames shorter than a refresh passed over, and after a long-hidden tab the frame due then.
test('Play draws each frame in the first refresh at or after its due time', options, async (t) => {
  const cases = [
    // file, the refresh interval in ms
    ['a.fli', 4],         // 71.4 ms a frame: each is drawn within 4 ms of its time
    ['a.fli', 1000 / 60],
    ['SUN.CEL', 1000 / 60],  // 5 ms a frame: three or four passed over each refresh
  ];
  for (const [file, interval] of cases) {
    await t.test(`${file} at ${interval.toFixed(1)} ms a refresh`, () => withTab([fakeRefreshes], async (tab) => {
      const facts = files.golden[file];
      await tab.goto(`${http.origin}/index.html?src=samples/real/${file}`);
      // Its refreshes are the test's: wait by the clock.
      await tab.waitForFunction(() => document.body.dataset.state === 'ready', { polling: 50 });
      // The exact delay: FLI's speed is in 1/70 s, FLC's in ms.
      const header = files.real(file);
      const delay = header.readUInt16LE(4) === 0xaf11 ? (header.readUInt16LE(16) * 1000) / 70 : header.readUInt32LE(16);
      const start = 5000;
      await tab.evaluate((start) => {
        window.testClock.now = start;
        document.getElementById('play').click();
      }, start);
      // The first refresh's time stamp may lie a little before the press; the half
      // millisecond keeps refreshes off the exact slot boundaries.
      const times = [start - 2];
      for (let i = 1; i * interval <= 3000; i += 1) times.push(start + i * interval + 0.5);
      const drawn = await tab.evaluate((times) => times.map((time) => window.testRefresh(time)), times);
      const slot = (time) => Math.floor(Math.max(0, time - start) / delay);
      const expected = times.map((time, i) => (slot(time) !== slot(i > 0 ? times[i - 1] : start) ? (slot(time) % facts.frames) + 1 : 0));
      const late = times.flatMap((time, i) => (drawn[i] !== expected[i] ? [`${time - start} ms: drew ${drawn[i]}, due ${expected[i]}`] : []));
      assert.deepEqual(late.slice(0, 5), [], `${late.length} of ${times.length} refreshes wrong`);
      assert.ok(expected.filter(Boolean).length > 20);
      let shown = await picture('#picture', tab);
      assert.equal(shown.md5, facts.rgb24_md5[shown.frame - 1]);

      // A tab hidden for ten days gets no refreshes; the one after it shows the frame due
      // then, at once, rather than decoding the millions of frames missed.
      const back = start + 10 * 24 * 3600 * 1000 + 0.5;
      const outcome = await Promise.race([
        tab.evaluate((back) => { window.testRefresh(back); return 'shown'; }, back),
        new Promise((resolve) => { setTimeout(() => resolve('still decoding after 20 s'), 20000); }),
      ]);
      assert.equal(outcome, 'shown');
      shown = await picture('#picture', tab);
      assert.equal(shown.frame, (slot(back) % facts.frames) + 1);
      assert.equal(shown.md5, facts.rgb24_md5[shown.frame - 1]);
    }));
  }
});

test('the exports: this frame as PNG, every frame as PNG files in a ZIP', options, async () => {
  const downloads = mkdtempSync(path.join(tmpdir(), 'flic-downloads-'));
  try {
    const session = await page.browser().target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const facts = files.golden['SUN.CEL'];
    await open('?src=samples/real/SUN.CEL&frame=4');
    await page.click('#export-png');
    await page.click('#export-zip');
    const wanted = ['SUN-frame-4.png', 'SUN-frames.zip'];
    await waitFor(() => wanted.every((name) => existsSync(path.join(downloads, name))));

    const pngMd5 = async (png) => {
      await page.evaluate(async (data) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const sheet = Object.assign(document.createElement('canvas'), { id: 'decoded', width: image.width, height: image.height });
        document.getElementById('decoded')?.remove();
        document.body.append(sheet);
        sheet.getContext('2d').drawImage(image, 0, 0);
      }, Buffer.from(png).toString('base64'));
      return (await picture('#decoded')).md5;
    };
    assert.equal(await pngMd5(readFileSync(path.join(downloads, 'SUN-frame-4.png'))), facts.rgb24_md5[3]);

    const zip = unzipSync(readFileSync(path.join(downloads, 'SUN-frames.zip')));
    const names = Object.keys(zip).sort();
    assert.deepEqual(names, ['SUN-01.png', 'SUN-02.png', 'SUN-03.png', 'SUN-04.png', 'SUN-05.png', 'SUN-06.png',
      'SUN-07.png', 'SUN-08.png', 'SUN-09.png', 'SUN-10.png', 'animation.json']);
    for (const k of [1, 7, 10]) assert.equal(await pngMd5(zip[`SUN-${String(k).padStart(2, '0')}.png`]), facts.rgb24_md5[k - 1]);
    const timing = JSON.parse(new TextDecoder().decode(zip['animation.json']));
    assert.deepEqual([timing.frames, timing.width, timing.height, timing.delayMs], [10, 146, 140, 5]);
  } finally {
    rmSync(downloads, { recursive: true, force: true });
  }
});

async function waitFor(condition, ms = 10000) {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) throw new Error('timed out waiting for the downloads');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('a link still loading when the user drops a file never replaces it, nor shows its error', options, async (t) => {
  // The link's download is held until the dropped file is shown.
  for (const [label, link] of [['a file that opens', 'samples/real/a.fli'], ['a missing file', 'samples/real/nothing.fli']]) {
    await t.test(label, () => withTab([], async (tab) => {
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      await tab.setRequestInterception(true);
      tab.on('request', (request) => {
        if (request.url().endsWith(link)) held.then(() => request.continue());
        else request.continue();
      });
      await tab.goto(`${http.origin}/index.html?src=${link}`);
      await tab.waitForFunction(() => document.documentElement.dataset.reader === 'ready');
      await dropFile(tab, 'SUN.CEL');
      const answered = tab.waitForResponse((response) => response.url().endsWith(link));
      release();
      await answered;
      // Long enough for the page to read, open and show the late file if it were to.
      await tab.evaluate(() => new Promise((resolve) => { setTimeout(resolve, 500); }));
      assert.equal(await tab.$eval('#fact-name', (dd) => dd.textContent), 'SUN.CEL');
      assert.equal(await tab.$eval('[role="alert"]', (alert) => (alert.hidden ? '' : alert.textContent)), '');
      assert.equal(await tab.evaluate(() => document.body.dataset.state), 'ready');
      assert.equal((await picture('#picture', tab)).md5, files.golden['SUN.CEL'].rgb24_md5[0]);
    }));
  }
});

// Without FinalizationRegistry, so that only the page's own closing frees an animation: the
// collector's finalizers run late or never.
const noFinalizers = () => { delete window.FinalizationRegistry; };

test('opening file after file and saving ZIP after ZIP keeps the reader\'s memory flat', options, () => withTab([watchWasmMemory, noFinalizers], async (tab) => {
  const downloads = mkdtempSync(path.join(tmpdir(), 'flic-downloads-'));
  try {
    const session = await tab.createCDPSession();
    await session.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await tab.goto(`${http.origin}/index.html`);
    await tab.waitForFunction(() => document.documentElement.dataset.reader === 'ready');
    const big = enlarged('2422.flc', 2048);  // 4 MB of indices and 16 MB of RGBA an animation
    const zipped = enlarged('SUN.CEL', 1024);
    const memory = () => tab.evaluate(() => window.testWasmMemory.buffer.byteLength);
    const round = async (i) => {
      await dropFile(tab, `big-${i}.flc`, big);
      await tab.click('#next');
      await dropFile(tab, `zipped-${i}.cel`, zipped);
      await tab.click('#export-zip');
      await waitFor(() => existsSync(path.join(downloads, `zipped-${i}-frames.zip`)), 60000);
    };
    // The first rounds may grow the memory to what the page needs at once; later ones must not.
    await round(0);
    await round(1);
    const settled = await memory();
    for (let i = 2; i < 6; i += 1) await round(i);
    assert.equal(await memory(), settled, `wasm memory grew from ${settled} bytes`);
  } finally {
    rmSync(downloads, { recursive: true, force: true });
  }
}));

test('a PNG, hostile files, a missing file and another site show an error naming the file', options, async (t) => {
  // The PNG is a screenshot of this page, served beside the samples.
  await open();
  writeFileSync(path.join(made, 'picture.png'), await page.screenshot({ type: 'png' }));
  const cases = [['a PNG', '?src=made/picture.png', 'picture.png']];
  for (const file of readdirSync(files.hostileDir).sort()) cases.push([file, `?src=samples/hostile/${file}`, file]);
  cases.push(['a missing file', '?src=samples/real/nothing.fli', 'nothing.fli']);
  cases.push(['a file of another site', '?src=http://example.invalid/a.fli', 'a.fli']);
  cases.push(['a frame that is not there', '?src=samples/real/SUN.CEL&frame=11', 'SUN.CEL']);
  cases.push(['a frame that is no number', '?src=samples/real/SUN.CEL&frame=2x', 'SUN.CEL']);
  for (const [label, query, name] of cases) {
    await t.test(label, async () => {
      const errorsBefore = pageErrors.length;
      await open(query);
      const text = await alertText();
      assert.ok(text.startsWith(`${name}: `), `${label}: "${text}"`);
      assert.deepEqual(pageErrors.slice(errorsBefore), []);
    });
  }
});

test('a site without its wasm says so, naming the file it was to open', options, async () => {
  const broken = path.join(made, 'broken');
  cpSync(site, broken, { recursive: true });
  rmSync(path.join(broken, 'flic-core.wasm'));
  await page.goto(`${http.origin}/made/broken/index.html?src=/samples/real/a.fli`);
  await page.waitForFunction(() => document.body.dataset.state === 'error');
  assert.match(await alertText(), /^a\.fli: cannot load .*flic-core\.wasm: 404/);
});

test('no page error in the whole run', options, () => {
  assert.deepEqual(pageErrors, []);
});

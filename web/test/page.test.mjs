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

// Drops a sample file on the page as a person would, and waits until it is shown.
async function dropFile(tab, file) {
  await tab.evaluate((bytes, file) => {
    const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], file));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.real(file).toString('base64'), file);
  await tab.waitForFunction(() => document.body.dataset.state === 'ready');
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

test('playing a.fli for 3 s advances 42 frames, give or take 2', options, async () => {
  await open('?src=samples/real/a.fli');
  const frame = await page.evaluate(async () => {
    document.getElementById('play').click();
    await new Promise((resolve) => setTimeout(resolve, 3000));
    document.getElementById('play').click();
    return Number(document.getElementById('picture').dataset.frame);
  });
  assert.ok(Math.abs(frame - 1 - 42) <= 2, `advanced ${frame - 1} frames`);
  // What it stopped on is the frame it says.
  assert.equal((await picture()).md5, files.golden['a.fli'].rgb24_md5[frame - 1]);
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

// The player page: opens a dropped, chosen or linked FLIC file, plays it on the file's own
// timeline, steps, seeks and exports. Everything runs in the page.
import { flicDefaults, openFlic, preloadFlic } from './flic.js';

// The largest file an open takes, as the C API says; a larger download is stopped rather
// than held. Failing to load the reader is told of below.
const defaults = flicDefaults();
defaults.catch(() => {});

const $ = (id) => document.getElementById(id);
const canvas = $('picture');
const context = canvas.getContext('2d');
const controls = {
  play: $('play'), previous: $('previous'), next: $('next'), slider: $('slider'), scale: $('scale'), aspect: $('aspect'),
  exportPng: $('export-png'), exportZip: $('export-zip'), fileInput: $('file-input'),
};

const state = {
  anim: null,
  bytes: null,        // the file, kept for the export's second pass
  name: '',
  loop: 0,            // frames played in a loop: the whole frames of the file
  playing: false,
  clock: null,        // while playing: where the timeline started and how far it has been played
  request: 0,
  loading: 0,         // counts opens, so that a slow one cannot replace a later one
};

// Starts an open: answers its ticket, which stays current until the user opens another file.
// Taken before the file is read or downloaded, so that a slow read is stale too.
function beginOpen() {
  state.loading += 1;
  return state.loading;
}

const isCurrent = (ticket) => ticket === state.loading;

function showError(text) {
  const alert = $('error');
  alert.textContent = text;
  alert.hidden = text === '';
  if (text !== '') document.body.dataset.state = 'error';
}

// One ImageData for every frame of an animation: drawing allocates nothing.
let picture = null;

function draw() {
  const anim = state.anim;
  if (picture === null || picture.width !== anim.width || picture.height !== anim.height) {
    picture = new ImageData(anim.width, anim.height);
  }
  const number = anim.frameInto(picture);
  context.putImageData(picture, 0, 0);
  canvas.dataset.frame = String(number);
  controls.slider.value = String(number);
  $('frame-number').textContent = String(number);
}

function describe(anim, name) {
  $('fact-name').textContent = name;
  $('fact-kind').textContent = anim.kind;
  $('fact-size').textContent = `${anim.width} × ${anim.height} pixels`;
  $('fact-frames').textContent = anim.frameCount < anim.headerFrameCount
    ? `${anim.frameCount} (the header counts ${anim.headerFrameCount}; the rest are not whole in the file)`
    : String(anim.frameCount);
  $('fact-delay').textContent = anim.delayMs > 0
    ? `${+anim.delayMs.toFixed(3)} ms (${+(1000 / anim.delayMs).toFixed(2)} frames a second)`
    : '0 ms (one frame each screen refresh)';
  $('fact-aspect').textContent = anim.aspect[0] > 0 && anim.aspect[1] > 0 ? `${anim.aspect[0]}:${anim.aspect[1]}` : 'not given';
  $('frame-count').textContent = String(state.loop);
}

// aspect [x, y]: x pixels across are as long as y pixels down, so a pixel is y / x as wide as
// it is high. The canvas keeps its 1:1 pixels; only what is shown is stretched.
function applyScale() {
  if (state.anim === null) return;
  const scale = Number(controls.scale.value);
  const [x, y] = state.anim.aspect;
  const given = x > 0 && y > 0 && x !== y;
  controls.aspect.disabled = !given;
  const widen = given && controls.aspect.checked ? y / x : 1;
  canvas.style.width = `${state.anim.width * scale * widen}px`;
  canvas.style.height = `${state.anim.height * scale}px`;
}

// Frame 1 after the last whole frame: a file cut short loops over what it has.
function stepForward() {
  const anim = state.anim;
  if (anim.currentFrame >= state.loop) anim.seek(1);
  else anim.advance();
}

function goTo(k) {
  pause();
  try {
    state.anim.seek(k);
    draw();
  } catch (error) {
    showError(error.message);
  }
}

// The frame due is the one whose slot on the file's exact timeline holds the present
// moment; frames shorter than a screen refresh are passed over, not slowed down.
function tick(now) {
  if (!state.playing) return;
  const clock = state.clock;
  const delay = state.anim.delayMs;
  // A refresh's time stamp can lie a little before the moment play was pressed.
  const elapsed = Math.max(0, now - clock.start);
  const due = delay > 0 ? Math.floor(elapsed / delay) : clock.played + 1;
  let steps = due - clock.played;
  if (steps > state.loop) steps %= state.loop;  // after a hidden tab: the same frame, far less work
  try {
    for (let i = 0; i < steps; i += 1) stepForward();
    clock.played = due;
    if (steps > 0) draw();
  } catch (error) {
    pause();
    showError(error.message);
    return;
  }
  state.request = requestAnimationFrame(tick);
}

function play() {
  if (state.anim === null || state.playing) return;
  state.playing = true;
  state.clock = { start: performance.now(), played: 0 };
  controls.play.textContent = 'Pause';
  controls.play.setAttribute('aria-pressed', 'true');
  state.request = requestAnimationFrame(tick);
}

function pause() {
  if (!state.playing) return;
  state.playing = false;
  cancelAnimationFrame(state.request);
  controls.play.textContent = 'Play';
  controls.play.setAttribute('aria-pressed', 'false');
}

function close() {
  pause();
  state.anim?.close();
  state.anim = null;
  state.bytes = null;
}

// Opens bytes as the page's animation, on the frame numbered by the text `frame` (1 when
// absent), unless another open began after this one's ticket.
async function show(ticket, bytes, name, frame) {
  let anim;
  try {
    anim = await openFlic(bytes, { name });
  } catch (error) {
    if (!isCurrent(ticket)) return;
    close();
    $('player').hidden = true;
    // The reader's own failures (its wasm missing, say) do not know the file.
    showError(error.message.startsWith(`${name}: `) ? error.message : `${name}: ${error.message}`);
    return;
  }
  if (!isCurrent(ticket)) {
    anim.close();
    return;
  }
  close();
  showError('');
  state.anim = anim;
  state.bytes = bytes;
  state.name = name;
  state.loop = anim.frameCount;
  canvas.width = anim.width;
  canvas.height = anim.height;
  controls.slider.max = String(state.loop);
  describe(anim, name);
  applyScale();
  $('player').hidden = false;
  document.body.dataset.state = 'ready';
  if (anim.frameCount < anim.headerFrameCount) {
    showError(`${anim.missingReason || `${name}: frame ${anim.frameCount + 1} cannot be shown`}; only frames 1 to ${anim.frameCount} of ${anim.headerFrameCount} can be shown`);
  }
  const wanted = frame === undefined ? 1 : Number(frame);
  if (!Number.isInteger(wanted) || wanted < 1) {
    showError(`${name}: "${frame}" is no frame number; frame 1 is shown`);
  } else if (wanted > state.loop) {
    showError(`${name}: there is no frame ${wanted} to show (frames 1 to ${state.loop})`);
  } else if (wanted !== 1) {
    try {
      anim.seek(wanted);
    } catch (error) {
      showError(error.message);
    }
  }
  draw();
}

async function openPicked(file) {
  const ticket = beginOpen();
  let maxFileBytes;
  try {
    ({ maxFileBytes } = await defaults);
  } catch (error) {
    showError(`The FLIC reader cannot be loaded: ${error.message}`);
    return;
  }
  if (file.size > maxFileBytes) {
    showError(`${file.name}: the file is larger than ${maxFileBytes} bytes`);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    if (isCurrent(ticket)) showError(`${file.name}: cannot read it: ${error.message}`);
    return;
  }
  try {
    await show(ticket, bytes, file.name);
  } catch (error) {
    showError(`${file.name}: ${error.message}`);
  }
}

// Reads a response up to the limit, stopping the download past it.
async function readLimited(response, name) {
  const { maxFileBytes } = await defaults;
  const reader = response.body.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > maxFileBytes) {
      await reader.cancel();
      throw new Error(`${name}: the file is larger than ${maxFileBytes} bytes`);
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

function fileNameOf(url) {
  const last = url.pathname.split('/').filter(Boolean).pop() ?? url.pathname;
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

// ?src=URL&frame=K: a file of this site, opened paused on frame K.
async function openLinked(params) {
  const ticket = beginOpen();
  const source = params.get('src');
  let url;
  try {
    url = new URL(source, location.href);
  } catch {
    showError(`${source}: not an address`);
    return;
  }
  const name = fileNameOf(url);
  if (url.origin !== location.origin) {
    showError(`${name}: only files of this site can be opened by a link (${url.origin} is another site)`);
    return;
  }
  document.body.dataset.state = 'loading';
  let bytes;
  try {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${name}: cannot load it (${response.status} ${response.statusText})`.trim());
    bytes = await readLimited(response, name);
  } catch (error) {
    if (isCurrent(ticket)) showError(error.message.startsWith(name) ? error.message : `${name}: cannot load it: ${error.message}`);
    return;
  }
  await show(ticket, bytes, name, params.get('frame') ?? undefined);
}

function download(blob, fileName) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function baseName() {
  return state.name.replace(/\.[^.]*$/, '') || 'animation';
}

function pngOf(frame) {
  const sheet = document.createElement('canvas');
  sheet.width = frame.width;
  sheet.height = frame.height;
  sheet.getContext('2d').putImageData(new ImageData(frame.rgba, frame.width, frame.height), 0, 0);
  return new Promise((resolve, reject) => sheet.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('the browser made no PNG'))), 'image/png'));
}

function exportPng() {
  const number = state.anim.currentFrame;
  const base = baseName();
  canvas.toBlob((blob) => {
    if (blob) download(blob, `${base}-frame-${number}.png`);
    else showError(`${state.name}: the browser made no PNG of frame ${number}`);
  }, 'image/png');
}

// Every whole frame as a PNG, from a second animation so that playing goes on undisturbed,
// with the timing beside them; stored, as PNG data do not compress further.
async function exportZip() {
  if (typeof fflate === 'undefined') {
    showError('The ZIP writer (vendor/fflate.js) did not load; saving frames as a ZIP is not available.');
    return;
  }
  const button = controls.exportZip;
  const label = button.textContent;
  button.disabled = true;
  const { bytes, name, loop } = state;
  const base = baseName();
  let copy;
  try {
    copy = await openFlic(bytes, { name });
    const digits = String(loop).length;
    const entries = {};
    for (let k = 1; k <= loop; k += 1) {
      if (k > 1) copy.advance();
      button.textContent = `Saving frame ${k} of ${loop}…`;
      const png = await pngOf(copy.frame());
      entries[`${base}-${String(k).padStart(digits, '0')}.png`] = [new Uint8Array(await png.arrayBuffer()), { level: 0 }];
    }
    const timing = { file: name, width: copy.width, height: copy.height, frames: loop, delayMs: copy.delayMs, aspect: copy.aspect };
    entries['animation.json'] = new TextEncoder().encode(`${JSON.stringify(timing, null, 2)}\n`);
    download(new Blob([fflate.zipSync(entries)], { type: 'application/zip' }), `${base}-frames.zip`);
  } catch (error) {
    showError(error.message);
  } finally {
    copy?.close();
    button.textContent = label;
    button.disabled = false;
  }
}

controls.play.addEventListener('click', () => (state.playing ? pause() : play()));
controls.next.addEventListener('click', () => {
  pause();
  try {
    stepForward();
    draw();
  } catch (error) {
    showError(error.message);
  }
});
controls.previous.addEventListener('click', () => {
  const k = state.anim.currentFrame;
  goTo(k > 1 ? k - 1 : state.loop);
});
controls.slider.addEventListener('input', () => goTo(Number(controls.slider.value)));
controls.scale.addEventListener('change', applyScale);
controls.aspect.addEventListener('change', applyScale);
controls.exportPng.addEventListener('click', exportPng);
controls.exportZip.addEventListener('click', () => { pause(); exportZip(); });
controls.fileInput.addEventListener('change', () => {
  const [file] = controls.fileInput.files;
  if (file) openPicked(file);
});

document.addEventListener('keydown', (event) => {
  if (state.anim === null || event.altKey || event.ctrlKey || event.metaKey) return;
  const target = event.target;
  if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement) return;
  const actions = {
    ' ': () => (state.playing ? pause() : play()),
    ArrowRight: () => controls.next.click(),
    ArrowLeft: () => controls.previous.click(),
    Home: () => goTo(1),
    End: () => goTo(state.loop),
  };
  const action = actions[event.key];
  // A focused button already answers Space with its own click.
  if (action === undefined || (event.key === ' ' && target instanceof HTMLButtonElement)) return;
  event.preventDefault();
  action();
});

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const [file] = event.dataTransfer.files;
  if (file) openPicked(file);
});

// The page's own files are kept by a service worker, so that it opens again offline; a page
// opened from disk has none, and plays all the same.
if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
  navigator.serviceWorker.register('offline.js').catch(() => {});
}

// The reader is loaded at once, so that files open later without the network.
const ready = preloadFlic().then(
  () => { document.documentElement.dataset.reader = 'ready'; },
  (error) => showError(`The FLIC reader cannot be loaded: ${error.message}`),
);
const params = new URLSearchParams(location.search);
if (params.has('src')) ready.then(() => openLinked(params));

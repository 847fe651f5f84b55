// Takes the README's picture of the player: a sample file paused on a frame, at 2x.
//
//   node web/test/screenshot.mjs OUTPUT.png [FILE [FRAME]]
import { writeFileSync } from 'node:fs';
import path from 'node:path';

import { launch, serve } from './browser.mjs';
import { builtDir, sharedDir } from './paths.mjs';

const [output, file = 'PRAX4.FLI', frame = '20'] = process.argv.slice(2);
if (!output) throw new Error('usage: node web/test/screenshot.mjs OUTPUT.png [FILE [FRAME]]');
const http = await serve({ '/samples/': sharedDir, '/': path.join(builtDir, 'site') });
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1000, height: 860 });
  await page.goto(`${http.origin}/index.html?src=samples/real/${encodeURIComponent(file)}&frame=${frame}`);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await page.focus('#play');
  writeFileSync(output, await page.screenshot({ type: 'png' }));
} finally {
  await chromium.close();
  http.server.close();
}

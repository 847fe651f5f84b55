// Headless Chromium with the built site, and a small static server on the loopback that
// serves the site at / and the sample files at /samples/, so that links stay on one site.
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

import puppeteer from 'puppeteer-core';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
};

// Serves the files under each mount's folder, and nothing outside them.
export function serve(mounts) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const pathname = decodeURIComponent(url.pathname);
    for (const [prefix, folder] of Object.entries(mounts)) {
      if (!pathname.startsWith(prefix)) continue;
      const file = path.resolve(folder, `.${pathname.slice(prefix.length - 1)}`);
      if (file !== path.resolve(folder) && !file.startsWith(path.resolve(folder) + path.sep)) break;
      let body;
      try {
        body = readFileSync(statSync(file).isDirectory() ? path.join(file, 'index.html') : file);
      } catch {
        break;
      }
      response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
      return;
    }
    response.writeHead(404, { 'content-type': 'text/plain' });
    response.end('not found');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

// Debian's chromium, or the one FLIC_CHROMIUM names.
export function chromiumPath() {
  if (process.env.FLIC_CHROMIUM) return process.env.FLIC_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (set FLIC_CHROMIUM, or install Debian\'s chromium)');
}

export async function launch() {
  const profile = mkdtempSync(path.join(tmpdir(), 'flic-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // Only these flags: puppeteer's own defaults would change what the page meets.
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args, ignoreDefaultArgs: true });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

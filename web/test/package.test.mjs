// The package as a program gets it: packed by npm, installed from the tarball into an empty
// project (no registry), and imported by its name.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { builtDir, samples, sharedDir } from './paths.mjs';

const files = samples();

test('the packed package installs and opens a file by its name', { skip: files.skip ?? false, timeout: 120000 }, () => {
  const work = mkdtempSync(path.join(tmpdir(), 'flic-package-'));
  try {
    const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], { cwd, encoding: 'utf8' });
    npm(['pack', '--pack-destination', work], path.join(builtDir, 'package'));
    const [tarball] = readdirSync(work).filter((name) => name.endsWith('.tgz'));
    const app = path.join(work, 'app');
    mkdirSync(app);
    writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'module' }));
    npm(['install', '--offline', path.join(work, tarball)], app);
    writeFileSync(path.join(app, 'main.js'), `
      import { readFileSync } from 'node:fs';
      import { createHash } from 'node:crypto';
      import { openFlic } from 'flic-reader';
      const anim = await openFlic(readFileSync(process.argv[2]), { name: 'a.fli' });
      anim.seek(384);
      const { rgba } = anim.frame();
      const rgb = rgba.filter((_, i) => i % 4 !== 3);
      console.log(anim.frameCount, createHash('md5').update(rgb).digest('hex'));
    `);
    const out = execFileSync('node', ['main.js', path.join(sharedDir, 'real', 'a.fli')], { cwd: app, encoding: 'utf8' });
    assert.equal(out.trim(), `384 ${files.golden['a.fli'].rgb24_md5[383]}`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

// The package's declarations type-check a program that uses the whole API, against the
// package as built.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { builtDir } from './paths.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

test('flic.d.ts declares what a program uses, with the types it has', { timeout: 120000 }, () => {
  const work = mkdtempSync(path.join(tmpdir(), 'flic-types-'));
  try {
    mkdirSync(path.join(work, 'node_modules'));
    symlinkSync(path.join(builtDir, 'package'), path.join(work, 'node_modules', 'flic-reader'));
    writeFileSync(path.join(work, 'package.json'), '{ "type": "module" }\n');
    copyFileSync(path.join(here, 'types', 'use.ts'), path.join(work, 'use.ts'));
    const tsc = path.join(here, '..', 'node_modules', 'typescript', 'bin', 'tsc');
    execFileSync(process.execPath, [tsc, '--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext',
      '--moduleResolution', 'nodenext', '--lib', 'es2022,dom', 'use.ts'], { cwd: work, encoding: 'utf8' });
  } catch (error) {
    throw new Error(`tsc: ${error.stdout ?? ''}${error.stderr ?? ''}${error.message}`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

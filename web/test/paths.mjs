// Where the tests find the built package and the sample files. Without the samples a test
// skips with a message, and fails under CI=true.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const builtDir = path.resolve(process.env.FLIC_WEB_OUT ?? path.join(root, 'build', 'web'));
export const sharedDir = path.resolve(process.env.FLIC_SHARED_DIR ?? path.join(root, '..', 'shared', 'flic'));

// The sample files, or a reason to skip; throws under CI, where they must be there.
export function samples() {
  const goldenPath = path.join(sharedDir, 'golden.json');
  if (!existsSync(goldenPath)) {
    const message = `the sample files are not in ${sharedDir} (set FLIC_SHARED_DIR)`;
    if (process.env.CI === 'true') throw new Error(message);
    return { skip: message };
  }
  const golden = JSON.parse(readFileSync(goldenPath, 'utf8')).files;
  return {
    golden,
    real: (name) => readFileSync(path.join(sharedDir, 'real', name)),
    hostileDir: path.join(sharedDir, 'hostile'),
  };
}

// The native build's writer-made fixtures (the Python package's, testkit/fixture_files.h), for
// what the sample files lack; or a reason to skip, which under CI is a failure.
export const fixturesDir = path.resolve(process.env.FLIC_FIXTURES_DIR ?? path.join(root, 'build', 'gcc', 'python', 'fixtures'));

export function fixtures() {
  if (!existsSync(path.join(fixturesDir, 'unit-8x3.flc'))) {
    const message = `the writer-made fixtures are not in ${fixturesDir} (build the native tree, or set FLIC_FIXTURES_DIR)`;
    if (process.env.CI === 'true') throw new Error(message);
    return { skip: message };
  }
  return { read: (name) => readFileSync(path.join(fixturesDir, name)) };
}

// Decoding speed through the JavaScript package: as decode_speed.c does (median of five runs
// of at least 0.3 s round each file's loop), once with advance() alone and once with frame()
// too, the RGBA copy a page draws. Prints: name, frames, advance-only and with-frame rates.
//
//   node web/bench/js_speed.mjs [--quick] PACKAGE_DIR FILE...   (--quick: runs of 0.02 s)
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const quick = process.argv[2] === '--quick';
const [packageDir, ...files] = process.argv.slice(quick ? 3 : 2);
const [warmUp, least] = quick ? [0.02, 0.02] : [0.5, 0.3];
const { openFlic } = await import(pathToFileURL(path.resolve(packageDir, 'flic.js')).href);

function rate(anim, least, withFrame) {
  const frames = anim.wholeFrames;
  let stepped = 0;
  const start = performance.now();
  let elapsed = 0;
  do {
    for (let i = 0; i < frames; i += 1) {
      anim.advance();
      if (withFrame) anim.frame();
    }
    stepped += frames;
    elapsed = (performance.now() - start) / 1000;
  } while (elapsed < least);
  return stepped / elapsed;
}

function median(anim, withFrame) {
  rate(anim, warmUp, withFrame);  // and time for the engine to optimise the code
  const runs = Array.from({ length: 5 }, () => rate(anim, least, withFrame)).sort((a, b) => a - b);
  return runs[2];
}

for (const file of files) {
  const anim = await openFlic(readFileSync(file), { name: path.basename(file) });
  console.log([path.basename(file), anim.wholeFrames, median(anim, false).toFixed(0), median(anim, true).toFixed(0)].join('\t'));
  anim.close();
}

// Decoding speed through the JavaScript package: as decode_speed.c does (median of five runs
// of at least 0.3 s round each file's loop), with advance() alone, with frame() too (the
// copies), and with frameInto() one buffer, as the player draws. Prints: name, frames, the
// three rates, and the time of a step with frameInto over a step alone.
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
  const into = new Uint8ClampedArray(anim.width * anim.height * 4);
  const frames = anim.wholeFrames;
  let stepped = 0;
  const start = performance.now();
  let elapsed = 0;
  do {
    for (let i = 0; i < frames; i += 1) {
      anim.advance();
      if (withFrame === 'frame') anim.frame();
      else if (withFrame === 'into') anim.frameInto(into);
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
  const alone = median(anim, false);
  const into = median(anim, 'into');
  console.log([path.basename(file), anim.wholeFrames, alone.toFixed(0), median(anim, 'frame').toFixed(0), into.toFixed(0),
    (alone / into).toFixed(2)].join('\t'));
  anim.close();
}

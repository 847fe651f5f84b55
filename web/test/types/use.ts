// A program written against the declarations, for the type checker: every member it uses
// must be declared with the type it has.
import {
  encodeFlic, flicDefaults, openFlic, preloadFlic, FlicAnimation, FlicEncodeOptions, FlicError, FlicFrame, FlicPicture,
} from 'flic-reader';

export async function show(bytes: Uint8Array, context: CanvasRenderingContext2D): Promise<number> {
  await preloadFlic();
  const anim: FlicAnimation = await openFlic(bytes.buffer, { name: 'intro.fli', maxPixels: 320 * 200, maxFileBytes: 1 << 20 });
  const frame: FlicFrame = anim.frame();
  context.putImageData(new ImageData(frame.rgba, frame.width, frame.height), 0, 0);
  const [x, y]: [number, number] = anim.aspect;
  const stamp: FlicPicture | null = anim.stamp();
  const kind: 'FLI' | 'FLC' = anim.kind;
  try {
    anim.seek(anim.frameCount);
  } catch (error) {
    if (error instanceof FlicError) {
      const code: FlicError['code'] = error.code;
      console.log(code, kind);
    }
  }
  const { maxPixels, maxFileBytes } = await flicDefaults();
  const next: number = anim.advance();
  anim.close();
  return next + x + y + anim.delayMs + anim.wholeFrames + anim.headerFrameCount + anim.missingReason.length + anim.currentFrame + frame.number +
    frame.indices.length + frame.palette.length + (stamp?.width ?? 0) + (anim.hasStamp ? 1 : 0) + (anim.closed ? 1 : 0) +
    maxPixels + maxFileBytes;
}

export async function encode(bytes: Uint8Array): Promise<Uint8Array> {
  const anim: FlicAnimation = await openFlic(bytes);
  const frames = [anim.frame()];
  anim.close();
  const options: FlicEncodeOptions = { delayMs: 40, fli: false, stamp: true, ringFrame: true, strictCompat: true, aspect: [1, 1] };
  return encodeFlic(frames, options);
}

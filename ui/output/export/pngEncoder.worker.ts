// One PNG encoder of pngEncoder.ts, for one image: takes its pixels, answers
// its PNG's bytes (handed over, not copied) or the error's text.
import { encodeRgbPng } from './rgbPng';

self.onmessage = async ({ data: pixels }: MessageEvent<ImageData>) => {
  try {
    const png = (await encodeRgbPng(pixels)).buffer as ArrayBuffer;
    self.postMessage({ png }, { transfer: [png] });
  } catch (error) {
    self.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};

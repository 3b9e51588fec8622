// One PNG encoder of pngEncoder.ts, for one image: takes its pixels, answers
// its PNG's bytes (handed over, not copied) or the error's text.

self.onmessage = async ({ data: pixels }: MessageEvent<ImageData>) => {
  try {
    const canvas = new OffscreenCanvas(pixels.width, pixels.height);
    canvas.getContext('2d')!.putImageData(pixels, 0, 0);
    const png = await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer();
    self.postMessage({ png }, { transfer: [png] });
  } catch (error) {
    self.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};

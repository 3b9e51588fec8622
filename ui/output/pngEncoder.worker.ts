// One PNG encoder of the pool in pngEncoder.ts: takes the pixels of one image,
// answers its PNG's bytes (handed over, not copied) or the error's text.
//
// A worker encodes dozens of images of tens of megabytes each, and what is
// left to the collector is held long after it is done: the drawing canvas is
// kept and its memory given back after each image, and the PNG leaves as an
// ArrayBuffer, whose size the page's collector sees (a Blob's it does not).

let canvas: OffscreenCanvas | null = null;

self.onmessage = async ({ data: pixels }: MessageEvent<ImageData>) => {
  try {
    canvas ??= new OffscreenCanvas(0, 0);
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    canvas.getContext('2d')!.putImageData(pixels, 0, 0);
    const png = await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer();
    self.postMessage({ png }, { transfer: [png] });
  } catch (error) {
    self.postMessage({ error: error instanceof Error ? error.message : String(error) });
  } finally {
    if (canvas) {
      canvas.width = 0;
      canvas.height = 0;
    }
  }
};

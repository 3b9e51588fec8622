// One PNG encoder of the pool in pngEncoder.ts: takes an ImageBitmap, answers
// its PNG as a Blob (or the error's text).
//
// The drawing canvas is kept and its memory given back after each image: a
// worker encodes dozens of images of tens of megabytes each, and a canvas
// left to the collector holds its pixels long after it is done.

let canvas: OffscreenCanvas | null = null;

self.onmessage = async ({ data: bitmap }: MessageEvent<ImageBitmap>) => {
  try {
    canvas ??= new OffscreenCanvas(0, 0);
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.getContext('2d')!.drawImage(bitmap, 0, 0);
    bitmap.close();
    const png = await canvas.convertToBlob({ type: 'image/png' });
    self.postMessage({ png });
  } catch (error) {
    self.postMessage({ error: error instanceof Error ? error.message : String(error) });
  } finally {
    bitmap.close();
    if (canvas) {
      canvas.width = 0;
      canvas.height = 0;
    }
  }
};

// PNG encoding in the page, off the page's thread, for the browser's
// downloads; the desktop has the shell encode its files and its uploads
// (writePng, encodePngBase64), which is faster. Both write the same 24-bit
// RGB files (rgbPng.ts). Encoding a phone image takes several times
// what drawing it takes, so the page only draws: it reads the drawn pixels
// back (about 25 ms) and hands them over to a pool of workers, one image
// each, while the page draws the next. Where workers cannot run, the page
// encodes them itself.
//
// The pixels travel as ImageData, not as an ImageBitmap of the canvas: WebKit
// may keep a large canvas's bitmap where only the page can read it, and a
// worker then draws it black.

import { encodeRgbPng } from './rgbPng';

export interface Columns {
  x: number;
  width: number;
}

// One encoder per core but one (the page draws meanwhile), no more than
// eight: each holds the pixels of its image twice over (15 MB apiece for a
// phone image). The shell's encoder keeps as many threads.
export function encoderCount(): number {
  const cores = typeof navigator === 'undefined' ? 0 : navigator.hardwareConcurrency;
  return Math.max(1, Math.min((cores || 4) - 1, 8));
}

// The drawn pixels of the canvas, or of the column ranges of it given (the
// slots of a panorama); from then on the caller may release or redraw it.
export function readPixels(
  canvas: HTMLCanvasElement,
  ranges: Columns[] = [{ x: 0, width: canvas.width }],
): ImageData[] {
  const context = canvas.getContext('2d')!;
  return ranges.map(({ x, width }) => context.getImageData(x, 0, width, canvas.height));
}

interface Job {
  pixels: ImageData;
  resolve(png: Uint8Array): void;
  reject(error: Error): void;
}

type Answer = { png: ArrayBuffer } | { error: string };

// Each image gets a worker of its own, ended when it answers: what an encode
// leaves behind (the pixels, the PNG's Blob) stays in a worker until its
// collector runs, which in so small a heap it hardly ever does, and ending
// the worker is what gives that memory back (some 250 MB over 60 images).
class EncoderPool {
  private readonly waiting: Job[] = [];
  private running = 0;

  encode(pixels: ImageData): Promise<Uint8Array> {
    return new Promise((resolve, reject) => {
      this.waiting.push({ pixels, resolve, reject });
      this.start();
    });
  }

  private start() {
    while (this.waiting.length > 0 && this.running < encoderCount()) this.run(this.waiting.shift()!);
  }

  private run(job: Job) {
    this.running += 1;
    const worker = new Worker(new URL('./pngEncoder.worker.ts', import.meta.url), { type: 'module' });
    const finish = (answer: Answer | null, failure?: string) => {
      worker.terminate();
      this.running -= 1;
      if (answer && 'png' in answer) job.resolve(new Uint8Array(answer.png));
      else job.reject(new Error(`PNG encoding failed: ${answer ? answer.error : failure}`));
      this.start();
    };
    worker.onmessage = (event: MessageEvent<Answer>) => finish(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      finish(null, event.message || 'the encoder did not start');
    };
    worker.postMessage(job.pixels, [job.pixels.data.buffer]);
  }
}

const workersCanEncode = typeof Worker !== 'undefined';
let pool: EncoderPool | null = null;

// The PNG file of drawn pixels. The pixels are handed over: the caller must
// not use them again.
export function encodePng(pixels: ImageData): Promise<Uint8Array> {
  if (!workersCanEncode) return encodeRgbPng(pixels);
  pool ??= new EncoderPool();
  return pool.encode(pixels);
}

// PNG encoding off the page's thread. A 1320 × 2868 PNG takes the desktop web
// view about 0.7 s to encode, several times what drawing it takes, so the
// page only draws: it reads the drawn pixels back (about 25 ms) and hands them
// over to a pool of workers that encode with OffscreenCanvas, one image each,
// while the page draws the next. Where workers cannot draw (a browser without
// OffscreenCanvas), the page encodes as it always did.
//
// The pixels travel as ImageData, not as an ImageBitmap of the canvas: WebKit
// may keep a large canvas's bitmap where only the page can read it, and a
// worker then draws it black.

export interface Columns {
  x: number;
  width: number;
}

// One encoder per core but one (the page draws meanwhile), no more than
// eight: each holds the pixels of its image twice over (15 MB apiece for a
// phone image).
export function encoderCount(): number {
  const cores = typeof navigator === 'undefined' ? 0 : navigator.hardwareConcurrency;
  return Math.max(1, Math.min((cores || 4) - 1, 8));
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

const workersCanEncode = typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined';
let pool: EncoderPool | null = null;

async function encodeOnPage(canvas: HTMLCanvasElement, { x, width }: Columns): Promise<Uint8Array> {
  let source = canvas;
  if (width !== canvas.width) {
    source = document.createElement('canvas');
    source.width = width;
    source.height = canvas.height;
    source.getContext('2d')!.drawImage(canvas, x, 0, width, canvas.height, 0, 0, width, canvas.height);
  }
  try {
    const png = await new Promise<Blob>((resolve, reject) => {
      source.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('PNG encoding failed'))), 'image/png');
    });
    return new Uint8Array(await png.arrayBuffer());
  } finally {
    if (source !== canvas) {
      source.width = 0;
      source.height = 0;
    }
  }
}

// The PNG files of the canvas, or of the column ranges of it given (the
// slots of a panorama). Resolves once the pixels are taken, with one
// encoding PNG per range: from then on the caller may release or redraw the
// canvas.
export async function encodePngs(
  canvas: HTMLCanvasElement,
  ranges: Columns[] = [{ x: 0, width: canvas.width }],
): Promise<Array<Promise<Uint8Array>>> {
  if (!workersCanEncode) {
    const pngs: Array<Promise<Uint8Array>> = [];
    for (const range of ranges) pngs.push(Promise.resolve(await encodeOnPage(canvas, range)));
    return pngs;
  }
  const context = canvas.getContext('2d')!;
  const pixels = ranges.map(({ x, width }) => context.getImageData(x, 0, width, canvas.height));
  pool ??= new EncoderPool();
  const encoder = pool;
  const pngs = pixels.map((image) => encoder.encode(image));
  // An export that stops early leaves the rest of these unawaited; their
  // failures are not news.
  for (const png of pngs) png.catch(() => undefined);
  return pngs;
}

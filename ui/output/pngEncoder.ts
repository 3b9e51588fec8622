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

// One worker per core, but no more than eight: each holds the pixels of the
// image it encodes twice over (15 MB apiece for a phone image).
export function encoderCount(): number {
  const cores = typeof navigator === 'undefined' ? 0 : navigator.hardwareConcurrency;
  return Math.max(1, Math.min(cores || 4, 8));
}

// Workers left idle this long end, giving their memory back.
const idleMs = 3000;
// Each encode leaves a Blob of the PNG's size in its worker until the
// worker's collector runs, which in so small a heap it hardly ever does: a
// worker ends after this many images, and its memory with it.
const imagesPerWorker = 4;

interface Job {
  pixels: ImageData;
  resolve(png: Uint8Array): void;
  reject(error: Error): void;
}

type Answer = { png: ArrayBuffer } | { error: string };

class EncoderPool {
  private readonly idle: Worker[] = [];
  private readonly encoded = new WeakMap<Worker, number>();
  private readonly waiting: Job[] = [];
  private running = 0;
  private idleTimer: ReturnType<typeof setTimeout> | null = null;

  encode(pixels: ImageData): Promise<Uint8Array> {
    return new Promise((resolve, reject) => {
      this.waiting.push({ pixels, resolve, reject });
      this.start();
    });
  }

  private start() {
    if (this.idleTimer !== null) clearTimeout(this.idleTimer);
    this.idleTimer = null;
    while (this.waiting.length > 0 && (this.idle.length > 0 || this.running < encoderCount())) {
      const worker = this.idle.pop() ?? new Worker(new URL('./pngEncoder.worker.ts', import.meta.url), { type: 'module' });
      this.run(worker, this.waiting.shift()!);
    }
    if (this.running === 0 && this.idle.length > 0) this.idleTimer = setTimeout(() => this.stopIdle(), idleMs);
  }

  private run(worker: Worker, job: Job) {
    this.running += 1;
    const finish = (answer: Answer | null, failure?: string) => {
      worker.onmessage = null;
      worker.onerror = null;
      this.running -= 1;
      // A worker that failed to start or crashed is not used again.
      const count = (this.encoded.get(worker) ?? 0) + 1;
      this.encoded.set(worker, count);
      if (answer && count < imagesPerWorker) this.idle.push(worker);
      else worker.terminate();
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

  private stopIdle() {
    this.idleTimer = null;
    for (const worker of this.idle.splice(0)) worker.terminate();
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
  return pixels.map((image) => encoder.encode(image));
}

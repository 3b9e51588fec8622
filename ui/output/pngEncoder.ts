// PNG encoding off the page's thread. A 1320 × 2868 PNG takes the desktop web
// view about 0.7 s to encode, several times what drawing it takes, so the
// page only draws: it takes the drawn pixels as an ImageBitmap and hands them
// to a pool of workers that encode with OffscreenCanvas, one image each, while
// the page draws the next. Where workers cannot draw (a browser without
// OffscreenCanvas), the page encodes as it always did.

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
  bitmap: ImageBitmap;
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

  encode(bitmap: ImageBitmap): Promise<Uint8Array> {
    return new Promise((resolve, reject) => {
      this.waiting.push({ bitmap, resolve, reject });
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
    worker.postMessage(job.bitmap, [job.bitmap]);
  }

  private stopIdle() {
    this.idleTimer = null;
    for (const worker of this.idle.splice(0)) worker.terminate();
  }
}

const workersCanEncode =
  typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined' && typeof createImageBitmap === 'function';
let pool: EncoderPool | null = null;

async function encodeOnPage(canvas: HTMLCanvasElement, columns: Columns | undefined): Promise<Uint8Array> {
  let source = canvas;
  if (columns) {
    source = document.createElement('canvas');
    source.width = columns.width;
    source.height = canvas.height;
    source.getContext('2d')!.drawImage(canvas, columns.x, 0, columns.width, canvas.height, 0, 0, columns.width, canvas.height);
  }
  const png = await new Promise<Blob>((resolve, reject) => {
    source.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('PNG encoding failed'))), 'image/png');
    if (source !== canvas) {
      source.width = 0;
      source.height = 0;
    }
  });
  return new Uint8Array(await png.arrayBuffer());
}

// The PNG file of the canvas, or of the columns of it that `columns` gives (a
// slot of a panorama). The pixels are taken before this returns, so the
// caller may release or redraw the canvas at once.
export function encodePng(canvas: HTMLCanvasElement, columns?: Columns): Promise<Uint8Array> {
  if (!workersCanEncode) return encodeOnPage(canvas, columns);
  const { x, width } = columns ?? { x: 0, width: canvas.width };
  const bitmap = createImageBitmap(canvas, x, 0, width, canvas.height);
  pool ??= new EncoderPool();
  const encoder = pool;
  return bitmap.then((b) => encoder.encode(b));
}

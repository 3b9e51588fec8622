// The images of an export between their drawing and their file: each is
// encoding (in the shell or in the page's encoders) or waiting to be handed
// on. They are handed on one at a time, as they become ready, or in the order
// they were drawn where that order is what the user sees (browser downloads,
// store uploads).
//
// The number of images held is bounded, so that the page does not draw far
// ahead of the encoders: every one holds its pixels until it is encoded. The
// first failed encode or write stops the export: later images are dropped
// unwritten, and the failure is thrown to whoever adds or waits next, once
// every image already taken in has settled: on the desktop the shell's
// encode is also its write, and a failure told while writes go on would be
// followed by files appearing.
//
// A name taken in again (two variants whose names give one folder) is
// encoded only once the image taken in before under it has been written: on
// the desktop the encode is the write, and of two running at once the one
// that ended last would be the file, whichever was drawn last.

export type ImageWriter<T> = (name: string, encoded: T) => Promise<void>;

// What an encode gives when the export stopped before it could start.
const notEncoded = Symbol('not encoded');

export class ExportQueue<T = Uint8Array> {
  private readonly held = new Set<Promise<void>>();
  // The latest image taken in under each name, until it has ended.
  private readonly latest = new Map<string, Promise<void>>();
  private writing: Promise<void> = Promise.resolve();
  private failure: { error: unknown } | null = null;
  private stopped = false;

  constructor(
    private readonly write: ImageWriter<T>,
    private readonly limit: number,
    private readonly inOrder: boolean,
  ) {}

  // Takes one image and starts its encode, unless the export has failed:
  // then nothing more is handed on. Resolves once there is room for the next.
  async add(name: string, encode: () => Promise<T>): Promise<void> {
    this.throwFailure();
    const earlier = this.latest.get(name);
    const png = (async (): Promise<T | typeof notEncoded> => {
      if (earlier) {
        await earlier;
        if (this.stopped) return notEncoded;
      }
      return encode();
    })();
    const written = this.inOrder
      ? this.serially(async () => this.writeUnlessStopped(name, await png))
      : png.then((blob) => this.serially(() => this.writeUnlessStopped(name, blob)));
    const held: Promise<void> = written
      .catch((error: unknown) => {
        this.failure ??= { error };
        this.stopped = true;
      })
      .finally(() => {
        this.held.delete(held);
        if (this.latest.get(name) === held) this.latest.delete(name);
      });
    this.held.add(held);
    this.latest.set(name, held);
    while (this.held.size >= this.limit && !this.failure) await Promise.race(this.held);
    this.throwFailure();
  }

  // Resolves when every image is written; throws the first failure.
  async finish(): Promise<void> {
    while (this.held.size > 0 && !this.failure) await Promise.race(this.held);
    if (this.failure) await this.abandon();
    this.throwFailure();
  }

  // Ends the export early: nothing more is written, and every image taken in
  // has ended (its encode settled, its write done or dropped) when this
  // resolves.
  async abandon(): Promise<void> {
    this.stopped = true;
    await Promise.all(this.held);
  }

  private serially(step: () => Promise<void>): Promise<void> {
    const next = this.writing.then(step);
    this.writing = next.catch(() => undefined);
    return next;
  }

  private async writeUnlessStopped(name: string, png: T | typeof notEncoded) {
    if (!this.stopped && png !== notEncoded) await this.write(name, png);
  }

  private throwFailure() {
    if (this.failure) throw this.failure.error;
  }
}

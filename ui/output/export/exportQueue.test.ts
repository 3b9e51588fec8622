import { describe, expect, it } from 'vitest';
import { ExportQueue } from './exportQueue';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const settled = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const png = (name: string) => new TextEncoder().encode(name);
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

// A writer whose writes end when the test says so, and that records how many
// ran at once.
function slowWriter() {
  const written: string[] = [];
  const open: Array<() => void> = [];
  let running = 0;
  let most = 0;
  const write = async (name: string, bytes: Uint8Array) => {
    running += 1;
    most = Math.max(most, running);
    await new Promise<void>((resolve) => open.push(resolve));
    written.push(`${name}:${text(bytes)}`);
    running -= 1;
  };
  const endWrites = async (count = Infinity) => {
    for (let i = 0; i < count && open.length > 0; i++) {
      open.shift()!();
      await settled();
    }
  };
  return { write, written, endWrites, most: () => most };
}

describe('ExportQueue', () => {
  it.each([
    [false, ['b:b', 'a:a', 'c:c']],
    [true, ['a:a', 'b:b', 'c:c']],
  ])('in order %s: writes one file at a time, as its PNG is ready or in drawing order', async (inOrder, expected) => {
    const writer = slowWriter();
    const queue = new ExportQueue(writer.write, 8, inOrder);
    const encodes = ['a', 'b', 'c'].map(() => deferred<Uint8Array>());
    for (const [i, name] of ['a', 'b', 'c'].entries()) await queue.add(name, () => encodes[i].promise);
    encodes[1].resolve(png('b'));
    await settled();
    await writer.endWrites();
    encodes[0].resolve(png('a'));
    encodes[2].resolve(png('c'));
    const finished = queue.finish();
    for (let i = 0; i < 3; i++) {
      await settled();
      await writer.endWrites();
    }
    await finished;
    expect(writer.written).toEqual(expected);
    expect(writer.most()).toBe(1);
  });

  // On the desktop each encode is the shell's write of the file: two of one
  // name running at once would leave whichever ended last.
  it('encodes an image of a name taken in before only once the earlier is written', async () => {
    const written: string[] = [];
    const queue = new ExportQueue(async (name, bytes) => void written.push(`${name}:${text(bytes)}`), 8, false);
    const first = deferred<Uint8Array>();
    const started: string[] = [];
    const encode = (tag: string, result: Promise<Uint8Array>) => () => {
      started.push(tag);
      return result;
    };
    await queue.add('c/x.png', encode('first', first.promise));
    await queue.add('c/y.png', encode('other', Promise.resolve(png('other'))));
    await queue.add('c/x.png', encode('second', Promise.resolve(png('second'))));
    await settled();
    expect(started).toEqual(['first', 'other']);
    first.resolve(png('first'));
    await queue.finish();
    expect(started).toEqual(['first', 'other', 'second']);
    expect(written).toEqual(['c/y.png:other', 'c/x.png:first', 'c/x.png:second']);
  });

  it('does not encode an image of a name taken in before when the earlier one failed', async () => {
    const queue = new ExportQueue(async () => undefined, 8, false);
    const first = deferred<Uint8Array>();
    let second = false;
    await queue.add('c/x.png', () => first.promise);
    await queue.add('c/x.png', async () => {
      second = true;
      return png('second');
    });
    first.reject(new Error('failed to write file at path: /c/x.png: No space left on device'));
    await expect(queue.finish()).rejects.toThrow('No space left');
    expect(second).toBe(false);
  });

  it('holds no more images than its limit: adding waits until one is written', async () => {
    const writer = slowWriter();
    const queue = new ExportQueue(writer.write, 2, false);
    await queue.add('a', async () => png('a'));
    let roomForNext = false;
    const second = queue.add('b', async () => png('b')).then(() => (roomForNext = true));
    await settled();
    expect(roomForNext).toBe(false);
    await writer.endWrites(1);
    await second;
    expect(roomForNext).toBe(true);
    expect(writer.written).toEqual(['a:a']);
  });

  it.each([
    [
      'a failed encode',
      (encode: ReturnType<typeof deferred<Uint8Array>>) => encode.reject(new Error('PNG encoding failed: x')),
    ],
    ['a failed write', (encode: ReturnType<typeof deferred<Uint8Array>>) => encode.resolve(png('bad'))],
  ])(
    'stops at %s: later images stay unwritten and unencoded, and adding and finishing throw it',
    async (_case, fail) => {
      const written: string[] = [];
      const queue = new ExportQueue(
        async (name, bytes) => {
          if (text(bytes) === 'bad') throw new Error('failed to write file at path: /x: No space left on device');
          written.push(name);
        },
        8,
        false,
      );
      const first = deferred<Uint8Array>();
      const later = deferred<Uint8Array>();
      await queue.add('first', () => first.promise);
      await queue.add('later', () => later.promise);
      fail(first);
      await settled();
      later.resolve(png('later'));
      let started = false;
      const next = async () => {
        started = true;
        return png('next');
      };
      await expect(queue.add('next', next)).rejects.toThrow(/PNG encoding failed|No space left/);
      // Not even handed to an encoder (on the desktop: the shell's write).
      expect(started).toBe(false);
      await expect(queue.finish()).rejects.toThrow(/PNG encoding failed|No space left/);
      await settled();
      expect(written).toEqual([]);
    },
  );

  // On the desktop the shell's encode is the file's write: a failure told
  // while others still run would be followed by files appearing.
  it('throws a failure only once every image taken in has settled', async () => {
    const queue = new ExportQueue(async () => undefined, 8, false);
    const encodes = ['a', 'b', 'c'].map(() => deferred<Uint8Array>());
    for (const [i, name] of ['a', 'b', 'c'].entries()) await queue.add(name, () => encodes[i].promise);
    let told = false;
    const finished = queue.finish().catch(() => (told = true));
    encodes[1].reject(new Error('failed to write file at path: /x/b: No space left on device'));
    await settled();
    encodes[0].resolve(png('a'));
    await settled();
    expect(told).toBe(false);
    encodes[2].reject(new Error('failed to write file at path: /x/c: No space left on device'));
    await finished;
    expect(told).toBe(true);
  });

  it('abandoning writes nothing more, and ends once the write under way has ended', async () => {
    const writer = slowWriter();
    const queue = new ExportQueue(writer.write, 8, false);
    await queue.add('a', async () => png('a'));
    await queue.add('b', async () => png('b'));
    await settled();
    let abandoned = false;
    const ending = queue.abandon().then(() => (abandoned = true));
    await settled();
    expect(abandoned).toBe(false);
    await writer.endWrites();
    await ending;
    expect(writer.written).toEqual(['a:a']);
  });
});

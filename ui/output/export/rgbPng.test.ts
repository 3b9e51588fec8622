import zlib from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { encodeRgbPng } from './rgbPng';

const pixels = (width: number, height: number, data: ArrayLike<number>) =>
  ({ width, height, data: Uint8ClampedArray.from(data), colorSpace: 'srgb' }) as ImageData;

interface Read {
  colour: number;
  types: string[];
  imageChunks: number;
  rgb: Uint8Array;
}

// The file read back strictly: every chunk's checksum, the zlib stream's,
// and the rows undone from their filter. Bytes stay in typed arrays: a plain
// array of a million numbers, and a deep equality over it, would take the
// test seconds where the encoding takes milliseconds.
function read(file: Uint8Array): Read {
  const bytes = Buffer.from(file);
  expect([...bytes.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const types: string[] = [];
  const idat: Buffer[] = [];
  let header = Buffer.alloc(0);
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    expect(bytes.readUInt32BE(at + 8 + length), type).toBe(zlib.crc32(bytes.subarray(at + 4, at + 8 + length)));
    types.push(type);
    if (type === 'IHDR') header = data;
    if (type === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3;
  expect(raw.length).toBe((stride + 1) * height);
  const rgb = new Uint8Array(stride * height);
  const notUp: number[] = [];
  for (let y = 0; y < height; y++) {
    if (raw[y * (stride + 1)] !== 2) notUp.push(y);
    for (let x = 0; x < stride; x++) {
      const above = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      rgb[y * stride + x] = raw[y * (stride + 1) + 1 + x] + above;
    }
  }
  expect(notUp, 'rows not filtered Up').toEqual([]);
  return { colour: header[9], types: [...new Set(types)], imageChunks: idat.length, rgb };
}

// The RGB of RGBA bytes, alpha dropped.
function rgbOf(rgba: ArrayLike<number>): Uint8Array {
  const out = new Uint8Array((rgba.length / 4) * 3);
  for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
    out[o] = rgba[i];
    out[o + 1] = rgba[i + 1];
    out[o + 2] = rgba[i + 2];
  }
  return out;
}

// How many bytes differ (a length apart counts its extra bytes) and the first
// of them: one small answer to compare, where a deep equality of two large
// arrays walks and prints every element.
function differences(actual: Uint8Array, expected: Uint8Array) {
  const common = Math.min(actual.length, expected.length);
  let count = Math.max(actual.length, expected.length) - common;
  let first = -1;
  for (let i = 0; i < common; i++) {
    if (actual[i] === expected[i]) continue;
    if (first < 0) first = i;
    count++;
  }
  if (first < 0 && count > 0) first = common;
  return { count, first };
}

describe('encodeRgbPng', () => {
  it('writes opaque pixels as they came, in RGB tagged sRGB', async () => {
    // Noise hardly compresses: more than one chunk of image data.
    let seed = 7;
    const noise = new Uint8ClampedArray(700 * 600 * 4).map((_, i) => {
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      return i % 4 === 3 ? 255 : seed & 0xff;
    });
    for (const [width, height, data] of [
      [1, 1, [10, 20, 30, 255]],
      [2, 2, [0, 0, 0, 255, 255, 255, 255, 255, 1, 2, 3, 255, 255, 1, 255, 255]],
      [700, 600, noise],
    ] as const) {
      const file = await encodeRgbPng(pixels(width, height, data));
      const back = read(file);
      expect(back.colour).toBe(2);
      expect(back.types).toEqual(['IHDR', 'sRGB', 'IDAT', 'IEND']);
      expect(differences(back.rgb, rgbOf(data))).toEqual({ count: 0, first: -1 });
      if (width === 700) expect(back.imageChunks).toBeGreaterThan(1);
    }
  });

  // The same values the shell's encoder writes: what the canvas shows on white.
  it.each([
    [
      [0, 255, 0, 128],
      [127, 255, 127],
    ],
    [
      [0, 0, 255, 64],
      [191, 191, 255],
    ],
    [
      [9, 8, 7, 0],
      [255, 255, 255],
    ],
    [
      [0, 0, 0, 1],
      [254, 254, 254],
    ],
    [
      [200, 100, 50, 254],
      [200, 101, 51],
    ],
  ])('flattens %j over white to %j', async (rgba, rgb) => {
    const back = read(await encodeRgbPng(pixels(1, 2, [40, 50, 60, 255, ...rgba])));
    expect([...back.rgb]).toEqual([40, 50, 60, ...rgb]);
  });
});

// Just enough PNG for the export checks: the header's size, the chunks, and
// the pixels of the 8-bit, non-interlaced RGB(A) files a canvas writes; and a
// solid-colour file to feed in.
import crypto from 'node:crypto';
import zlib from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export interface PngSize {
  width: number;
  height: number;
}

export function pngSize(file: Buffer): PngSize | null {
  if (file.length < 24 || !file.subarray(0, 8).equals(signature) || file.toString('latin1', 12, 16) !== 'IHDR')
    return null;
  return { width: file.readUInt32BE(16), height: file.readUInt32BE(20) };
}

// The colour type in the header: 2 is RGB, 6 RGB with alpha.
export function pngColourType(file: Buffer): number | null {
  return pngSize(file) ? file[25] : null;
}

export interface PngChunk {
  type: string;
  data: Buffer;
}

// Every chunk after the signature, in file order.
export function pngChunks(file: Buffer): PngChunk[] {
  const chunks: PngChunk[] = [];
  for (let at = 8; at + 12 <= file.length;) {
    const length = file.readUInt32BE(at);
    chunks.push({ type: file.toString('latin1', at + 4, at + 8), data: file.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

export interface Pixels extends PngSize {
  // RGBA, row by row.
  data: Buffer;
}

export function decodePng(file: Buffer): Pixels {
  const size = pngSize(file);
  if (!size) throw new Error('not a PNG');
  const depth = file[24];
  const colour = file[25];
  const channels = colour === 6 ? 4 : colour === 2 ? 3 : 0;
  if (depth !== 8 || channels === 0 || file[28] !== 0)
    throw new Error(`unsupported PNG: depth ${depth}, colour ${colour}`);
  const image = pngChunks(file).filter((c) => c.type === 'IDAT');
  const raw = zlib.inflateSync(Buffer.concat(image.map((c) => c.data)));
  const { width, height } = size;
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const at = y * (stride + 1) + 1;
    const row = y * stride;
    const up = row - stride;
    // A loop of its own for each filter, and RGB spread out below without a
    // call per pixel: the window tests decode hundreds of full store images.
    if (filter === 0) raw.copy(rows, row, at, at + stride);
    else if (filter === 1)
      for (let x = 0; x < stride; x++)
        rows[row + x] = (raw[at + x] + (x >= channels ? rows[row + x - channels] : 0)) & 0xff;
    else if (filter === 2)
      for (let x = 0; x < stride; x++) rows[row + x] = (raw[at + x] + (y > 0 ? rows[up + x] : 0)) & 0xff;
    else if (filter === 3)
      for (let x = 0; x < stride; x++) {
        const a = x >= channels ? rows[row + x - channels] : 0;
        const b = y > 0 ? rows[up + x] : 0;
        rows[row + x] = (raw[at + x] + ((a + b) >> 1)) & 0xff;
      }
    else if (filter === 4)
      for (let x = 0; x < stride; x++) {
        const a = x >= channels ? rows[row + x - channels] : 0;
        const b = y > 0 ? rows[up + x] : 0;
        const c = x >= channels && y > 0 ? rows[up + x - channels] : 0;
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        rows[row + x] = (raw[at + x] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)) & 0xff;
      }
    else throw new Error(`unsupported PNG: filter ${filter} in row ${y}`);
  }
  if (channels === 4) return { width, height, data: rows };
  const data = Buffer.alloc(width * height * 4, 0xff);
  for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
    data[i] = rows[j];
    data[i + 1] = rows[j + 1];
    data[i + 2] = rows[j + 2];
  }
  return { width, height, data };
}

export function pixelAt(p: Pixels, x: number, y: number): [number, number, number, number] {
  const i = (Math.floor(y) * p.width + Math.floor(x)) * 4;
  return [p.data[i], p.data[i + 1], p.data[i + 2], p.data[i + 3]];
}

function crc32(bytes: Buffer): number {
  let c = ~0;
  for (const byte of bytes) {
    c ^= byte;
    for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
  }
  return ~c >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An 8-bit RGB file from its filtered rows (each row starting with filter 0).
function rgbPng(width: number, height: number, raw: Buffer, level = 6): Buffer {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const idat = zlib.deflateSync(raw, { level });
  return Buffer.concat([signature, chunk('IHDR', ihdr), chunk('IDAT', idat), chunk('IEND', Buffer.alloc(0))]);
}

// A width × height file of one colour.
export function solidPng(width: number, height: number, [r, g, b]: [number, number, number]): Buffer {
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  return rgbPng(width, height, Buffer.concat(Array.from({ length: height }, () => row)));
}

// A width × height RGB file of random pixels: as large as a PNG of that size gets.
export function noisePng(width: number, height: number): Buffer {
  const raw = crypto.randomBytes((1 + width * 3) * height);
  for (let y = 0; y < height; y++) raw[y * (1 + width * 3)] = 0;
  return rgbPng(width, height, raw, 1);
}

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
  // Every byte of an RGBA file is written below; RGB leaves alpha opaque.
  const data = channels === 4 ? Buffer.allocUnsafe(width * height * 4) : Buffer.alloc(width * height * 4, 0xff);
  // The row above and this one, unfiltered. The window tests decode hundreds
  // of full store images, so each filter has a loop of its own with the
  // first pixel apart and no branch inside the loop; the first row needs no
  // case of its own, as `prior` starts as the row of zeros above it. A byte
  // stored into the array keeps its low eight bits: the sum modulo 256 that
  // the filters ask for.
  let prior = new Uint8Array(stride);
  let line = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const at = y * (stride + 1) + 1;
    const filter = raw[at - 1];
    const row = raw.subarray(at, at + stride);
    if (row.length !== stride) throw new Error(`PNG image data ends in row ${y}`);
    if (filter === 0) line.set(row);
    else if (filter === 1) {
      for (let x = 0; x < channels; x++) line[x] = row[x];
      for (let x = channels; x < stride; x++) line[x] = row[x] + line[x - channels];
    } else if (filter === 2) {
      for (let x = 0; x < stride; x++) line[x] = row[x] + prior[x];
    } else if (filter === 3) {
      for (let x = 0; x < channels; x++) line[x] = row[x] + (prior[x] >> 1);
      for (let x = channels; x < stride; x++) line[x] = row[x] + ((line[x - channels] + prior[x]) >> 1);
    } else if (filter === 4) {
      // With nothing to the left, Paeth takes the byte above.
      for (let x = 0; x < channels; x++) line[x] = row[x] + prior[x];
      for (let x = channels; x < stride; x++) {
        const a = line[x - channels];
        const b = prior[x];
        const c = prior[x - channels];
        const pa = Math.abs(b - c);
        const pb = Math.abs(a - c);
        const pc = Math.abs(a + b - c - c);
        line[x] = row[x] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
    } else throw new Error(`unsupported PNG: filter ${filter} in row ${y}`);
    const out = y * width * 4;
    if (channels === 4) data.set(line, out);
    else
      for (let i = out, j = 0; j < stride; i += 4, j += 3) {
        data[i] = line[j];
        data[i + 1] = line[j + 1];
        data[i + 2] = line[j + 2];
      }
    [prior, line] = [line, prior];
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

// A width × height RGB file of pixels each black or white at random: small
// to store, and among the slowest pictures to compress again (every short
// run of it has been seen before, never for long).
export function speckledPng(width: number, height: number): Buffer {
  const raw = Buffer.alloc((1 + width * 3) * height);
  const bits = crypto.randomBytes(Math.ceil((width * height) / 8));
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const n = y * width + x;
      if (bits[n >> 3] & (1 << (n & 7)))
        raw.fill(255, y * (1 + width * 3) + 1 + x * 3, y * (1 + width * 3) + 4 + x * 3);
    }
  }
  return rgbPng(width, height, raw, 1);
}

// The page's own PNG encoder, for the store images the browser downloads:
// 24-bit RGB without alpha, which is what both stores take, written as the
// shell's encoder writes the desktop's files. A canvas cannot give that: its
// PNG files always carry alpha. The compression is the engine's own
// (CompressionStream, zlib).

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const filterUp = 2;
// Image data split into chunks of this size, as encoders commonly do.
const chunkBytes = 1 << 20;

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes: Uint8Array, crc = 0xffffffff): number {
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return crc;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, (crc32(out.subarray(4, 8 + data.length)) ^ 0xffffffff) >>> 0);
  return out;
}

// Every row as RGB over white, then filtered against the one above ("Up").
// The canvas keeps its colours multiplied by their alpha and reads them back
// divided; multiplied again, each is what the canvas shows on white.
export function filteredRgbRows(pixels: ImageData): Uint8Array {
  const { width, height, data } = pixels;
  const rowBytes = width * 3;
  const out = new Uint8Array((rowBytes + 1) * height);
  let row = new Uint8Array(rowBytes);
  let above = new Uint8Array(rowBytes);
  for (let y = 0; y < height; y++) {
    for (let x = 0, i = y * width * 4, o = 0; x < width; x++, i += 4, o += 3) {
      const a = data[i + 3];
      if (a === 255) {
        row[o] = data[i];
        row[o + 1] = data[i + 1];
        row[o + 2] = data[i + 2];
      } else {
        const white = 255 - a;
        row[o] = (((data[i] * a + 127) / 255) | 0) + white;
        row[o + 1] = (((data[i + 1] * a + 127) / 255) | 0) + white;
        row[o + 2] = (((data[i + 2] * a + 127) / 255) | 0) + white;
      }
    }
    const start = y * (rowBytes + 1);
    out[start] = filterUp;
    for (let x = 0; x < rowBytes; x++) out[start + 1 + x] = row[x] - above[x];
    [row, above] = [above, row];
  }
  return out;
}

async function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The whole file of drawn pixels, the colours tagged sRGB as the canvas's are.
export async function encodeRgbPng(pixels: ImageData): Promise<Uint8Array> {
  const { width, height } = pixels;
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, deflate, adaptive filters, no interlace
  const compressed = await deflate(filteredRgbRows(pixels));
  const parts = [Uint8Array.from(signature), chunk('IHDR', header), chunk('sRGB', Uint8Array.of(0))];
  for (let at = 0; at < compressed.length; at += chunkBytes)
    parts.push(chunk('IDAT', compressed.subarray(at, at + chunkBytes)));
  parts.push(chunk('IEND', new Uint8Array(0)));
  const file = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    file.set(part, at);
    at += part.length;
  }
  return file;
}

// What a packed font draws, read from its WOFF file at build time, and the
// CSS Unicode ranges that say it.

import zlib from 'node:zlib';

// The code points the font's character map gives a glyph (other than the
// missing-glyph mark, glyph 0).
export function woffCodePoints(file: Buffer): Set<number> {
  if (file.toString('latin1', 0, 4) !== 'wOFF') throw new Error('not a WOFF file');
  const tables = file.readUInt16BE(12);
  for (let i = 0; i < tables; i++) {
    const entry = 44 + 20 * i;
    if (file.toString('latin1', entry, entry + 4) !== 'cmap') continue;
    const offset = file.readUInt32BE(entry + 4);
    const stored = file.readUInt32BE(entry + 8);
    const size = file.readUInt32BE(entry + 12);
    const data = file.subarray(offset, offset + stored);
    return cmapCodePoints(stored < size ? zlib.inflateSync(data) : data);
  }
  throw new Error('the font has no character map');
}

// From the Unicode subtables: format 12 (every plane) when there is one,
// else format 4 (the first plane).
function cmapCodePoints(cmap: Buffer): Set<number> {
  let format4 = -1;
  let format12 = -1;
  for (let i = 0; i < cmap.readUInt16BE(2); i++) {
    const platform = cmap.readUInt16BE(4 + 8 * i);
    const encoding = cmap.readUInt16BE(6 + 8 * i);
    const offset = cmap.readUInt32BE(8 + 8 * i);
    if (platform !== 0 && !(platform === 3 && (encoding === 1 || encoding === 10))) continue;
    const format = cmap.readUInt16BE(offset);
    if (format === 12) format12 = offset;
    if (format === 4) format4 = offset;
  }
  if (format12 >= 0) return format12CodePoints(cmap, format12);
  if (format4 >= 0) return format4CodePoints(cmap, format4);
  throw new Error('the character map has no Unicode subtable');
}

function format12CodePoints(cmap: Buffer, at: number): Set<number> {
  const points = new Set<number>();
  const groups = cmap.readUInt32BE(at + 12);
  for (let g = 0; g < groups; g++) {
    const group = at + 16 + 12 * g;
    const first = cmap.readUInt32BE(group);
    const last = cmap.readUInt32BE(group + 4);
    const glyph = cmap.readUInt32BE(group + 8);
    for (let c = first; c <= last; c++) if (glyph + (c - first) !== 0) points.add(c);
  }
  return points;
}

function format4CodePoints(cmap: Buffer, at: number): Set<number> {
  const points = new Set<number>();
  const segments = cmap.readUInt16BE(at + 6) / 2;
  const ends = at + 14;
  const starts = ends + 2 * segments + 2;
  const deltas = starts + 2 * segments;
  const rangeOffsets = deltas + 2 * segments;
  for (let s = 0; s < segments; s++) {
    const first = cmap.readUInt16BE(starts + 2 * s);
    const last = cmap.readUInt16BE(ends + 2 * s);
    const delta = cmap.readUInt16BE(deltas + 2 * s);
    const rangeOffset = cmap.readUInt16BE(rangeOffsets + 2 * s);
    for (let c = first; c <= last && c !== 0xffff; c++) {
      let glyph: number;
      if (rangeOffset === 0) glyph = (c + delta) & 0xffff;
      else {
        glyph = cmap.readUInt16BE(rangeOffsets + 2 * s + rangeOffset + 2 * (c - first));
        if (glyph !== 0) glyph = (glyph + delta) & 0xffff;
      }
      if (glyph !== 0) points.add(c);
    }
  }
  return points;
}

// The code points of a CSS unicode-range value ("U+0E01-0E5B, U+25CC, U+1F??").
export function parseUnicodeRange(value: string): Set<number> {
  const points = new Set<number>();
  for (const part of value.split(',')) {
    const m = /^\s*U\+([0-9a-f?]+)(?:-([0-9a-f]+))?\s*$/i.exec(part);
    if (!m) throw new Error(`not a Unicode range: ${part}`);
    const first = parseInt(m[1].replaceAll('?', '0'), 16);
    const last = m[2] !== undefined ? parseInt(m[2], 16) : parseInt(m[1].replaceAll('?', 'f'), 16);
    for (let c = first; c <= last; c++) points.add(c);
  }
  return points;
}

// The shortest CSS unicode-range value for these code points.
export function unicodeRange(points: Iterable<number>): string {
  const sorted = [...new Set(points)].sort((a, b) => a - b);
  const parts: string[] = [];
  for (let i = 0; i < sorted.length;) {
    let j = i;
    while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) j++;
    const hex = (c: number) => c.toString(16).toUpperCase();
    parts.push(i === j ? `U+${hex(sorted[i])}` : `U+${hex(sorted[i])}-${hex(sorted[j])}`);
    i = j + 1;
  }
  return parts.join(', ');
}

import fs from 'node:fs';
import path from 'node:path';
import postcss from 'postcss';
import { describe, expect, it } from 'vitest';
import { parseUnicodeRange, unicodeRange, woffCodePoints } from './fontCoverage.ts';
import { fontFaces } from './fontFaces.ts';
import { fallbackFamilies } from '../ui/base/fonts.ts';

const packages = path.resolve('node_modules/@fontsource');
const font = (name: string) => woffCodePoints(fs.readFileSync(path.join(packages, name)));

describe('woffCodePoints', () => {
  // Counts and bounds as a font tool reads the same files.
  it.each([
    ['a first-plane map (format 4)', 'noto-sans-thai/files/noto-sans-thai-thai-400-normal.woff', 99, 0, 0x25cc],
    ['Latin', 'noto-sans/files/noto-sans-latin-400-normal.woff', 232, 0, 0xfffd],
    ['a map of every plane (format 12)', 'noto-sans-tc/files/noto-sans-tc-0-400-normal.woff', 24, 0x20, 0x29d5a],
    ['a Hong Kong slice', 'noto-sans-hk/files/noto-sans-hk-5-400-normal.woff', 172, 0x20, 0x249ba],
  ])('%s', (_, file, count, first, last) => {
    const points = [...font(file)];
    expect([points.length, Math.min(...points), Math.max(...points)]).toEqual([count, first, last]);
  });

  it('leaves out what a slice names but does not draw', () => {
    const thai = font('noto-sans-thai/files/noto-sans-thai-thai-400-normal.woff');
    expect(thai.has(0x0e01)).toBe(true);
    // Unassigned in the Thai block.
    expect(thai.has(0x0e3b)).toBe(false);
    // Named by the slice's range among the emoji, drawn by no CJK face.
    expect(font('noto-sans-tc/files/noto-sans-tc-0-400-normal.woff').has(0x1f921)).toBe(false);
  });

  it('refuses what is no WOFF file', () => {
    expect(() => woffCodePoints(Buffer.from('wOF2 and more'))).toThrow('not a WOFF file');
  });
});

describe('Unicode ranges', () => {
  it('reads single points, spans and wildcards', () => {
    expect([...parseUnicodeRange('U+0E01-0E03, U+25cc,U+1F?')].map((c) => c.toString(16))).toEqual([
      'e01',
      'e02',
      'e03',
      '25cc',
      ...Array.from({ length: 16 }, (_, i) => (0x1f0 + i).toString(16)),
    ]);
    expect(() => parseUnicodeRange('U+0E01, latin')).toThrow('not a Unicode range');
  });

  it('writes the shortest range', () => {
    expect(unicodeRange([0x25cc, 0xe02, 0xe01, 0xe03, 0xe03, 0x1f600])).toBe('U+E01-E03, U+25CC, U+1F600');
    expect([...parseUnicodeRange(unicodeRange([5, 7, 8, 9, 0x10000]))]).toEqual([5, 7, 8, 9, 0x10000]);
  });
});

describe('fontFaces', () => {
  const trim = async (pkg: string) => {
    const from = path.join(packages, pkg, '400.css');
    const result = await postcss([fontFaces()]).process(fs.readFileSync(from, 'utf8'), { from });
    const faces: { src: string; range: Set<number> }[] = [];
    result.root.walkAtRules('font-face', (rule) => {
      const value = (prop: string) =>
        rule.nodes?.find((n) => n.type === 'decl' && n.prop === prop) as { value: string };
      faces.push({ src: value('src').value, range: parseUnicodeRange(value('unicode-range').value) });
    });
    return faces;
  };

  it('keeps a script package to its own script, in WOFF2 only, in the range its font draws', async () => {
    const faces = await trim('noto-sans-thai');
    expect(faces.map((f) => f.src)).toEqual(["url(./files/noto-sans-thai-thai-400-normal.woff2) format('woff2')"]);
    const drawn = font('noto-sans-thai/files/noto-sans-thai-thai-400-normal.woff');
    expect([...faces[0].range].filter((c) => !drawn.has(c))).toEqual([]);
    // The Thai letters, not the space and digits the font also draws.
    expect([0xe01, 0xe5b, 0x20, 0x30].map((c) => faces[0].range.has(c))).toEqual([true, true, false, false]);
  });

  it('keeps the numbered Han slices, none of them naming the letters of other scripts', async () => {
    const faces = await trim('noto-sans-tc');
    expect(faces.length).toBeGreaterThan(90);
    expect(
      faces.every((f) => /^url\(\.\/files\/noto-sans-tc-\d+-400-normal\.woff2\) format\('woff2'\)$/.test(f.src)),
    ).toBe(true);
    const named = new Set(faces.flatMap((f) => [...f.range]));
    // Arabic alef, Thai ko kai and an emoji: named by the package's ranges.
    for (const c of [0x627, 0xe01, 0x1f921]) expect(named.has(c), c.toString(16)).toBe(false);
    expect(named.has(0x7e41)).toBe(true);
  });

  // The faces as the package's style sheet gives them.
  const given = (pkg: string) => {
    const faces: { src: string; range: Set<number> }[] = [];
    postcss.parse(fs.readFileSync(path.join(packages, pkg, '400.css'), 'utf8')).walkAtRules('font-face', (rule) => {
      const value = (prop: string) =>
        (rule.nodes?.find((n) => n.type === 'decl' && n.prop === prop) as { value: string }).value;
      faces.push({ src: value('src'), range: parseUnicodeRange(value('unicode-range')) });
    });
    return faces;
  };
  const woffOf = (pkg: string, src: string) => path.join(pkg, /url\(\.\/(files\/[^)]+\.woff)\)/.exec(src)![1]);

  it.each(['noto-sans', 'noto-sans-jp', 'noto-sans-kr', 'noto-sans-sc', 'noto-sans-arabic', 'noto-sans-hebrew'])(
    'keeps every face of %s, packed before, that draws in its range, in both formats, and leaves out only the others',
    async (pkg) => {
      const faces = await trim(pkg);
      const kept = new Set(faces.map((f) => f.src));
      for (const face of faces) expect(face.src).toMatch(/format\('woff2'\).*format\('woff'\)/);
      for (const face of given(pkg)) {
        if (kept.has(face.src)) continue;
        const drawn = font(woffOf(pkg, face.src));
        expect(
          [...face.range].filter((c) => drawn.has(c)),
          face.src,
        ).toEqual([]);
      }
      expect(faces.length).toBeGreaterThan(0);
    },
  );

  // A letter of each script a packed family is there for.
  const scripts: Record<string, string> = {
    'Noto Sans': 'AẞДΩअ',
    'Noto Sans JP': 'あア日',
    'Noto Sans KR': '한글',
    'Noto Sans SC': '简体中',
    'Noto Sans Arabic': 'اپ',
    'Noto Sans Hebrew': 'א',
    'Noto Sans TC': '繁體',
    'Noto Sans HK': '港',
    'Noto Sans Thai': 'ก',
    'Noto Sans Lao': 'ກ',
    'Noto Sans Khmer': 'ក',
    'Noto Sans Myanmar': 'က',
    'Noto Sans Bengali': 'ক',
    'Noto Sans Gurmukhi': 'ਕ',
    'Noto Sans Gujarati': 'ક',
    'Noto Sans Tamil': 'க',
    'Noto Sans Telugu': 'క',
    'Noto Sans Kannada': 'ಕ',
    'Noto Sans Malayalam': 'ക',
    'Noto Sans Sinhala': 'ක',
    'Noto Sans Georgian': 'ა',
    'Noto Sans Armenian': 'Ա',
    'Noto Sans Ethiopic': 'ሀ',
  };

  it('knows a letter of every packed family', () => {
    expect(Object.keys(scripts)).toEqual([...fallbackFamilies]);
  });

  it.each(Object.entries(scripts))('packs %s with a face for each of %s', async (family, letters) => {
    const faces = await trim(family.toLowerCase().replaceAll(' ', '-'));
    const named = new Set(faces.flatMap((f) => [...f.range]));
    expect([...letters].filter((c) => !named.has(c.codePointAt(0)!))).toEqual([]);
  });

  it('keeps a CJK slice from naming the letters of another script, and leaves other families alone', async () => {
    const faces = await trim('noto-sans-jp');
    expect(faces.some((f) => f.range.has(0x627))).toBe(false);
    const inter = await trim('inter');
    expect(inter[inter.length - 1].range.has(0x2010)).toBe(true);
  });

  it('fails the build when a script package no longer has its faces', async () => {
    const css =
      "@font-face { font-family: 'Noto Sans Thai'; src: url(./files/x-latin-400-normal.woff2) format('woff2'); unicode-range: U+41; }";
    await expect(
      postcss([fontFaces()]).process(css, { from: path.join(packages, 'noto-sans-thai/400.css') }),
    ).rejects.toThrow('Noto Sans Thai: no face of its script was found');
  });
});

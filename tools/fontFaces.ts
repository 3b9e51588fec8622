// A PostCSS step of the interface's build, on the packed faces as their
// @fontsource style sheets are inlined.
//
// Every Noto face gets the Unicode range of what its font draws. The
// packages' ranges say more: the CJK slices, cut by how often characters
// occur on the web, name letters of Arabic, Hebrew, Thai, Armenian and more
// (and emoji) that those fonts lack. An engine fetches a face for any
// character of its range, and WebKit's document.fonts.load() takes the first
// family whose range holds a character as the one that draws it: an Armenian
// caption then loaded CJK slices in place of Noto Sans Armenian, and the
// canvas, which never asks for a face itself, drew it in some system font or
// as boxes.
//
// The packages of the other scripts keep only the faces of their own script:
// the Latin, Cyrillic and Vietnamese faces they also carry are never drawn
// behind Noto Sans and would only grow the executable. And they keep only the
// WOFF2 files: every engine that hosts the interface reads them, and none
// ever fetches the WOFF file beside one.
//   css: { postcss: { plugins: [fontFaces()] } }

import fs from 'node:fs';
import path from 'node:path';
import type { AtRule, Declaration, Plugin, Root } from 'postcss';
import { parseUnicodeRange, unicodeRange, woffCodePoints } from './fontCoverage.ts';

// Family → the file names of its script's faces.
export const scriptSubsets = new Map<string, RegExp>([
  ['Noto Sans TC', /-\d+-400-normal\.woff2$/],
  ['Noto Sans HK', /-\d+-400-normal\.woff2$/],
  ...[
    'Thai',
    'Lao',
    'Khmer',
    'Myanmar',
    'Bengali',
    'Gurmukhi',
    'Gujarati',
    'Tamil',
    'Telugu',
    'Kannada',
    'Malayalam',
    'Sinhala',
    'Georgian',
    'Armenian',
    'Ethiopic',
  ].map((script): [string, RegExp] => [
    `Noto Sans ${script}`,
    new RegExp(`-${script.toLowerCase()}-400-normal\\.woff2$`),
  ]),
]);

const unquoted = (value: string) => value.trim().replace(/^["']|["']$/g, '');

// The sources of a src value, split at the commas between them.
const sources = (value: string) => value.split(/,(?=\s*(?:url|local)\()/).map((s) => s.trim());
const urlOf = (source: string) => /url\(["']?([^"')]+)["']?\)/.exec(source)?.[1] ?? '';

const declaration = (rule: AtRule, prop: string): Declaration | undefined =>
  rule.nodes?.find((n): n is Declaration => n.type === 'decl' && n.prop === prop);

// The range of what the font draws within the range the rule gives it: none
// when it draws nothing there.
function drawnRange(rule: AtRule, file: string): string | null {
  const range = declaration(rule, 'unicode-range');
  if (!range) throw rule.error('a packed Noto face without a Unicode range would be fetched for every text');
  const woff = path.resolve(path.dirname(rule.source?.input.file ?? ''), file).replace(/\.woff2$/, '.woff');
  const drawn = woffCodePoints(fs.readFileSync(woff));
  const points = [...parseUnicodeRange(range.value)].filter((c) => drawn.has(c));
  return points.length > 0 ? unicodeRange(points) : null;
}

export function fontFaces(): Plugin {
  return {
    postcssPlugin: 'tavro-font-faces',
    // Before the URLs are resolved, so the dropped files are never emitted.
    Once(root: Root) {
      const seen = new Set<string>();
      const kept = new Set<string>();
      root.walkAtRules('font-face', (rule) => {
        const family = unquoted(declaration(rule, 'font-family')?.value ?? '');
        const src = declaration(rule, 'src');
        if (!family.startsWith('Noto Sans') || !src) return;
        const woff2 = sources(src.value).filter((s) => /format\(["']?woff2["']?\)/.test(s));
        const subset = scriptSubsets.get(family);
        if (subset) {
          seen.add(family);
          if (woff2.length !== 1 || !subset.test(urlOf(woff2[0]))) {
            rule.remove();
            return;
          }
          src.value = woff2[0];
        }
        const range = drawnRange(rule, urlOf(woff2[0] ?? ''));
        if (range === null) {
          rule.remove();
          return;
        }
        declaration(rule, 'unicode-range')!.value = range;
        if (subset) kept.add(family);
      });
      // A package that renamed its files would otherwise leave its script in boxes.
      for (const family of seen) {
        if (!kept.has(family)) throw root.error(`${family}: no face of its script was found`);
      }
    },
  };
}

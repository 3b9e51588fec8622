import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { scriptSubsets } from '../../tools/fontFaces.ts';
import {
  applyInterfaceFonts,
  fallbackFamilies,
  fallbackFontStack,
  interfaceFontStack,
  labelFontFamily,
  withFallback,
} from './fonts';

// Happy DOM's URL is not the one the file system reads.
const here = path.dirname(fileURLToPath(import.meta.url));
const sheet = (name: string) => fs.readFileSync(path.join(here, name), 'utf8');
const fontsCss = sheet('fonts.css');
const packageOf = (family: string) => `@fontsource/${family.toLowerCase().replaceAll(' ', '-')}`;
const imported = [...fontsCss.matchAll(/@import '([^']+)\/400\.css';/g)].map((m) => m[1]);
// The faces packed before the other scripts' came.
const older = ['Noto Sans', 'Noto Sans JP', 'Noto Sans KR', 'Noto Sans SC', 'Noto Sans Arabic', 'Noto Sans Hebrew'];

describe('the fallback list', () => {
  it('follows the chosen family, every packed face quoted, ending in the generic family', () => {
    expect(withFallback('Playfair Display')).toBe(`Playfair Display, ${fallbackFontStack}`);
    expect(fallbackFontStack).toBe(`${fallbackFamilies.map((f) => `"${f}"`).join(', ')}, sans-serif`);
    expect(interfaceFontStack).toBe(`Inter, ${fallbackFontStack}`);
  });

  it('draws labels in Inter, then in the packed faces, and only then in what the machine has', () => {
    const families = labelFontFamily.split(', ').map((f) => f.replace(/"/g, ''));
    expect(families).toEqual(['Inter', ...fallbackFamilies, 'system-ui', 'sans-serif']);
  });

  it('keeps the faces packed before in their order, so what they drew stays as it was', () => {
    expect(fallbackFamilies.filter((f) => older.includes(f))).toEqual(older);
    expect(fallbackFamilies[0]).toBe('Noto Sans');
  });

  it('has every family packed: its package imported, and trimmed to its script when it is a new one', () => {
    for (const family of fallbackFamilies) expect(imported, family).toContain(packageOf(family));
    const added = fallbackFamilies.filter((f) => !older.includes(f));
    expect([...added].sort()).toEqual([...scriptSubsets.keys()].sort());
    // The style sheet imports them in the order of the list.
    const order = added.map(packageOf);
    expect(imported.filter((p) => order.includes(p))).toEqual(order);
  });
});

it('gives the interface the same list through its style sheet', () => {
  const root = document.createElement('div');
  applyInterfaceFonts(root);
  expect(root.style.getPropertyValue('--interface-fonts')).toBe(interfaceFontStack);
  expect(sheet('styles.css')).toMatch(/font-family: var\(--interface-fonts,/);
});

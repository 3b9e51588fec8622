import { describe, expect, it } from 'vitest';
import { stringTables } from './stringTables';
import { uiLanguages } from './uiLanguages';

const placeholders = (text: string) => (text.match(/\{[^{}]+\}/g) ?? []).sort();
const areaOf = (key: string) => key.slice(0, key.indexOf('.'));

describe('stringTables', () => {
  const english = Object.keys(stringTables.en);

  it('has one table per interface language', () => {
    expect(Object.keys(stringTables)).toEqual(uiLanguages.map((l) => l.code));
    expect(uiLanguages).toEqual([
      { code: 'en', native: 'English' },
      { code: 'pt', native: 'Português' },
      { code: 'es', native: 'Español' },
    ]);
  });

  it('holds 240 keys in areas of the fixed order and sizes', () => {
    expect(english).toHaveLength(240);
    const areas: [string, number][] = [];
    for (const key of english) {
      const last = areas.at(-1);
      if (last?.[0] === areaOf(key)) last[1]++;
      else areas.push([areaOf(key), 1]);
    }
    expect(areas).toEqual([
      ['common', 1],
      ['toolbar', 16],
      ['publish', 20],
      ['video', 24],
      ['cred', 13],
      ['sidebar', 43],
      ['platform', 3],
      ['inspector', 2],
      ['layers', 5],
      ['slides', 6],
      ['templates', 14],
      ['variants', 16],
      ['locales', 16],
      ['import', 15],
      ['settings', 12],
      ['update', 6],
      ['emulator', 7],
      ['restore', 8],
      ['autosave', 4],
      ['recover', 9],
    ]);
  });

  it('names every key as an area, a dot and a camel-case name', () => {
    const dataParts =
      /^(toolbar\.tip\.[a-z][A-Za-z]*|video\.format\.[a-z0-9-]+|video\.motion\.[a-z]+|platform\.[a-z]+)$/;
    for (const key of english) {
      expect(/^[a-z][A-Za-z]*\.[a-z][A-Za-z0-9]*$/.test(key) || dataParts.test(key), key).toBe(true);
    }
  });

  it.each(['pt', 'es'] as const)(
    '%s holds exactly the English keys, in the same order, with the same placeholders',
    (code) => {
      const table = stringTables[code];
      expect(Object.keys(table)).toEqual(english);
      for (const key of english) {
        expect(placeholders(table[key as keyof typeof table]), key).toEqual(
          placeholders(stringTables.en[key as keyof typeof table]),
        );
      }
    },
  );

  it.each(Object.keys(stringTables) as (keyof typeof stringTables)[])('%s texts are plain, non-empty text', (code) => {
    for (const [key, text] of Object.entries(stringTables[code])) {
      expect(text.trim().length, key).toBeGreaterThan(0);
      expect(text, key).not.toMatch(/<[a-z/]|&[a-z]+;|\.\.\./i);
      expect(text, key).toBe(text.trim());
    }
  });

  it('carries the fixed placeholders', () => {
    const withValues = Object.entries(stringTables.en)
      .filter(([, text]) => placeholders(text).length > 0)
      .map(([key, text]) => [key, placeholders(text).join('')]);
    expect(withValues).toEqual([
      ['toolbar.tip.exportAll', '{platform}'],
      ['publish.connected', '{n}'],
      ['publish.done', '{n}'],
      ['publish.partlyUploaded', '{done}{error}{total}'],
      ['sidebar.showMore', '{n}'],
      ['slides.pano', '{n}'],
      ['templates.replaceBody', '{name}'],
      ['locales.aiTranslating', '{done}{total}'],
      ['locales.willShrink', '{pct}'],
      ['import.localesKept', '{n}'],
      ['import.apply', '{n}'],
      ['settings.version', '{version}'],
      ['update.available', '{version}'],
      ['update.downloading', '{pct}'],
      ['restore.exportStopped', '{folder}{total}{written}'],
      ['restore.keptAside', '{file}'],
      ['restore.keptInPlace', '{file}'],
      ['autosave.failed', '{reason}'],
      ['autosave.failedClose', '{reason}'],
      ['autosave.noDataFolder', '{reason}'],
      ['recover.imageTooLarge', '{height}{limit}{width}'],
      ['recover.missingShots', '{n}'],
    ]);
  });
});

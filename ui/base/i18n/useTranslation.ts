import { useCallback } from 'react';
import { useSettingsStore } from './settingsStore';
import { stringTables, type StringKey } from './stringTables';

export type PlaceholderValues = Readonly<Record<string, string | number>>;
export type Translate = (key: StringKey, values?: PlaceholderValues) => string;

const emptyTable: Readonly<Record<string, string>> = {};

function tableFor(locale: string): Readonly<Record<string, string>> {
  // Own keys only, so codes like "constructor" read as a locale without a table.
  return Object.hasOwn(stringTables, locale) ? stringTables[locale as keyof typeof stringTables] : emptyTable;
}

function entry(table: Readonly<Record<string, string>>, key: string): string | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

// Each given name replaces the first occurrence of "{name}" in the table's text.
// The positions are found in the text itself, never in values already put in, so a
// value that happens to contain "{total}" (a template name, say) stays as it is.
export function fillPlaceholders(text: string, values: PlaceholderValues): string {
  const hits: { at: number; end: number; value: string }[] = [];
  for (const [name, value] of Object.entries(values)) {
    const token = `{${name}}`;
    const at = text.indexOf(token);
    if (at < 0) continue;
    const end = at + token.length;
    if (hits.some((hit) => at < hit.end && hit.at < end)) continue;
    hits.push({ at, end, value: String(value) });
  }
  hits.sort((a, b) => a.at - b.at);
  let out = '';
  let from = 0;
  for (const hit of hits) {
    out += text.slice(from, hit.at) + hit.value;
    from = hit.end;
  }
  return out + text.slice(from);
}

export function translate(locale: string, key: StringKey, values?: PlaceholderValues): string {
  const text = entry(tableFor(locale), key) ?? entry(stringTables.en, key) ?? key;
  return values === undefined ? text : fillPlaceholders(text, values);
}

export function useTranslation(): Translate {
  const locale = useSettingsStore((state) => state.locale);
  return useCallback<Translate>((key, values) => translate(locale, key, values), [locale]);
}

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act } from 'react';
import { cleanup, render } from '../testing/render';
import { useSettingsStore } from './settingsStore';
import type { StringKey } from './stringTables';
import { fillPlaceholders, translate, useTranslation } from './useTranslation';

describe('translate', () => {
  it.each([
    ['en', 'settings.title', 'Settings'],
    ['pt', 'settings.title', 'Configurações'],
    ['es', 'settings.title', 'Ajustes'],
    ['es', 'restore.title', '¿Restaurar sesión anterior?'],
    // A locale without a table reads as an empty one: English.
    ['fr', 'settings.title', 'Settings'],
    ['', 'toolbar.export', 'Export'],
    ['constructor', 'toolbar.export', 'Export'],
    ['__proto__', 'toolbar.export', 'Export'],
  ])('%s: %s gives %j', (locale, key, text) => {
    expect(translate(locale, key as StringKey)).toBe(text);
  });

  it.each(['missing.key', 'toString', 'constructor', 'hasOwnProperty'])('shows the key %j found in no table', (key) => {
    expect(translate('pt', key as StringKey)).toBe(key);
  });

  it('fills placeholders in the current language', () => {
    expect(translate('pt', 'locales.aiTranslating', { done: 2, total: 7 })).toBe('Traduzindo… 2/7');
    expect(translate('es', 'update.downloading', { pct: '40' })).toBe('Descargando actualización… 40%');
    expect(translate('en', 'toolbar.tip.exportAll', { platform: translate('en', 'platform.ios') })).toBe(
      'Export all slides in every App Store size',
    );
  });

  it('leaves a text without values as it stands, braces included', () => {
    expect(translate('en', 'publish.done')).toBe('Uploaded {n} screenshots');
  });
});

describe('fillPlaceholders', () => {
  it.each([
    ['first occurrence only', '{n} of {n}', { n: 3 }, '3 of {n}'],
    ['in the order given', '{a}-{b}', { b: 'B', a: 'A' }, 'A-B'],
    ['unknown names ignored', 'x {n}', { m: 1 }, 'x {n}'],
    ['an empty value', '[{n}]', { n: '' }, '[]'],
    ['replacement patterns kept literally', '{n}', { n: "$& $' $1" }, "$& $' $1"],
    ['a value naming another placeholder', '{name} {total}', { name: '{total}', total: 5 }, '{total} 5'],
    ['a value naming itself', '{n} {n}', { n: '{n}' }, '{n} {n}'],
  ])('%s', (_, text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });
});

describe('useTranslation', () => {
  beforeEach(() => {
    act(() => useSettingsStore.getState().setLocale('en'));
    localStorage.clear();
  });
  afterEach(cleanup);

  function Label({ k }: { k: StringKey }) {
    const t = useTranslation();
    return <span>{t(k, { version: '0.1.3' })}</span>;
  }

  it('draws again in the new language when the locale changes', () => {
    const { container } = render(<Label k="settings.version" />);
    expect(container.textContent).toBe('Version 0.1.3');
    act(() => useSettingsStore.getState().setLocale('pt'));
    expect(container.textContent).toBe('Versão 0.1.3');
    act(() => useSettingsStore.getState().setLocale('es'));
    expect(container.textContent).toBe('Versión 0.1.3');
    act(() => useSettingsStore.getState().setLocale('fr'));
    expect(container.textContent).toBe('Version 0.1.3');
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The stored language is read once, when the store is created: each case loads it afresh.
async function loadStore() {
  vi.resetModules();
  const { useSettingsStore, settingsStorageKey } = await import('./settingsStore');
  return { store: useSettingsStore, key: settingsStorageKey };
}

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('useSettingsStore', () => {
  it('starts in English and stores nothing until a language is chosen', async () => {
    const { store, key } = await loadStore();
    expect(key).toBe('tavro-settings');
    expect(store.getState().locale).toBe('en');
    expect(localStorage.getItem(key)).toBeNull();
    expect(localStorage.length).toBe(0);
  });

  it('writes the whole envelope on a change and starts in that language next time', async () => {
    const first = await loadStore();
    first.store.getState().setLocale('pt');
    expect(localStorage.getItem('tavro-settings')).toBe('{"state":{"locale":"pt"},"version":0}');
    const second = await loadStore();
    expect(second.store.getState().locale).toBe('pt');
    expect(typeof second.store.getState().setLocale).toBe('function');
  });

  it.each([
    ['version 0', '{"state":{"locale":"es"},"version":0}', 'es'],
    ['a version that is not a number', '{"state":{"locale":"es"},"version":"2"}', 'es'],
    ['no version', '{"state":{"locale":"es"}}', 'es'],
    ['a locale without a table', '{"state":{"locale":"fr"},"version":0}', 'fr'],
    ['another version', '{"state":{"locale":"pt"},"version":1}', 'en'],
    ['a negative version', '{"state":{"locale":"pt"},"version":-1}', 'en'],
    ['text that is not JSON', '{"state":{"locale":"pt"', 'en'],
    ['an empty text', '', 'en'],
    ['JSON null', 'null', 'en'],
    ['a JSON text', '"pt"', 'en'],
    ['a JSON array', '[{"locale":"pt"}]', 'en'],
    ['a state that is no object', '{"state":"pt","version":0}', 'en'],
    ['a locale that is no text', '{"state":{"locale":7},"version":0}', 'en'],
    ['no state', '{"version":0}', 'en'],
  ])('reads a stored envelope with %s', async (_, stored, locale) => {
    const error = vi.spyOn(console, 'error');
    const warn = vi.spyOn(console, 'warn');
    localStorage.setItem('tavro-settings', stored);
    const { store } = await loadStore();
    expect(store.getState().locale).toBe(locale);
    // Reading never rewrites what was stored, and never complains.
    expect(localStorage.getItem('tavro-settings')).toBe(stored);
    expect(error).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });

  it('keeps only the locale of a stored state', async () => {
    localStorage.setItem('tavro-settings', '{"state":{"locale":"es","setLocale":1,"extra":true},"version":0}');
    const { store } = await loadStore();
    expect(Object.keys(store.getState())).toEqual(['locale', 'setLocale']);
    store.getState().setLocale('pt');
    expect(store.getState().locale).toBe('pt');
    expect(localStorage.getItem('tavro-settings')).toBe('{"state":{"locale":"pt"},"version":0}');
  });

  const refusing = () => {
    const fail = vi.fn(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    return { getItem: fail, setItem: fail, removeItem: fail, calls: fail };
  };
  it.each([
    ['refuses access', refusing()],
    ['is missing', undefined],
  ])('holds the chosen language for the session when storage %s', async (_, storage) => {
    vi.stubGlobal('localStorage', storage);
    const warn = vi.spyOn(console, 'warn');
    const error = vi.spyOn(console, 'error');
    const { store } = await loadStore();
    expect(store.getState().locale).toBe('en');
    store.getState().setLocale('es');
    expect(store.getState().locale).toBe('es');
    if (storage) expect(storage.calls).toHaveBeenCalledTimes(2);
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });
});

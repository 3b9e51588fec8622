import { create } from 'zustand';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';

export const settingsStorageKey = 'tavro-settings';
const settingsVersion = 0;

export interface SettingsState {
  locale: string;
  setLocale: (locale: string) => void;
}

type StoredSettings = Pick<SettingsState, 'locale'>;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Reads the stored envelope; anything unusable reads as "nothing stored", so the
// defaults stay and nothing is written back until the user picks a language.
// Only a text `locale` is taken over: other members of the stored state must never
// replace the store's own fields (a stored `setLocale` would break the action).
export function readSettingsEnvelope(text: string | null): StorageValue<StoredSettings> | null {
  if (text === null) return null;
  let envelope: unknown;
  try {
    envelope = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(envelope)) return null;
  if (typeof envelope.version === 'number' && envelope.version !== settingsVersion) return null;
  const state = envelope.state;
  if (!isRecord(state) || typeof state.locale !== 'string') return null;
  return { state: { locale: state.locale }, version: settingsVersion };
}

// Local storage may be missing or refuse access (private modes, storage switched
// off): the chosen language then lasts until the window closes.
const settingsStorage: PersistStorage<StoredSettings> = {
  getItem(name) {
    try {
      return readSettingsEnvelope(globalThis.localStorage.getItem(name));
    } catch {
      return null;
    }
  },
  setItem(name, value) {
    try {
      globalThis.localStorage.setItem(name, JSON.stringify(value));
    } catch {
      // Not kept: see above.
    }
  },
  removeItem(name) {
    try {
      globalThis.localStorage.removeItem(name);
    } catch {
      // Nothing to remove where nothing can be stored.
    }
  },
};

export const useSettingsStore = create<SettingsState>()(
  persist(
    (set) => ({
      locale: 'en',
      setLocale: (locale) => set({ locale }),
    }),
    {
      name: settingsStorageKey,
      version: settingsVersion,
      storage: settingsStorage,
      partialize: (state): StoredSettings => ({ locale: state.locale }),
    },
  ),
);

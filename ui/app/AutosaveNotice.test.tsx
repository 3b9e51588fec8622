import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { useSettingsStore } from '../base/i18n/settingsStore';
import { cleanup, press, render } from '../base/testing/render';
import type { AutosaveTrouble } from './autosave';
import { AutosaveNotice } from './AutosaveNotice';

afterEach(() => {
  act(() => useSettingsStore.getState().setLocale('en'));
  cleanup();
});

const shown = (trouble: AutosaveTrouble | null) =>
  render(<AutosaveNotice trouble={trouble} />).container.querySelector('.autosave-notice[role=alert]')?.textContent;

describe('AutosaveNotice', () => {
  it('renders nothing while the automatic save works', () => {
    expect(render(<AutosaveNotice trouble={null} />).container.innerHTML).toBe('');
  });

  it.each<[AutosaveTrouble, string]>([
    [
      { kind: 'failing', reason: 'No space left on device', closeKept: false },
      'Your latest changes could not be saved automatically: No space left on device. Tavro tries again after your next change.',
    ],
    [
      { kind: 'failing', reason: 'No space left on device', closeKept: true },
      'The window stayed open: your latest changes could not be saved automatically (No space left on device). Close or restart again to go on without them.',
    ],
    [
      { kind: 'elsewhere' },
      'Another Tavro window is open on the same data folder and keeps its session there. Nothing is saved automatically in this window: save the project to a file to keep it.',
    ],
    [
      { kind: 'noDataFolder', reason: '/home/u/.local/share/com.dunmo.tavro: Not a directory' },
      'The data folder could not be made (/home/u/.local/share/com.dunmo.tavro: Not a directory). Nothing is saved automatically in this window.',
    ],
    [
      { kind: 'keptInPlace', file: 'tavro-autosave.json' },
      'The last session could not be read. It was kept as tavro-autosave.json in the data folder, and nothing is saved automatically in this window.',
    ],
  ])('says %o, and a press anywhere leaves it standing', (trouble, text) => {
    expect(shown(trouble)).toBe(text);
    press(document.body);
    expect(document.querySelector('.autosave-notice')?.textContent).toBe(text);
  });

  it.each([
    ['pt', 'Não foi possível salvar automaticamente suas últimas alterações: EROFS.'],
    ['es', 'No se pudieron guardar automáticamente tus últimos cambios: EROFS.'],
  ])('speaks the interface language (%s)', (locale, start) => {
    act(() => useSettingsStore.getState().setLocale(locale));
    expect(shown({ kind: 'failing', reason: 'EROFS', closeKept: false })).toMatch(new RegExp(`^${start}`));
  });
});

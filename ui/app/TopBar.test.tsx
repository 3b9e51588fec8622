import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { presets } from '../editor/presets';
import { useEditorStore } from '../editor/store';
import { cleanup, fire, press, render, typeInto } from '../base/testing/render';
import { useExportStatus } from '../output/export/exportStatus';

const calls = vi.hoisted(() => [] as string[]);
// What the next project save or open fails with; null: it succeeds.
const failing = vi.hoisted(() => ({ save: null as unknown, open: null as unknown }));
vi.mock('../output/export/exportImages', () => ({
  exportAll: async () => void calls.push('exportAll'),
  exportCurrentSize: async () => void calls.push('exportCurrentSize'),
}));
vi.mock('../editor/projectFile', () => ({
  saveProject: async () => {
    calls.push('saveProject');
    if (failing.save !== null) throw failing.save;
  },
  openProject: async () => {
    calls.push('openProject');
    if (failing.open !== null) throw failing.open;
  },
}));

const { TopBar } = await import('./TopBar');
const { LocalesDialog } = await import('../translation/LocalesDialog');

const S = () => useEditorStore.getState();
const opened: string[] = [];

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  useExportStatus.setState(useExportStatus.getInitialState(), true);
  calls.length = 0;
  opened.length = 0;
  failing.save = null;
  failing.open = null;
});
afterEach(cleanup);

function mount() {
  const open = (name: string) => () => void opened.push(name);
  const r = render(
    <TopBar
      onOpenTemplates={open('templates')}
      onOpenSettings={open('settings')}
      onOpenVideo={open('video')}
      onOpenPublish={open('publish')}
      localesDialog={LocalesDialog}
    />,
  );
  const q = <T extends HTMLElement = HTMLElement>(sel: string) => r.container.querySelector<T>(sel);
  return { ...r, q };
}

describe('the top bar', () => {
  it('lays out its groups and controls in order', () => {
    const { container } = mount();
    const header = container.querySelector('header.topbar')!;
    expect([...header.children].map((c) => c.className)).toEqual(['topbar-left', 'topbar-center', 'topbar-right']);
    expect(header.querySelector('.brand .brand-logo + .brand-name')!.textContent).toBe('Tavro');
    const left = [...header.querySelectorAll('.topbar-left button, .topbar-left .divider-v')];
    expect(left.map((b) => b.getAttribute('aria-label') ?? b.className)).toEqual([
      'Save project to JSON file',
      'Load project from JSON file',
      'divider-v',
      'Undo',
      'Redo',
    ]);
    const right = [
      ...header.querySelectorAll(
        '.topbar-right > .tooltip-anchor > button, .topbar-right > .split, .topbar-right > .divider-v',
      ),
    ];
    expect(right.map((b) => b.textContent || b.getAttribute('aria-label') || b.className)).toEqual([
      'Templates',
      'Languages for localized export',
      'A/B variants for store experiments',
      'Publish',
      'Export All',
      'divider-v',
      'Settings',
    ]);
  });

  it('groups the sizes by platform and shows the current one with its pixel size', () => {
    const { q } = mount();
    const select = q<HTMLSelectElement>('select.preset-select')!;
    expect(select.title).toBe('Change screenshot size');
    const groups = [...select.querySelectorAll('optgroup')].map((g) => [
      g.label,
      [...g.querySelectorAll('option')].map((o) => o.value),
    ]);
    expect(groups).toEqual([
      ['App Store', ['iphone-69', 'iphone-67', 'iphone-61', 'ipad-pro-13']],
      ['Play Store', ['android-phone', 'android-tablet']],
      ['Mac App Store', ['macos']],
    ]);
    expect(select.value).toBe('iphone-69');
    expect(q('.preset-dims')!.textContent).toBe('1320 × 2868 px');
    typeInto(select, 'android-tablet');
    expect(S().preset).toBe(presets[5]);
    expect(q('.preset-dims')!.textContent).toBe('2560 × 1600 px');
  });

  it('counts languages and variants (the project counting as one), and marks a previewed variant', () => {
    const { q } = mount();
    const locales = q('[data-action="locales"]')!;
    const variants = q('[data-action="variants"]')!;
    expect([locales.textContent, variants.textContent, variants.className]).toEqual(['', '', 'btn btn-ghost']);
    act(() => {
      S().setProjectLocales(['de', 'fr']);
      S().setVariants([
        { id: 'b', name: 'B' },
        { id: 'c', name: 'C' },
        { id: 'd', name: 'D' },
      ]);
      S().setExportVariant({ id: 'b', name: 'B' });
    });
    expect([locales.textContent, variants.textContent, variants.className]).toEqual(['2', '4', 'btn btn-secondary']);
  });

  it('opens the variants dialog, whose preview marks the button until the dialog closes', () => {
    const { q } = mount();
    press(q('[data-action="variants"]')!);
    const add = [...document.querySelectorAll<HTMLButtonElement>('.modal button')].find(
      (b) => b.textContent === 'Add variant',
    )!;
    press(add);
    press(
      [...document.querySelectorAll<HTMLButtonElement>('.variant-box[data-variant-id] button')].find(
        (b) => b.textContent === 'Preview',
      )!,
    );
    expect(q('[data-action="variants"]')!.className).toBe('btn btn-secondary');
    expect(q('[data-action="variants"]')!.textContent).toBe('2');
    fire(window, 'keydown', { key: 'Escape' });
    expect(document.querySelector('.modal')).toBeNull();
    expect(S().exportVariant).toBeNull();
    expect(q('[data-action="variants"]')!.className).toBe('btn btn-ghost');
  });

  it('runs undo and redo only when there is something to undo or redo', () => {
    const { q } = mount();
    const [undo, redo] = ['Undo', 'Redo'].map((l) => q<HTMLButtonElement>(`[aria-label="${l}"]`)!);
    expect([undo.disabled, redo.disabled]).toEqual([true, true]);
    act(() => S().setBackground({ type: 'solid', color: '#123456' }));
    expect(undo.disabled).toBe(false);
    press(undo);
    expect(S().background.color).not.toBe('#123456');
    expect([undo.disabled, redo.disabled]).toEqual([true, false]);
  });

  it('calls the frame for the dialogs it owns', () => {
    const { q } = mount();
    press(q('.topbar-right .btn-ghost')!);
    press(q('.topbar-right .btn-secondary')!);
    press(q('[aria-label="Settings"]')!);
    expect(opened).toEqual(['templates', 'publish', 'settings']);
  });

  it('opens the export menu from the caret and closes it on a choice or a press elsewhere', () => {
    const { q } = mount();
    const caret = q<HTMLButtonElement>('.split-caret')!;
    expect([caret.getAttribute('aria-label'), caret.getAttribute('aria-expanded')]).toEqual([
      'Export current size',
      'false',
    ]);
    press(caret);
    expect(caret.getAttribute('aria-expanded')).toBe('true');
    const items = [...q('.menu')!.querySelectorAll('.menu-item')].map((i) => i.textContent);
    expect(items).toEqual(['Export⌘E', 'Video']);
    // A press inside the split button keeps it open.
    fire(q('.menu')!, 'mousedown');
    expect(q('.menu')).not.toBeNull();
    fire(document.body, 'mousedown');
    expect(q('.menu')).toBeNull();

    press(caret);
    press(q('[data-action="export"]')!);
    expect(q('.menu')).toBeNull();
    press(caret);
    press(q('[data-action="video"]')!);
    expect(q('.menu')).toBeNull();
    press(q('[data-action="export-all"]')!);
    expect(calls).toEqual(['exportCurrentSize', 'exportAll']);
    expect(opened).toEqual(['video']);
  });

  it('shows the busy label, disables the exports while they run, and shows how far Export All is', () => {
    const { q } = mount();
    act(() => useExportStatus.setState({ exportAllBusy: true, progress: { done: 12, total: 60 } }));
    const main = q<HTMLButtonElement>('[data-action="export-all"]')!;
    expect([main.disabled, main.textContent, q<HTMLButtonElement>('.split-caret')!.disabled]).toEqual([
      true,
      'Exporting…',
      true,
    ]);
    const bar = q('.export-progress')!;
    expect([bar.getAttribute('aria-valuenow'), bar.getAttribute('aria-valuemax'), bar.textContent]).toEqual([
      '12',
      '60',
      '12 / 60',
    ]);
    expect(q<HTMLElement>('.progress-fill')!.style.width).toBe('20%');
    const refused = 'forbidden path: /etc/x (Tavro reads and writes files only inside the home folder /home/u)';
    act(() => useExportStatus.setState({ exportAllBusy: false, progress: null, error: refused }));
    expect(q('.export-error')!.textContent).toBe(refused);
    fire(document.body, 'mousedown');
    expect(q('.export-error')).toBeNull();
  });

  it('shows a project refused while Export All runs under its progress', () => {
    const { q } = mount();
    const refused = 'An export is running; open the project when it has finished';
    act(() => useExportStatus.setState({ exportAllBusy: true, progress: { done: 3, total: 16 }, error: refused }));
    expect(q('.export-progress')).not.toBeNull();
    expect(q('.export-progress + .export-error')!.textContent).toBe(refused);
  });

  it('shows a failed project save or open where a failed export shows, and clears it on the next try', async () => {
    const { q } = mount();
    failing.save = 'failed to write file at path: /home/u/ro/p.json: Permission denied';
    failing.open = new Error('This file is not a Tavro project: it is not valid JSON.');
    await act(async () => q<HTMLButtonElement>('[aria-label="Save project to JSON file"]')!.click());
    expect(q('.export-error')!.textContent).toBe(failing.save);
    await act(async () => fire(document.body, 'keydown', { key: 'o', ctrlKey: true }));
    expect(q('.export-error')!.textContent).toBe('This file is not a Tavro project: it is not valid JSON.');
    failing.save = null;
    await act(async () => fire(document.body, 'keydown', { key: 's', ctrlKey: true }));
    expect(q('.export-error')).toBeNull();
    expect(calls).toEqual(['saveProject', 'openProject', 'saveProject']);
  });

  it('says after Export All how many images lacked their language screenshot', () => {
    const { q } = mount();
    act(() => useExportStatus.setState({ lackingScreenshot: 8 }));
    expect(q('.export-notice')!.textContent).toBe(
      '8 images were written without their language screenshot, which could not be read.',
    );
    fire(document.body, 'mousedown');
    expect(q('.export-notice')).toBeNull();
  });
});

describe('the top bar shortcuts', () => {
  const key = (init: KeyboardEventInit, target: EventTarget = document.body) => {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    act(() => void target.dispatchEvent(event));
    return event.defaultPrevented;
  };

  it.each([
    [{ key: 's', ctrlKey: true }, true, 'saveProject'],
    [{ key: 'S', metaKey: true }, true, 'saveProject'],
    [{ key: 'o', ctrlKey: true }, true, 'openProject'],
    [{ key: 'e', ctrlKey: true }, true, 'exportCurrentSize'],
    [{ key: 'E', ctrlKey: true, shiftKey: true }, true, 'exportAll'],
    [{ key: 's', ctrlKey: true, shiftKey: true }, false, null],
    [{ key: 'o', metaKey: true, shiftKey: true }, false, null],
    [{ key: 'e' }, false, null],
    [{ key: 'z', ctrlKey: true }, false, null],
  ])('%j prevents the default: %s, runs %s', (init, prevented, action) => {
    mount();
    expect(key(init)).toBe(prevented);
    expect(calls).toEqual(action ? [action] : []);
  });

  it('does nothing while a text field has the focus, and nothing once unmounted', () => {
    const { container, unmount } = mount();
    const field = document.createElement('input');
    container.appendChild(field);
    field.focus();
    expect(key({ key: 'e', ctrlKey: true, shiftKey: true }, field)).toBe(false);
    field.blur();
    unmount();
    expect(key({ key: 's', ctrlKey: true })).toBe(false);
    expect(calls).toEqual([]);
  });

  it('starts no export while one runs', () => {
    mount();
    act(() => useExportStatus.setState({ exportBusy: true }));
    expect(key({ key: 'e', ctrlKey: true, shiftKey: true })).toBe(true);
    act(() => useExportStatus.setState({ exportBusy: false, exportAllBusy: true }));
    expect(key({ key: 'e', ctrlKey: true })).toBe(true);
    expect(calls).toEqual([]);
  });
});

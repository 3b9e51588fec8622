import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Element } from '../editor/model';
import { useEditorStore } from '../editor/store';
import { useSettingsStore } from '../base/i18n/settingsStore';
import { cleanup, fire, press, render, typeInto } from '../base/testing/render';
import { iconIn } from '../base/testing/icons';
import { caption as textFixture } from '../editor/testing/projectFixtures';

const bridge = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock('../base/native', () => ({ isDesktop: true, invokeCommand: bridge.invoke }));

const { LocalesDialog } = await import('./LocalesDialog');

const S = () => useEditorStore.getState();
const locked = "Couldn't access platform secure storage: the keyring holding the entry is locked";
const caption = (id: string, t: string): Element => ({ ...textFixture(id, t), fontSize: 40, fill: '#fff' });

// Commands answered by name; a function answer sees the arguments.
let answers: Record<string, unknown>;
beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  answers = { has_credential: false, save_credential: null, clear_credential: null };
  bridge.invoke.mockReset();
  bridge.invoke.mockImplementation(async (name: string, args: unknown) => {
    const a = answers[name];
    if (typeof a === 'function') return (a as (x: unknown) => unknown)(args);
    if (a instanceof Error) throw a.message;
    return a;
  });
});
afterEach(() => {
  cleanup();
  useSettingsStore.setState({ locale: 'en' });
});

const settle = () => act(async () => {});

async function open() {
  const onClose = vi.fn();
  const r = render(<LocalesDialog isOpen onClose={onClose} />);
  await settle();
  const q = <T extends HTMLElement = HTMLElement>(sel: string) => r.container.querySelector<T>(sel);
  const codeInput = () => q<HTMLInputElement>('.locale-add-row input')!;
  const chips = () => [...r.container.querySelectorAll<HTMLElement>('.locale-chip')].map((c) => c.dataset.locale);
  const suggestions = () => [...r.container.querySelectorAll('.locale-suggestion')].map((b) => b.textContent);
  const datalist = () =>
    [...r.container.querySelectorAll('#locale-suggestions option')].map((o) => o.getAttribute('value'));
  const translateButton = () => q<HTMLButtonElement>('[data-action=translate]')!;
  return { ...r, q, onClose, codeInput, chips, suggestions, datalist, translateButton };
}

describe('the language list', () => {
  it('adds a typed code with Enter or the button, and shows a malformed one as invalid until the next keystroke', async () => {
    const d = await open();
    expect(d.q<HTMLButtonElement>('[data-action=add]')!.disabled).toBe(true);
    typeInto(d.codeInput(), 'EN');
    press(d.q('[data-action=add]')!);
    expect(d.q('.locale-invalid')!.textContent).toBe('Use a code like pt-BR, de or ja.');
    expect(d.codeInput().value).toBe('EN');
    typeInto(d.codeInput(), ' de ');
    expect(d.q('.locale-invalid')).toBeNull();
    fire(d.codeInput(), 'keydown', { key: 'Enter' });
    expect(S().projectLocales).toEqual(['de']);
    expect(d.codeInput().value).toBe('');
    expect(d.chips()).toEqual(['de']);
  });

  it('moves a suggestion from the chips and the input list into the project and back on removal', async () => {
    const d = await open();
    expect(d.suggestions()).toEqual(['+ en-US', '+ pt-BR', '+ es-ES', '+ de-DE', '+ fr-FR', '+ it-IT', '+ ja', '+ ko']);
    press([...d.container.querySelectorAll('.locale-suggestion')].find((b) => b.textContent === '+ ja')!);
    expect(S().projectLocales).toEqual(['ja']);
    expect(d.suggestions()).toContain('+ zh-Hans');
    expect(d.suggestions()).not.toContain('+ ja');
    expect(d.datalist()).not.toContain('ja');
    press(d.q('.locale-chip[data-locale=ja] button')!);
    expect(S().projectLocales).toEqual([]);
    expect(d.datalist()).toEqual(['en-US', 'pt-BR', 'es-ES', 'de-DE', 'fr-FR', 'it-IT', 'ja', 'ko', 'zh-Hans', 'ar']);
  });

  it('empties the input and adds nothing when 30 languages are there', async () => {
    const full = Array.from(
      { length: 30 },
      (_, i) => `x${String.fromCharCode(97 + (i % 26))}-${'Q'.repeat(2 + Math.floor(i / 26))}`,
    );
    S().setProjectLocales(full);
    const d = await open();
    typeInto(d.codeInput(), 'de');
    press(d.q('[data-action=add]')!);
    expect(d.codeInput().value).toBe('');
    expect(d.q('.locale-invalid')).toBeNull();
    expect(S().projectLocales).toEqual(full);
  });
});

describe('the translation key', () => {
  it('stores the chosen provider and the trimmed key, then hides the form', async () => {
    const d = await open();
    expect(bridge.invoke).toHaveBeenCalledWith('has_credential', { kind: 'translate' });
    press(d.q('[data-provider=claude]')!);
    const key = d.q<HTMLInputElement>('.locales-key')!;
    expect(key.type).toBe('password');
    expect(d.q<HTMLButtonElement>('[data-action=save-key]')!.disabled).toBe(true);
    typeInto(key, '  sk-ant-secret  ');
    press(d.q('[data-action=save-key]')!);
    await settle();
    expect(bridge.invoke).toHaveBeenCalledWith('save_credential', {
      kind: 'translate',
      data: '{"provider":"claude","key":"sk-ant-secret"}',
    });
    expect(d.q('.locales-key')).toBeNull();
    expect(d.q('.seg')).toBeNull();
    expect(d.container.textContent).toContain('API key configured');
    expect(iconIn(d.q('.status-ok')!)).toBe('check');
    expect(d.container.textContent).not.toContain('sk-ant-secret');
  });

  it('shows a refused save and keeps the key field', async () => {
    answers.save_credential = new Error('Platform secure storage failure: locked');
    const d = await open();
    typeInto(d.q<HTMLInputElement>('.locales-key')!, 'abc:fx');
    press(d.q('[data-action=save-key]')!);
    await settle();
    expect(d.q('.locales-error')!.textContent).toBe('Platform secure storage failure: locked');
    expect(d.q<HTMLInputElement>('.locales-key')!.value).toBe('abc:fx');
  });

  it.each([
    ['shows the form once the key is gone', null, true, null],
    ['shows a failed removal and keeps the key as stored', new Error(locked), false, locked],
  ])('%s', async (_, cleared, formShown, error) => {
    answers.has_credential = true;
    answers.clear_credential = cleared;
    const d = await open();
    press(d.q('[data-action=remove-key]')!);
    await settle();
    expect(bridge.invoke).toHaveBeenCalledWith('clear_credential', { kind: 'translate' });
    expect(d.q('.seg') !== null).toBe(formShown);
    expect(d.q('[data-action=remove-key]') === null).toBe(formShown);
    expect(d.q('.locales-error')?.textContent ?? null).toBe(error);
  });

  it('shows a failed check, and neither the key form nor a stored key', async () => {
    answers.has_credential = new Error(locked);
    S().addElement(caption('t', 'Hello'));
    S().setProjectLocales(['de']);
    const d = await open();
    expect(d.q('.locales-error')!.textContent).toBe(locked);
    expect(d.q('.seg')).toBeNull();
    expect(d.q('.locales-key')).toBeNull();
    expect(d.q('.status-ok')).toBeNull();
    expect(d.translateButton().disabled).toBe(true);
  });
});

describe('the translate button', () => {
  it('stays disabled without a key, without languages, or with only emoji', async () => {
    S().addElement({ id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 50 });
    S().setProjectLocales(['de']);
    answers.has_credential = true;
    const d = await open();
    expect(d.translateButton().disabled).toBe(true);
    act(() => S().addElement(caption('t', 'Hello')));
    expect(d.translateButton().disabled).toBe(false);
    act(() => S().setProjectLocales([]));
    expect(d.translateButton().disabled).toBe(true);
  });

  it('shows the progress, then the done line, and survives closing and reopening', async () => {
    S().addElement(caption('t', 'Hello'));
    S().setProjectLocales(['de', 'fr']);
    answers.has_credential = true;
    let release!: () => void;
    answers.ai_translate = (args: { targets: string[] }) =>
      args.targets[0] === 'de'
        ? { de: ['Hallo'] }
        : new Promise((resolve) => {
            release = () => resolve({ fr: ['Bonjour'] });
          });
    const d = await open();
    expect(d.translateButton().textContent).toBe('Translate all texts');
    press(d.translateButton());
    await settle();
    expect(d.translateButton().textContent).toBe('Translating… 1/2');
    expect(d.translateButton().disabled).toBe(true);
    d.rerender(<LocalesDialog isOpen={false} onClose={d.onClose} />);
    d.rerender(<LocalesDialog isOpen onClose={d.onClose} />);
    await settle();
    expect(d.translateButton().disabled).toBe(true);
    press(d.translateButton());
    await act(async () => release());
    expect(d.q('.locales-done')!.textContent).toBe('Done. Review each field in the panel on the right.');
    expect(d.translateButton().textContent).toBe('Translate all texts');
    expect(S().elements[0]).toMatchObject({ localized: { de: 'Hallo', fr: 'Bonjour' } });
    expect(bridge.invoke.mock.calls.filter(([name]) => name === 'ai_translate')).toHaveLength(2);
  });

  it('shows the failure text of a language whose repeat fails too, naming the language', async () => {
    S().addElement(caption('t', 'Hello'));
    S().setProjectLocales(['de']);
    answers.has_credential = true;
    answers.ai_translate = new Error('DeepL: quota exceeded');
    const d = await open();
    press(d.translateButton());
    await settle();
    expect(d.q('.locales-error')!.textContent).toBe('de: DeepL: quota exceeded');
    expect(S().elements[0]).not.toHaveProperty('localized');
  });

  const otherProject = () =>
    S().hydrate({
      preset: S().preset,
      slides: [
        {
          id: 'b',
          label: 'Slide 1',
          elements: [{ ...caption('u', 'Hello'), localized: { de: 'Von Hand' } } as Element],
          screenshot: null,
          background: S().background,
        },
      ],
      currentSlideIndex: 0,
      projectLocales: ['de'],
    });

  it.each([
    ['en', 'The translation was dropped: it was started on the project that was open before, not on this one.'],
    ['pt', 'A tradução foi descartada: ela foi iniciada no projeto que estava aberto antes, não neste.'],
    ['es', 'La traducción se descartó: se inició en el proyecto que estaba abierto antes, no en este.'],
  ])(
    'drops a run whose project was replaced meanwhile and says so in %s beside the editor, never as done',
    async (locale, notice) => {
      useSettingsStore.setState({ locale });
      S().addElement(caption('t', 'Hello'));
      S().setProjectLocales(['de', 'fr']);
      answers.has_credential = true;
      let release!: () => void;
      answers.ai_translate = () =>
        new Promise((resolve) => {
          release = () => resolve({ de: ['Hallo'] });
        });
      const d = await open();
      press(d.translateButton());
      await settle();
      d.rerender(<LocalesDialog isOpen={false} onClose={d.onClose} />);
      act(() => otherProject());
      await act(async () => release());
      expect(d.container.ownerDocument.querySelector('.locales-dropped')!.textContent).toBe(notice);
      expect(S().elements[0]).toMatchObject({ localized: { de: 'Von Hand' } });
      expect(S().canUndo).toBe(false);
      // The rest of the run's languages were not asked for the project gone.
      expect(bridge.invoke.mock.calls.filter(([name]) => name === 'ai_translate')).toHaveLength(1);
      fire(document.body, 'mousedown');
      expect(document.querySelector('.locales-dropped')).toBeNull();
      d.rerender(<LocalesDialog isOpen onClose={d.onClose} />);
      await settle();
      expect(d.q('.locales-done')).toBeNull();
      expect(d.translateButton().disabled).toBe(false);
    },
  );

  it('keeps no done line of a finished run once another project is open', async () => {
    S().addElement(caption('t', 'Hello'));
    S().setProjectLocales(['de']);
    answers.has_credential = true;
    answers.ai_translate = { de: ['Hallo'] };
    const d = await open();
    press(d.translateButton());
    await settle();
    expect(d.q('.locales-done')).not.toBeNull();
    act(() => otherProject());
    expect(d.q('.locales-done')).toBeNull();
    expect(document.querySelector('.locales-dropped')).toBeNull();
  });
});

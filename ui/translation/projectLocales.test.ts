import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Element, Slide } from '../editor/model';
import { defaultBackground } from '../editor/model';
import { useEditorStore } from '../editor/store';
import { setOutputRunning } from '../editor/outputRun';
import { caption } from '../editor/testing/projectFixtures';

const bridge = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock('../base/native', () => ({ isDesktop: true, invokeCommand: bridge.invoke }));

const {
  addProjectLocale,
  collectProjectTexts,
  localeSuggestions,
  offerLocale,
  remainingSuggestions,
  translateCredentialText,
  translateProject,
} = await import('./projectLocales');

const S = () => useEditorStore.getState();
const text = (id: string, t: string, localized?: Record<string, string>): Element => ({
  ...caption(id, t),
  fontSize: 40,
  fill: '#fff',
  ...(localized ? { localized } : {}),
});
const slide = (id: string, elements: Element[]): Slide => ({
  id,
  label: id,
  elements,
  screenshot: null,
  background: { ...defaultBackground },
});

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  bridge.invoke.mockReset();
});
afterEach(() => {
  setOutputRunning(false);
  vi.restoreAllMocks();
});

describe('project language codes', () => {
  it.each([
    ['de', 'de'],
    ['pt-BR', 'pt-BR'],
    ['zh-Hans', 'zh-Hans'],
    ['pt-br', 'pt-br'],
    ['  de ', 'de'],
    ['sr-Latn', 'sr-Latn'],
  ])('accepts %j as %j', (typed, code) => {
    expect(offerLocale([], typed)).toEqual({ type: 'valid', code, locales: [code] });
  });

  it.each(['EN', 'pt_BR', 'deu', 'd', '', 'de-', 'de-D', 'de-DEUTS', 'de-D1', 'De', 'de-DE-x', 'é'])(
    'refuses %j',
    (typed) => {
      expect(offerLocale(['fr'], typed)).toEqual({ type: 'invalid' });
    },
  );

  it('adds nothing for a repeat or to a full list of 30, without calling it invalid', () => {
    expect(offerLocale(['de', 'fr'], 'de')).toEqual({ type: 'valid', code: 'de', locales: ['de', 'fr'] });
    const full = Array.from(
      { length: 30 },
      (_, i) => `a${String.fromCharCode(97 + (i % 26))}-${'X'.repeat(2 + Math.floor(i / 26))}`,
    );
    expect(new Set(full).size).toBe(30);
    expect(offerLocale(full, 'de')).toEqual({ type: 'valid', code: 'de', locales: full });
    expect(offerLocale(full.slice(1), 'de')).toMatchObject({ locales: [...full.slice(1), 'de'] });
  });

  it.each([
    [['pt-br'], 'pt-BR'],
    [['pt-BR'], 'pt-br'],
    [['zh-hans'], ' zh-HANS '],
    [['de', 'sr-latn'], 'sr-Latn'],
  ])('takes %j as already holding %j, whatever the case of the region, and adds nothing', (locales, typed) => {
    expect(offerLocale(locales, typed)).toEqual({ type: 'valid', code: typed.trim(), locales });
  });

  it('keeps the code as first typed and offers no suggestion that differs from it only in case', () => {
    expect(addProjectLocale('pt-br')).toBe(true);
    expect(addProjectLocale('pt-BR')).toBe(true);
    expect(S().projectLocales).toEqual(['pt-br']);
    expect(remainingSuggestions(S().projectLocales)).toEqual(localeSuggestions.filter((c) => c !== 'pt-BR'));
    expect(remainingSuggestions(['zh-HANS', 'en-us'])).toEqual(
      localeSuggestions.filter((c) => c !== 'zh-Hans' && c !== 'en-US'),
    );
  });

  it('stores a valid new code in the store, in the order added', () => {
    expect(addProjectLocale(' ja ')).toBe(true);
    expect(addProjectLocale('pt-BR')).toBe(true);
    expect(addProjectLocale('ja')).toBe(true);
    expect(addProjectLocale('EN')).toBe(false);
    expect(S().projectLocales).toEqual(['ja', 'pt-BR']);
  });

  it('offers the suggestions not in the project, in their own order', () => {
    expect(remainingSuggestions([])).toEqual(localeSuggestions);
    const without = remainingSuggestions(['ja', 'de']);
    expect(without).not.toContain('ja');
    expect(without).toEqual(localeSuggestions.filter((c) => c !== 'ja'));
  });

  it('writes the translation key with the provider first and the key trimmed', () => {
    expect(translateCredentialText('claude', '  sk-ant-x \n')).toBe('{"provider":"claude","key":"sk-ant-x"}');
  });
});

describe('the caption texts of a project', () => {
  it('takes every slide, the live elements for the current one, each text once', () => {
    const slides = [
      slide('a', [text('1', 'Hello'), text('2', 'Stale live copy')]),
      slide('b', [
        text('3', 'Fast'),
        { id: '4', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 50 },
        {
          id: '5',
          type: 'callout',
          x: 0,
          y: 0,
          text: 'Tap',
          fontSize: 20,
          fill: '#000',
          textColor: '#fff',
          pointerDirection: 'down',
        },
        text('6', 'Hello'),
      ]),
    ];
    const live = [text('1', 'Hello'), text('7', ' Hello'), text('8', '   '), text('9', 'Fast')];
    expect(collectProjectTexts({ slides, currentSlideIndex: 0, elements: live })).toEqual(['Hello', ' Hello', 'Fast']);
  });

  it('reads the store by default, with the live slide not yet written back', () => {
    S().hydrate({ preset: S().preset, slides: [slide('a', []), slide('b', [text('1', 'Two')])], currentSlideIndex: 0 });
    S().addElement(text('2', 'One'));
    expect(collectProjectTexts()).toEqual(['One', 'Two']);
  });
});

describe('translating the project', () => {
  const setUp = () => {
    S().hydrate({
      preset: S().preset,
      slides: [
        slide('a', [text('1', 'Hello')]),
        slide('b', [text('2', 'Fast', { de: 'Schnell!' }), text('3', 'Hello')]),
      ],
      currentSlideIndex: 0,
      projectLocales: ['de', 'fr'],
    });
  };
  const answer = (lang: string, list: string[]) => Promise.resolve({ [lang]: list });

  it('asks for one language at a time and applies all of them in one step', async () => {
    setUp();
    bridge.invoke.mockImplementation((_: string, args: { targets: string[] }) =>
      args.targets[0] === 'de' ? answer('de', ['Hallo', 'Schnell']) : answer('fr', ['Bonjour', '']),
    );
    const progress: string[] = [];
    await translateProject((done, total) => progress.push(`${done}/${total}`));
    expect(progress).toEqual(['0/2', '1/2', '2/2']);
    expect(bridge.invoke.mock.calls).toEqual([
      ['ai_translate', { texts: ['Hello', 'Fast'], source: '', targets: ['de'] }],
      ['ai_translate', { texts: ['Hello', 'Fast'], source: '', targets: ['fr'] }],
    ]);
    expect(S().elements[0]).toMatchObject({ localized: { de: 'Hallo', fr: 'Bonjour' } });
    S().switchSlide(1);
    // An empty answer leaves the earlier translation.
    expect(S().elements.map((e) => (e.type === 'text' ? e.localized : null))).toEqual([
      { de: 'Schnell' },
      { de: 'Hallo', fr: 'Bonjour' },
    ]);
    S().switchSlide(0);
    S().undo();
    expect(S().elements[0]).not.toHaveProperty('localized');
  });

  it('repeats a failed language once and goes on when the repeat answers', async () => {
    setUp();
    bridge.invoke
      .mockResolvedValueOnce({ de: ['Hallo', 'Schnell'] })
      .mockRejectedValueOnce('Claude: rate limited, try again shortly')
      .mockResolvedValueOnce({ fr: ['Bonjour', 'Vite'] });
    await translateProject(() => {});
    expect(bridge.invoke).toHaveBeenCalledTimes(3);
    expect(S().elements[0]).toMatchObject({ localized: { de: 'Hallo', fr: 'Bonjour' } });
  });

  it('fails with the second failure text and applies nothing', async () => {
    setUp();
    bridge.invoke
      .mockResolvedValueOnce({ de: ['Hallo', 'Schnell'] })
      .mockRejectedValueOnce('first')
      .mockRejectedValueOnce('DeepL: invalid API key');
    await expect(translateProject(() => {})).rejects.toBe('fr: DeepL: invalid API key');
    expect(S().elements[0]).not.toHaveProperty('localized');
    expect(S().canUndo).toBe(false);
  });

  it.each([
    ['sr-Latn', 'DeepL error 400 Bad Request: {"message":"Value for \'target_lang\' not supported."}'],
    ['sr-Latn', 'sr-Latn: provider returned 1 texts for 2 inputs'],
  ])('names the language a failure is about, once: %s, %s', async (language, failure) => {
    setUp();
    S().setProjectLocales(['de', language]);
    bridge.invoke.mockImplementation((_: string, args: { targets: string[] }) =>
      args.targets[0] === 'de' ? answer('de', ['Hallo', 'Schnell']) : Promise.reject(failure),
    );
    const shown = `${language}: ${failure.replace(`${language}: `, '')}`;
    await expect(translateProject(() => {})).rejects.toBe(shown);
    expect(bridge.invoke).toHaveBeenCalledTimes(3);
  });

  const other = () =>
    S().hydrate({
      preset: S().preset,
      slides: [slide('x', [text('9', 'Hello', { de: 'Von Hand' })])],
      currentSlideIndex: 0,
      projectLocales: ['de'],
    });
  const settled = async (p: Promise<unknown>) => {
    let done = false;
    void p.then(() => (done = true));
    await new Promise((r) => setTimeout(r, 0));
    return done;
  };

  it.each([
    ['answers', 1],
    ['fails twice', 2],
  ])(
    'lands nothing on a project opened while its first language was asked, which %s, and asks for no more',
    async (_, calls) => {
      setUp();
      let answer!: () => void;
      bridge.invoke.mockImplementationOnce(
        () =>
          new Promise((resolve, reject) => {
            answer = () => (calls === 1 ? resolve({ de: ['Hallo', 'Schnell'] }) : reject('first'));
          }),
      );
      bridge.invoke.mockRejectedValue('DeepL: quota exceeded');
      const run = translateProject(() => {});
      other();
      answer();
      await expect(run).resolves.toBe('dropped');
      expect(bridge.invoke).toHaveBeenCalledTimes(calls);
      expect(S().elements[0]).toMatchObject({ localized: { de: 'Von Hand' } });
      expect(S().canUndo).toBe(false);
    },
  );

  it('waits for a running output to end before it lands, and then lands on its own project only', async () => {
    setUp();
    S().setProjectLocales(['de']);
    bridge.invoke.mockResolvedValue({ de: ['Hallo', 'Schnell'] });
    setOutputRunning(true);
    const held = translateProject(() => {});
    expect(await settled(held)).toBe(false);
    expect(S().elements[0]).not.toHaveProperty('localized');
    setOutputRunning(false);
    await expect(held).resolves.toBe('applied');
    expect(S().elements[0]).toMatchObject({ localized: { de: 'Hallo' } });

    setOutputRunning(true);
    const dropped = translateProject(() => {});
    expect(await settled(dropped)).toBe(false);
    other();
    setOutputRunning(false);
    await expect(dropped).resolves.toBe('dropped');
    expect(S().elements[0]).toMatchObject({ localized: { de: 'Von Hand' } });
  });

  it('sends nothing without texts or without languages', async () => {
    S().setProjectLocales(['de']);
    S().addElement({ id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 50 });
    const progress = vi.fn();
    await translateProject(progress);
    S().setProjectLocales([]);
    S().addElement(text('t', 'Hi'));
    await translateProject(progress);
    expect(bridge.invoke).not.toHaveBeenCalled();
    expect(progress).not.toHaveBeenCalled();
  });

  it('keys captions that read like object members as plain texts', async () => {
    S().setProjectLocales(['de']);
    S().addElement(text('t', '__proto__'));
    S().addElement(text('u', 'constructor'));
    bridge.invoke.mockResolvedValue({ de: ['Proto', 'Konstruktor'] });
    await translateProject(() => {});
    expect(S().elements.map((e) => (e.type === 'text' ? e.localized : null))).toEqual([
      { de: 'Proto' },
      { de: 'Konstruktor' },
    ]);
    expect(({} as Record<string, unknown>).de).toBeUndefined();
  });
});

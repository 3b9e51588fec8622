import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HydrateInput } from '../editor/model';
import { presets } from '../editor/presets';
import { useEditorStore } from '../editor/store';
import { emoji, image, png, slide } from '../editor/testing/projectFixtures';
import { assetRefCache } from '../base/assetRefs';
import {
  autosaveFromText,
  buildAutosaveDocument,
  claimRetryMs,
  claimWaitMs,
  createAutosave,
  hasContent,
} from './autosave';

const S = () => useEditorStore.getState();
// Stand-ins for storing and reading assets: visible, reversible renames.
const toRef = async (src: string) => (src.startsWith('data:') ? `asset://${src.length}` : src);
const fromRef = async (src: string) => (src.startsWith('asset://') ? png : src);

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

// The window has the data folder's session unless `claim` says otherwise.
function autosaveWith(invoke: Invoke, desktop = true, claim: () => Promise<string> = async () => 'own') {
  const withClaim: Invoke = (command, args) =>
    command === 'claim_autosave' ? (claim() as Promise<never>) : invoke(command, args);
  return createAutosave({ desktop, store: useEditorStore, invoke: withClaim, convertOut: toRef, convertIn: fromRef });
}

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});
afterEach(() => {
  vi.useRealTimers();
});

// A project with an edited live slide and an undo and a redo step.
function composeProject() {
  S().hydrate({
    preset: presets[1],
    slides: [slide('one', [emoji('e1')], { screenshotLocalized: { de: 'asset://abc.png' } }), slide('two', [])],
    currentSlideIndex: 1,
    projectLocales: ['de'],
    variants: [{ id: 'v', name: 'B' }],
  });
  S().setScreenshot({ url: png, x: 1, y: 2, width: 30, height: 60 });
  S().addElement(image('i1', png));
  S().addElement(emoji('e2'));
  S().undo();
  S().setPano(2);
}

describe('the automatic save document', () => {
  it('is version 6 with the project, the live slide and both history stacks, images as references', async () => {
    composeProject();
    const doc = await buildAutosaveDocument(S(), toRef);
    expect(Object.keys(doc)).toEqual([
      'version',
      'preset',
      'currentSlideIndex',
      'projectLocales',
      'variants',
      'slides',
      'past',
      'future',
    ]);
    expect(doc).toMatchObject({ version: 6, preset: presets[1], currentSlideIndex: 1, projectLocales: ['de'] });
    expect(doc.slides[1]).toMatchObject({ pano: 2, screenshot: { url: `asset://${png.length}` } });
    expect(doc.slides[1].elements[0]).toMatchObject({ type: 'image', src: `asset://${png.length}` });
    expect(doc.slides[0].screenshotLocalized).toEqual({ de: 'asset://abc.png' });
    expect(doc.past).toHaveLength(2);
    expect(doc.future).toHaveLength(1);
    for (const snapshot of [...doc.past, ...doc.future]) {
      expect(Object.keys(snapshot)).toEqual(['background', 'screenshot', 'elements']);
    }
    expect(doc.past[1].screenshot?.url).toBe(`asset://${png.length}`);
    expect(doc.future[0].elements.find((e) => e.type === 'image')).toMatchObject({ src: `asset://${png.length}` });
  });

  it('restores slides, current slide, languages, variants and an undo history that works at once', async () => {
    composeProject();
    const live = { elements: S().elements, screenshot: S().screenshot };
    const text = JSON.stringify(await buildAutosaveDocument(S(), toRef));
    const input = (await autosaveFromText(text, fromRef))!;
    useEditorStore.setState(useEditorStore.getInitialState(), true);
    S().hydrate(input);
    expect([S().currentSlideIndex, S().pano, S().preset.id]).toEqual([1, 2, 'iphone-67']);
    expect(S().elements).toEqual(live.elements);
    expect(S().screenshot).toEqual(live.screenshot);
    expect(S().slides[0].screenshotLocalized).toEqual({ de: 'asset://abc.png' });
    expect([S().canUndo, S().canRedo]).toEqual([true, true]);
    S().redo();
    expect(S().elements.map((e) => e.id)).toEqual(['i1', 'e2']);
    S().undo();
    S().undo();
    expect(S().elements.map((e) => e.id)).toEqual([]);
    expect(S().screenshot).toEqual(live.screenshot);
  });

  // Two slides with steps of their own: the first left with one undo step,
  // the second, current, with two undo steps and one redo step.
  function editTwoSlides() {
    S().hydrate({ preset: presets[0], slides: [slide('one', []), slide('two', [])], currentSlideIndex: 0 });
    S().addElement(emoji('a1'));
    S().switchSlide(1);
    S().addElement(image('b1', png));
    S().addElement(emoji('b2'));
    S().addElement(emoji('b3'));
    S().undo();
  }
  const ids = () => S().elements.map((e) => e.id);

  it('gives every slide its own undo history back, the current one stored once, at the top level', async () => {
    editTwoSlides();
    const doc = await buildAutosaveDocument(S(), toRef);
    expect(Object.keys(doc.slides[0])).toEqual([
      'id',
      'label',
      'elements',
      'screenshot',
      'background',
      'past',
      'future',
    ]);
    expect([doc.slides[0].past?.length, doc.slides[0].future?.length]).toEqual([1, 0]);
    expect(Object.keys(doc.slides[1])).toEqual(['id', 'label', 'elements', 'screenshot', 'background']);
    expect([doc.past.length, doc.future.length]).toEqual([2, 1]);
    expect(doc.past[1].elements[0]).toMatchObject({ src: `asset://${png.length}` });

    const input = (await autosaveFromText(JSON.stringify(doc), fromRef))!;
    useEditorStore.setState(useEditorStore.getInitialState(), true);
    S().hydrate(input);
    expect([ids(), S().canUndo, S().canRedo]).toEqual([['b1', 'b2'], true, true]);
    S().undo();
    expect(ids()).toEqual(['b1']);
    expect(S().elements[0]).toMatchObject({ src: png });
    S().switchSlide(0);
    expect([ids(), S().canUndo, S().canRedo]).toEqual([['a1'], true, false]);
    S().undo();
    expect(ids()).toEqual([]);
    S().switchSlide(1);
    S().redo();
    expect(ids()).toEqual(['b1', 'b2']);

    // A session written before slides carried their own restores as it did.
    const older = { ...doc, slides: doc.slides.map(({ past: _p, future: _f, ...own }) => own) };
    S().hydrate((await autosaveFromText(JSON.stringify(older), fromRef))!);
    expect([ids(), S().canUndo, S().canRedo]).toEqual([['b1', 'b2'], true, true]);
    S().switchSlide(0);
    expect([ids(), S().canUndo]).toEqual([['a1'], false]);

    // So does one that held the current slide's stacks in its entry too.
    const twice = {
      ...doc,
      slides: doc.slides.map((s, i) => (i === 1 ? { ...s, past: doc.past, future: doc.future } : s)),
    };
    S().hydrate((await autosaveFromText(JSON.stringify(twice), fromRef))!);
    expect([ids(), S().canUndo, S().canRedo]).toEqual([['b1', 'b2'], true, true]);
    S().undo();
    expect(ids()).toEqual(['b1']);
    S().switchSlide(0);
    expect([ids(), S().canUndo]).toEqual([['a1'], true]);
  });

  it('checks and repairs a slide’s own history as it does the top-level one', async () => {
    const stored = {
      background: { type: 'gradient', color: 'nonsense', gradientAngle: 999 },
      screenshot: { x: 0, y: 0, width: 10, height: 10 },
      elements: [{ id: 'e', type: 'emoji', x: 1, y: 2, emoji: '🔥', fontSize: 52 }, { type: 'unknown' }, 7],
    };
    const text = JSON.stringify({
      preset: presets[0],
      currentSlideIndex: 1,
      slides: [{ ...slide('one', []), past: [stored, 'not a snapshot'], future: 'no list' }, slide('two', [])],
      past: [stored, 'not a snapshot'],
    });
    const input = (await autosaveFromText(text, fromRef))!;
    expect(input.past).toHaveLength(1);
    expect(input.slideHistory).toEqual(new Map([['one', { past: input.past, future: [] }]]));
  });

  it('reads each stored picture once for a long history of it, and shares what it read', async () => {
    const shot = { url: 'asset://0123456789abcdef.png', x: 0, y: 0, width: 10, height: 10 };
    const step = (i: number) => ({
      background: { type: 'solid', color: '#000000' },
      screenshot: { ...shot, x: i },
      elements: [],
    });
    const steps = Array.from({ length: 50 }, (_, i) => step(i));
    const text = JSON.stringify({
      preset: presets[0],
      currentSlideIndex: 0,
      slides: [
        { ...slide('one', [], { screenshot: shot }), past: steps, future: [] },
        { ...slide('two', [image('i', shot.url)], { screenshot: shot }), past: steps, future: steps },
      ],
      past: steps,
    });
    const reads: string[] = [];
    assetRefCache.clear();
    const save = createAutosave({
      desktop: true,
      store: useEditorStore,
      invoke: async <T>(command: string) =>
        (command === 'read_autosave' ? text : command === 'claim_autosave' ? 'own' : null) as T,
      convertIn: async (ref) => (reads.push(ref), png),
    });
    const input = (await save.readAutosave()) as HydrateInput;
    expect(reads).toEqual([shot.url]);
    expect(input.past!.every((s) => s.screenshot?.url === png)).toBe(true);
    expect(input.slideHistory!.get('two')!.future[49].screenshot).toEqual({ ...shot, x: 49, url: png });
    // The next save knows the picture as stored and sends none of it again.
    expect(await assetRefCache.get(png)).toBe(shot.url);
  });

  it('fills what an older or shorter document leaves out', async () => {
    const text = JSON.stringify({
      preset: presets[0],
      slides: [{ id: 's', label: 'S', background: { type: 'solid', color: '#000' } }],
    });
    const input = (await autosaveFromText(text, fromRef))!;
    expect(input).toMatchObject({ currentSlideIndex: 0, projectLocales: [], variants: [], past: [], future: [] });
    expect(input.slides[0]).toMatchObject({ screenshot: null, elements: [] });
  });

  it.each([
    ['text that is not JSON', '{'],
    ['no preset', JSON.stringify({ version: 6, slides: [slide('s', [])] })],
    ['an empty slide list', JSON.stringify({ preset: presets[0], slides: [] })],
    ['slides that are no list', JSON.stringify({ preset: presets[0], slides: { 0: slide('s', []) } })],
  ])('offers nothing for %s', async (_, text) => {
    expect(await autosaveFromText(text, fromRef)).toBeNull();
  });

  it.each([
    ['empty slides, languages and variants aside', [slide('a', []), slide('b', [])], false],
    ['an element on any slide', [slide('a', []), slide('b', [emoji('e')])], true],
    ['a screenshot', [slide('a', [], { screenshot: { url: png, x: 0, y: 0, width: 1, height: 1 } })], true],
  ])('counts %s as content: %s', (_, slides, expected) => {
    const input: HydrateInput = {
      preset: presets[0],
      slides,
      currentSlideIndex: 0,
      projectLocales: ['de'],
      variants: [{ id: 'v', name: 'B' }],
    };
    expect(hasContent(input)).toBe(expected);
  });
});

describe('writing the automatic save', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('writes once, 1500 ms after the last of many changes', async () => {
    const writes: string[] = [];
    const save = autosaveWith(
      async (command, args) => (writes.push(`${command} ${String(args?.json).length}`), null) as never,
    );
    save.startAutosave();
    save.startAutosave();
    for (let i = 0; i < 10; i++) {
      S().setZoom(1 + i / 10);
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(1399);
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes).toHaveLength(1);
    expect(writes[0]).toMatch(/^write_autosave \d+$/);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(writes).toHaveLength(1);
  });

  it('writes a change within 10 s while changes go on, as an export walking the slides makes them', async () => {
    const written: number[] = [];
    const save = autosaveWith(
      async (_command, args) => void written.push(JSON.parse(String(args?.json)).slides[0].elements.length) as never,
    );
    save.startAutosave();
    S().addElement(emoji('a'));
    for (let second = 1; second <= 30; second++) {
      await vi.advanceTimersByTimeAsync(1000);
      S().setZoom(1 + second / 100);
      if (second === 9) expect(written).toEqual([]);
      if (second === 10) expect(written).toEqual([1]);
      if (second === 15) S().addElement(emoji('b'));
    }
    // Each edit once, within 10 s of it; the zoom alone writes nothing.
    expect(written).toEqual([1, 2]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(written).toEqual([1, 2]);
  });

  it('drops a save that falls due while one is written, and writes again only after a further change', async () => {
    const finish: Array<() => void> = [];
    const written: unknown[] = [];
    const save = autosaveWith((_command, args) => {
      written.push(JSON.parse(String(args?.json)).slides[0].elements.length);
      return new Promise((resolve) => finish.push(() => resolve(null as never)));
    });
    save.startAutosave();
    S().addElement(emoji('a'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(written).toEqual([1]);
    S().addElement(emoji('b'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(written).toEqual([1]);
    finish[0]();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(written).toEqual([1]);
    S().addElement(emoji('c'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(written).toEqual([1, 3]);
  });

  describe('a change that leaves the session as it was written', () => {
    // Three slides, the middle one current, each edited, with undo steps.
    function threeSlides() {
      S().hydrate({
        preset: presets[1],
        slides: [slide('one', [emoji('a1')]), slide('two', [emoji('b1')]), slide('three', [])],
        currentSlideIndex: 1,
        projectLocales: ['de'],
        variants: [{ id: 'v', name: 'B' }],
      });
      S().addElement(emoji('b2'));
      S().switchSlide(2);
      S().addElement(image('c1', png));
      S().switchSlide(1);
    }
    const lookedAround = async () => {
      S().setSelectedId('b1');
      S().setZoom(2);
      S().switchSlide(0);
      S().switchSlide(1);
    };
    // As Export All walks the slides, each drawn for longer than a save's wait.
    const drawnByAnOutput = async () => {
      S().setIsCapturing(true);
      for (const i of [0, 1, 2]) {
        S().switchSlide(i);
        for (const locale of [null, 'de']) {
          S().setExportView(locale, null);
          await vi.advanceTimersByTimeAsync(2000);
        }
      }
      S().setExportView(null, null);
      S().switchSlide(1);
      S().setIsCapturing(false);
    };

    it.each([
      ['a selection, a zoom and a slide looked at and left', lookedAround],
      ['an output that draws every slide', drawnByAnOutput],
    ])('is not written again: %s', async (_, change) => {
      const written: string[] = [];
      const save = autosaveWith(async (_command, args) => void written.push(String(args?.json)) as never);
      threeSlides();
      save.startAutosave();
      S().setZoom(1.5);
      await vi.advanceTimersByTimeAsync(1500);
      expect(written).toHaveLength(1);
      await change();
      await vi.advanceTimersByTimeAsync(10_000);
      expect(written).toHaveLength(1);
      // A real edit after it is written as before.
      S().addElement(emoji('b3'));
      await vi.advanceTimersByTimeAsync(1500);
      expect(written).toHaveLength(2);
      expect(JSON.parse(written[1]).slides[1].elements.map((e: { id: string }) => e.id)).toEqual(['b1', 'b2', 'b3']);
    });

    it('writes an edit made while an output draws, and the current slide once it has ended', async () => {
      const written: Array<{ currentSlideIndex: number; slides: Array<{ elements: unknown[] }> }> = [];
      const save = autosaveWith(async (_command, args) => void written.push(JSON.parse(String(args?.json))) as never);
      threeSlides();
      save.startAutosave();
      S().setZoom(1.5);
      await vi.advanceTimersByTimeAsync(1500);
      S().setIsCapturing(true);
      S().switchSlide(0);
      S().addElement(emoji('a2'));
      await vi.advanceTimersByTimeAsync(1500);
      expect(written.map((d) => [d.currentSlideIndex, d.slides[0].elements.length])).toEqual([
        [1, 1],
        [0, 2],
      ]);
      S().switchSlide(1);
      S().setIsCapturing(false);
      await vi.advanceTimersByTimeAsync(1500);
      expect(written.map((d) => d.currentSlideIndex)).toEqual([1, 0, 1]);
    });

    it('is written again once the session was discarded, and after a failed write', async () => {
      let fail = false;
      const commands: string[] = [];
      const save = autosaveWith(async (command) => {
        commands.push(command);
        if (fail && command === 'write_autosave') throw 'disk full';
        return null as never;
      });
      threeSlides();
      save.startAutosave();
      S().setZoom(1.5);
      await vi.advanceTimersByTimeAsync(1500);
      await save.discardAutosave();
      S().setZoom(2);
      await vi.advanceTimersByTimeAsync(1500);
      fail = true;
      S().addElement(emoji('b3'));
      await vi.advanceTimersByTimeAsync(1500);
      fail = false;
      S().setZoom(1);
      await vi.advanceTimersByTimeAsync(1500);
      expect(commands).toEqual([
        'write_autosave',
        'clear_autosave',
        'write_autosave',
        'write_autosave',
        'write_autosave',
      ]);
    });
  });

  it('keeps going after a failed write', async () => {
    let calls = 0;
    const save = autosaveWith(async () => {
      calls += 1;
      throw 'disk full';
    });
    save.startAutosave();
    S().addElement(emoji('a'));
    await vi.advanceTimersByTimeAsync(1500);
    S().addElement(emoji('b'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(calls).toBe(2);
  });

  it('writes nothing more once held, the pending save dropped with it', async () => {
    const written: number[] = [];
    const save = autosaveWith(async () => void written.push(S().elements.length) as never);
    save.startAutosave();
    S().addElement(emoji('a'));
    await vi.advanceTimersByTimeAsync(1500);
    S().addElement(emoji('b'));
    save.holdAutosave();
    S().addElement(emoji('c'));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(written).toEqual([1]);
  });

  describe('before the window closes', () => {
    it('writes the pending save at once and is over when it is written', async () => {
      const written: number[] = [];
      const save = autosaveWith(async () => void written.push(S().elements.length) as never);
      await save.flushAutosave();
      save.startAutosave();
      S().addElement(emoji('a'));
      await vi.advanceTimersByTimeAsync(1500);
      await save.flushAutosave();
      expect(written).toEqual([1]);
      S().addElement(emoji('b'));
      await vi.advanceTimersByTimeAsync(300);
      await save.flushAutosave();
      expect(written).toEqual([1, 2]);
      await vi.advanceTimersByTimeAsync(10_000);
      expect(written).toEqual([1, 2]);
      save.holdAutosave();
      S().addElement(emoji('c'));
      await save.flushAutosave();
      expect(written).toEqual([1, 2]);
    });

    it.each([
      ['a save written meanwhile', false],
      ['a save that failed', true],
    ])('writes what %s did not hold, once it is over', async (_, fails) => {
      const finish: Array<() => void> = [];
      const written: number[] = [];
      const save = autosaveWith((_command, args) => {
        written.push(JSON.parse(String(args?.json)).slides[0].elements.length);
        return new Promise((resolve, reject) =>
          finish.push(() => (fails ? reject('disk full') : resolve(null as never))),
        );
      });
      save.startAutosave();
      S().addElement(emoji('a'));
      await vi.advanceTimersByTimeAsync(1500);
      if (!fails) S().addElement(emoji('b'));
      // The save that falls due now is dropped.
      await vi.advanceTimersByTimeAsync(1500);
      let over = false;
      const flushed = save.flushAutosave().then(() => (over = true));
      await vi.advanceTimersByTimeAsync(0);
      expect([written, over]).toEqual([[1], false]);
      finish[0]();
      await vi.advanceTimersByTimeAsync(0);
      expect(written).toEqual([1, fails ? 1 : 2]);
      expect(over).toBe(false);
      finish[1]();
      await flushed;
    });
  });

  it('does nothing at all without the desktop shell', async () => {
    const invoke = vi.fn();
    const save = autosaveWith(invoke, false);
    save.startAutosave();
    S().addElement(emoji('a'));
    await vi.advanceTimersByTimeAsync(5000);
    expect(await save.readAutosave()).toBeNull();
    await save.discardAutosave();
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('reading and discarding the automatic save', () => {
  it('reads the stored text through the shell and yields none for no file', async () => {
    const stored = JSON.stringify({
      version: 6,
      preset: presets[0],
      slides: [slide('s', [image('i', 'asset://x.png')])],
    });
    let answer: string | null = stored;
    const calls: string[] = [];
    const save = autosaveWith(async (command) => (calls.push(command), answer) as never);
    const input = (await save.readAutosave()) as HydrateInput;
    expect(input.slides[0].elements[0]).toMatchObject({ src: png });
    answer = null;
    expect(await save.readAutosave()).toBeNull();
    answer = '';
    expect(await save.readAutosave()).toBeNull();
    await save.discardAutosave();
    expect(calls).toEqual(['read_autosave', 'read_autosave', 'read_autosave', 'clear_autosave']);
  });

  it.each([
    ['text that is not JSON', async () => '{"version":6,'],
    ['a session with nothing that can be drawn', async () => JSON.stringify({ preset: presets[0], slides: [null] })],
    ['a file the shell cannot read as text', async () => Promise.reject('file is not valid UTF-8 text')],
  ])('sets aside %s before anything can overwrite it, and says where it went', async (_, read) => {
    const calls: string[] = [];
    const save = autosaveWith(async (command) => {
      calls.push(command);
      return (command === 'read_autosave' ? read() : 'tavro-autosave-unreadable-1.json') as never;
    });
    expect(await save.readAutosave()).toEqual({ kept: 'tavro-autosave-unreadable-1.json' });
    expect(calls).toEqual(['read_autosave', 'set_aside_autosave']);
  });

  it('keeps the session where it is when setting aside fails too, saves nothing over it and says so', async () => {
    vi.useFakeTimers();
    const calls: string[] = [];
    const save = autosaveWith(async (command) => {
      calls.push(command);
      throw `${command} failed`;
    });
    expect(await save.readAutosave()).toBeNull();
    expect(save.trouble.getState().trouble).toEqual({ kind: 'keptInPlace', file: 'tavro-autosave.json' });
    save.startAutosave();
    S().addElement(emoji('a'));
    await vi.advanceTimersByTimeAsync(5000);
    expect(await save.flushAutosave()).toBe(true);
    expect(calls).toEqual(['read_autosave', 'set_aside_autosave']);
    expect(save.trouble.getState().trouble?.kind).toBe('keptInPlace');
  });

  it('goes on as if there were none when the session is gone before it is set aside', async () => {
    const save = autosaveWith(async (command) => (command === 'read_autosave' ? '{"version":6,' : null) as never);
    expect(await save.readAutosave()).toBeNull();
  });
});

describe('one session, one window', () => {
  it('reads, offers, saves and removes nothing of a session another running window has, and says so', async () => {
    vi.useFakeTimers();
    const calls: string[] = [];
    let claims = 0;
    const save = autosaveWith(
      async (command) => (calls.push(command), null) as never,
      true,
      async () => (claims++, 'taken'),
    );
    const read = save.readAutosave();
    await vi.advanceTimersByTimeAsync(claimWaitMs + claimRetryMs);
    expect(await read).toBeNull();
    // It waited for a window that may have been closing.
    expect(claims).toBeGreaterThan(claimWaitMs / claimRetryMs - 2);
    expect(save.trouble.getState().trouble).toEqual({ kind: 'elsewhere' });
    save.startAutosave();
    S().addElement(emoji('a'));
    await vi.advanceTimersByTimeAsync(5000);
    expect(await save.flushAutosave()).toBe(true);
    expect(calls).toEqual([]);
  });

  it('takes the session of a window that ends while it waits', async () => {
    vi.useFakeTimers();
    let claims = 0;
    const save = autosaveWith(
      async (command) => (command === 'read_autosave' ? null : (null as never)) as never,
      true,
      async () => (++claims < 4 ? 'taken' : 'own'),
    );
    const read = save.readAutosave();
    await vi.advanceTimersByTimeAsync(claimWaitMs);
    expect(await read).toBeNull();
    expect(claims).toBe(4);
    expect(save.trouble.getState().trouble).toBeNull();
  });

  it('names a data folder that cannot be made and speaks of no session', async () => {
    const calls: string[] = [];
    const save = autosaveWith(
      async (command) => (calls.push(command), null) as never,
      true,
      () => Promise.reject('/home/u/.local/share/com.dunmo.tavro: Not a directory'),
    );
    expect(await save.readAutosave()).toBeNull();
    expect(save.trouble.getState().trouble).toEqual({
      kind: 'noDataFolder',
      reason: '/home/u/.local/share/com.dunmo.tavro: Not a directory',
    });
    expect(calls).toEqual([]);
  });
});

describe('a failing automatic save', () => {
  it('is told with its reason while saves fail, and no longer once one lands', async () => {
    vi.useFakeTimers();
    let fail = true;
    const written: number[] = [];
    const save = autosaveWith(async (command, args) => {
      if (command !== 'write_autosave') return null as never;
      if (fail) throw 'No space left on device';
      written.push(JSON.parse(String(args?.json)).slides[0].elements.length);
      return null as never;
    });
    save.startAutosave();
    const trouble = () => save.trouble.getState().trouble;
    S().addElement(emoji('a'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(trouble()).toEqual({ kind: 'failing', reason: 'No space left on device', closeKept: false });
    S().addElement(emoji('b'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(trouble()?.kind).toBe('failing');
    fail = false;
    S().addElement(emoji('c'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(trouble()).toBeNull();
    expect(written).toEqual([3]);
  });

  it('keeps the window once at a close whose last write fails, and lets it go at the next', async () => {
    vi.useFakeTimers();
    let writes = 0;
    let fail = true;
    const save = autosaveWith(async (command) => {
      if (command === 'write_autosave') writes++;
      if (fail) throw new Error('Read-only file system');
      return null as never;
    });
    save.startAutosave();
    S().addElement(emoji('a'));
    expect(await save.flushAutosave()).toBe(false);
    expect(save.trouble.getState().trouble).toEqual({
      kind: 'failing',
      reason: 'Read-only file system',
      closeKept: true,
    });
    // The next close tries once more, and goes whatever that write does.
    expect(await save.flushAutosave()).toBe(true);
    expect(writes).toBe(2);

    // Once a save has landed, the next failing close stays again.
    fail = false;
    S().addElement(emoji('b'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(save.trouble.getState().trouble).toBeNull();
    fail = true;
    S().addElement(emoji('c'));
    expect(await save.flushAutosave()).toBe(false);
    // A signal to end does not wait for an answer.
    S().addElement(emoji('d'));
    expect(await save.flushAutosave(true)).toBe(true);
    expect(writes).toBe(5);
  });
});

import { beforeEach, describe, expect, it } from 'vitest';
import {
  defaultBackground,
  type Background,
  type Element,
  type HistorySnapshot,
  type Screenshot,
  type Slide,
  type TextElement,
} from './model';
import { defaultPreset, presets } from './presets';
import { loadLiveSlide, useEditorStore, writeBackLiveSlide, type EditorState, type EditorStore } from './store';

const S = () => useEditorStore.getState();

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});

function text(id: string, t: string, extra: Partial<TextElement> = {}): TextElement {
  const look = { fontSize: 28, fontFamily: 'Inter', fill: '#ffffff', fontStyle: 'bold' } as const;
  return { id, type: 'text', x: 10, y: 20, text: t, ...look, ...extra };
}
const arrow = (id: string): Element => ({
  id,
  type: 'arrow',
  x: 5,
  y: 6,
  points: [0, 0, 120, 0],
  stroke: '#ffffff',
  strokeWidth: 5,
});
const emoji = (id: string): Element => ({ id, type: 'emoji', x: 1, y: 2, emoji: '🔥', fontSize: 52 });
const shot: Screenshot = { url: 'data:image/png;base64,AA==', x: 1, y: 2, width: 300, height: 600 };
const solid = (color: string): Background => ({ type: 'solid', color });
const slide = (id: string, label: string, elements: Element[] = [], extra: Partial<Slide> = {}): Slide => ({
  id,
  label,
  elements,
  screenshot: null,
  background: solid('#000000'),
  ...extra,
});
const snap = (color: string): HistorySnapshot => ({ elements: [], screenshot: null, background: solid(color) });

// Counts the updates subscribers are told of while `run` runs.
function notifications(run: () => void): number {
  let n = 0;
  const stop = useEditorStore.subscribe(() => n++);
  run();
  stop();
  return n;
}

// A project with three slides, the second live, and content everywhere.
function loadFixture() {
  S().hydrate({
    preset: defaultPreset,
    slides: [
      slide('s1', 'One', [text('a1', 'Hello')]),
      slide('s2', 'Two', [text('b1', 'Hello'), arrow('b2'), emoji('b3')], { screenshot: shot, pano: 2 }),
      slide('s3', 'Three', [text('c1', 'Other')], { screenshotLocalized: { 'pt-BR': 'asset://0123456789abcdef.png' } }),
    ],
    currentSlideIndex: 1,
    projectLocales: ['pt-BR'],
    variants: [{ id: 'v1', name: 'B', background: solid('#ff0000'), textOverrides: { b1: 'Hi' } }],
    past: [snap('#111111'), snap('#222222')],
    future: [snap('#333333')],
  });
  S().setSelectedId('b2');
}

describe('the store as made', () => {
  it('holds one empty slide on the default preset', () => {
    const s = S();
    const fields = Object.keys(s).filter((k) => typeof s[k as keyof EditorStore] !== 'function');
    expect(fields).toEqual([
      'preset',
      'canvasWidth',
      'canvasHeight',
      'screenshot',
      'background',
      'elements',
      'selectedId',
      'zoom',
      'slides',
      'currentSlideIndex',
      'projectLocales',
      'exportLocale',
      'exportScreenshotUrl',
      'variants',
      'exportVariant',
      'pano',
      'isCapturing',
      'captureLayer',
      '_past',
      '_future',
      'canUndo',
      'canRedo',
      '_slideHistory',
      'projectGeneration',
    ]);
    expect(s).toMatchObject({
      preset: { id: 'iphone-69' },
      canvasWidth: 368,
      canvasHeight: 800,
      screenshot: null,
      background: defaultBackground,
      elements: [],
      zoom: 1,
      currentSlideIndex: 0,
      pano: 1,
      canUndo: false,
      canRedo: false,
    });
    expect(s.slides).toHaveLength(1);
    expect(s.slides[0]).toMatchObject({ label: 'Slide 1', elements: [], screenshot: null });
    expect(s.slides[0].background).toEqual(defaultBackground);
    // Each its own copy, never the shared constant.
    expect(s.background).not.toBe(defaultBackground);
    expect(s.slides[0].background).not.toBe(defaultBackground);
  });
});

describe('history', () => {
  it('keeps the last 50 snapshots when 51 are pushed', () => {
    for (let i = 0; i < 51; i++) S().setBackground(solid(`#0000${String(i).padStart(2, '0')}`));
    expect(S()._past).toHaveLength(50);
    // The first snapshot (the initial gradient) is the one dropped.
    expect(S()._past[0].background).toEqual(solid('#000000'));
    expect(S()._past[49].background).toEqual(solid('#000049'));
  });

  it('undoes and redoes the live slide only', () => {
    S().addElement(text('t', 'A'));
    S().updateElement('t', { text: 'B' });
    S().setPano(2);
    S().setSelectedId('t');
    S().undo();
    expect((S().elements[0] as TextElement).text).toBe('A');
    expect([S().canUndo, S().canRedo, S()._future.length]).toEqual([true, true, 1]);
    expect([S().pano, S().selectedId]).toEqual([2, 't']);
    S().undo();
    expect(S().elements).toEqual([]);
    expect(S().canUndo).toBe(false);
    S().redo();
    S().redo();
    expect((S().elements[0] as TextElement).text).toBe('B');
    expect([S().canUndo, S().canRedo, S()._past.length]).toEqual([true, false, 2]);
  });

  it('empties the redo stack on a new change after an undo', () => {
    S().addElement(text('t', 'A'));
    S().undo();
    expect(S().canRedo).toBe(true);
    S().setZoom(2); // not a history action: redo stays
    expect(S().canRedo).toBe(true);
    S().addElement(arrow('x'));
    expect([S()._future.length, S().canRedo]).toEqual([0, false]);
  });

  it.each([
    ['undo', () => S().undo()],
    ['redo', () => S().redo()],
  ])('%s with an empty stack does nothing at all', (_, run) => {
    const before = S();
    expect(notifications(run)).toBe(0);
    expect(S()).toBe(before);
  });

  const fifty = (p: string) => Array.from({ length: 50 }, (_, i) => snap(`${p}${i}`));
  type Stacks = { past: HistorySnapshot[]; future: HistorySnapshot[] };
  it.each<[string, 'undo' | 'redo', Stacks, '_past' | '_future', string]>([
    // With the stacks filled by the actions alone the trim never matters; an
    // outside history can make them meet it.
    ['undo keeps the last 50 redo steps', 'undo', { past: [snap('#p')], future: fifty('#f') }, '_future', '#f1'],
    ['redo keeps the last 50 undo steps', 'redo', { past: fifty('#p'), future: [snap('#f')] }, '_past', '#p1'],
  ])('%s', (_, action, stacks, field, oldest) => {
    S().hydrate({ preset: defaultPreset, slides: [slide('s', 'S')], currentSlideIndex: 0, ...stacks });
    S()[action]();
    expect(S()[field]).toHaveLength(50);
    expect(S()[field][0].background.color).toBe(oldest);
  });

  it.each<[string, () => void]>([
    ['updateScreenshot without a screenshot', () => S().updateScreenshot({ x: 5 })],
    ['duplicateElement of the screenshot', () => S().duplicateElement('__screenshot__')],
    ['duplicateElement of an unknown id', () => S().duplicateElement('nope')],
    ['updateElement of an unknown id', () => S().updateElement('nope', { x: 1 })],
    ['removeElement of an unknown id', () => S().removeElement('nope')],
  ])('%s changes nothing but still records an undo step', (_, run) => {
    S().addElement(text('t', 'A'));
    S().undo();
    const { elements, screenshot, background } = S();
    expect([S()._past.length, S()._future.length]).toEqual([0, 1]);
    run();
    expect(S()).toMatchObject({ elements, screenshot, background, canUndo: true, canRedo: false });
    expect(S()._past).toHaveLength(1);
    expect(S()._future).toEqual([]);
  });

  it.each<[string, () => void]>([
    ['moveElementUp on the last element', () => S().moveElementUp('c')],
    ['moveElementDown on the first element', () => S().moveElementDown('a')],
    ['moveElementUp of an unknown id', () => S().moveElementUp('nope')],
    ['moveElementDown of an unknown id', () => S().moveElementDown('nope')],
  ])('%s changes nothing and pushes nothing', (_, run) => {
    S().appendSlides([slide('s', 'S', [text('a', 'A'), arrow('b'), emoji('c')])]);
    const before = S();
    expect(notifications(run)).toBe(0);
    expect(S()).toBe(before);
  });

  it.each<[string, () => void]>([
    ['moveElementUp', () => S().moveElementUp('a')],
    ['moveElementDown', () => S().moveElementDown('c')],
    ['setSelectedId', () => S().setSelectedId('a')],
    ['setZoom', () => S().setZoom(2)],
    ['setPreset', () => S().setPreset(presets[3])],
    ['setPano', () => S().setPano(3)],
    ['setProjectLocales', () => S().setProjectLocales(['de'])],
    ['setVariants', () => S().setVariants([])],
    ['setExportVariant', () => S().setExportVariant(null)],
    ['setExportView', () => S().setExportView('de', null)],
    ['setIsCapturing', () => S().setIsCapturing(true)],
    ['setCaptureLayer', () => S().setCaptureLayer('bg')],
  ])('%s is not undone', (_, run) => {
    S().appendSlides([slide('s', 'S', [text('a', 'A'), arrow('b'), emoji('c')])]);
    S().setBackground(solid('#123456'));
    const { _past, _future } = S();
    run();
    expect(S()._past).toBe(_past);
    expect(S()._future).toBe(_future);
  });

  it('tells subscribers once per history action', () => {
    expect(notifications(() => S().addElement(arrow('a')))).toBe(1);
  });
});

describe('elements', () => {
  beforeEach(() => {
    S().appendSlides([slide('s', 'S', [text('a', 'A'), arrow('b'), emoji('c')])]);
  });
  const ids = () => S().elements.map((e) => e.id);

  it('reorders within the list', () => {
    S().moveElementUp('a');
    expect(ids()).toEqual(['b', 'a', 'c']);
    S().moveElementDown('c');
    expect(ids()).toEqual(['b', 'c', 'a']);
  });

  it('duplicates with a new id, 10 units down and right, unselected, on top', () => {
    S().setSelectedId('b');
    S().duplicateElement('b');
    const copy = S().elements[3];
    expect(copy).toMatchObject({ type: 'arrow', x: 15, y: 16, points: [0, 0, 120, 0] });
    expect(copy.id).not.toBe('b');
    expect(S().selectedId).toBe('b');
  });

  it('removes an element and leaves the selection as it was', () => {
    S().setSelectedId('a');
    S().removeElement('a');
    expect(ids()).toEqual(['b', 'c']);
    expect(S().selectedId).toBe('a');
  });

  it('lays a patch over one element and over the screenshot', () => {
    S().updateElement('a', { x: 99, fontSize: 40 });
    expect(S().elements[0]).toMatchObject({ id: 'a', x: 99, y: 20, fontSize: 40, text: 'A' });
    S().setScreenshot(shot);
    S().updateScreenshot({ tilt: 0.25 });
    expect(S().screenshot).toEqual({ ...shot, tilt: 0.25 });
  });
});

describe('zoom, preset and panoramic width', () => {
  it.each([
    [5, 3],
    [0.1, 0.25],
    [3, 3],
    [0.25, 0.25],
    [1.3, 1.3],
  ])('setZoom %d gives %d', (z, expected) => {
    S().setZoom(z);
    expect(S().zoom).toBe(expected);
  });

  it('sizes the canvas by preset and width, and leaves the slides alone', () => {
    const slides = S().slides;
    S().setPano(2);
    expect([S().canvasWidth, S().canvasHeight]).toEqual([736, 800]);
    S().setPreset(presets.find((p) => p.id === 'android-tablet')!);
    expect([S().canvasWidth, S().canvasHeight]).toEqual([1600, 500]);
    expect(S().slides).toBe(slides);
  });
});

describe('slides', () => {
  it('adds "Slide <n>" after writing the live slide back', () => {
    S().addElement(text('t', 'A'));
    S().setPano(2);
    S().setSelectedId('t');
    S().addSlide();
    const s = S();
    expect(s.slides.map((x) => x.label)).toEqual(['Slide 1', 'Slide 2']);
    expect(s.slides[0]).toMatchObject({ elements: [text('t', 'A')], pano: 2 });
    expect(s).toMatchObject({ currentSlideIndex: 1, elements: [], screenshot: null, pano: 1, canvasWidth: 368 });
    expect(s.selectedId).toBeNull();
    expect(s.background).toEqual(defaultBackground);
    expect(s.background).not.toBe(s.slides[1].background);
  });

  it('can repeat labels: removing the second of three and adding labels the new one for 3 again', () => {
    S().addSlide();
    S().addSlide();
    S().switchSlide(1);
    S().removeSlide(1);
    S().addSlide();
    expect(S().slides.map((x) => x.label)).toEqual(['Slide 1', 'Slide 3', 'Slide 3']);
  });

  it('switching to the current slide writes nothing back and keeps the selection', () => {
    S().addElement(text('t', 'A'));
    S().setSelectedId('t');
    const before = S();
    expect(notifications(() => S().switchSlide(0))).toBe(0);
    expect(S()).toBe(before);
    expect(S().slides[0].elements).toEqual([]);
  });

  it('switching writes the live slide back and loads the other', () => {
    loadFixture();
    S().addElement(arrow('new'));
    S().switchSlide(0);
    expect(S().slides[1].elements.map((e) => e.id)).toEqual(['b1', 'b2', 'b3', 'new']);
    expect(S()).toMatchObject({ currentSlideIndex: 0, pano: 1, canvasWidth: 368, selectedId: null, screenshot: null });
    expect(S().elements.map((e) => e.id)).toEqual(['a1']);
    S().switchSlide(1);
    expect([S().pano, S().canvasWidth, S().screenshot]).toEqual([2, 736, shot]);
  });

  it.each([
    [1, undefined],
    [2, 2],
    [3, 3],
  ])('writing back a live width of %i stores pano %s', (pano, stored) => {
    loadFixture(); // the live slide starts with pano 2
    S().setPano(pano);
    const written = writeBackLiveSlide(S())[1];
    expect(written.pano).toBe(stored);
    expect('pano' in written).toBe(stored !== undefined);
    expect(Object.keys(written).slice(0, 5)).toEqual(['id', 'label', 'elements', 'screenshot', 'background']);
    // A read-out for the saves changes nothing in the store.
    expect(S().slides[1].pano).toBe(2);
  });

  it('writes back without moving the slide’s keys', () => {
    S().appendSlides([slide('p', 'P', [], { pano: 2, screenshotLocalized: { de: 'asset://x.png' } })]);
    S().setPano(3);
    S().addSlide();
    expect(Object.entries(S().slides[1]).map(([k]) => k)).toEqual([
      'id',
      'label',
      'elements',
      'screenshot',
      'background',
      'pano',
      'screenshotLocalized',
    ]);
    expect(S().slides[1].pano).toBe(3);
  });

  it('duplicates a panoramic slide right after it, with the same element ids, and makes it current', () => {
    const extra = { pano: 3, screenshotLocalized: { de: 'asset://x.png' } };
    S().appendSlides([slide('p', 'Wide', [text('w1', 'W'), arrow('w2')], extra)]);
    S().addSlide();
    S().duplicateSlide(1);
    const s = S();
    expect(s.slides.map((x) => x.label)).toEqual(['Slide 1', 'Wide', 'Wide (copy)', 'Slide 3']);
    const copy = s.slides[2];
    expect(copy).toMatchObject({ pano: 3, screenshotLocalized: { de: 'asset://x.png' } });
    expect(copy.id).not.toBe('p');
    expect(copy.elements.map((e) => e.id)).toEqual(['w1', 'w2']);
    expect(copy.elements[0]).not.toBe(s.slides[1].elements[0]);
    expect([s.currentSlideIndex, s.pano, s.canvasWidth]).toEqual([2, 3, 1104]);
  });

  it('duplicates the live slide with its unsaved content', () => {
    S().addElement(arrow('a'));
    S().duplicateSlide(0);
    expect(S().slides[1].elements.map((e) => e.id)).toEqual(['a']);
  });

  it('removes the current slide without writing it back and loads the one now at its place', () => {
    loadFixture();
    S().addElement(arrow('lost'));
    S().removeSlide(1);
    expect(S().slides.map((x) => x.id)).toEqual(['s1', 's3']);
    expect(S().currentSlideIndex).toBe(1);
    expect(S().elements.map((e) => e.id)).toEqual(['c1']);
    S().removeSlide(1); // the last one: the slide before it becomes current
    expect(S().currentSlideIndex).toBe(0);
    expect(S().elements.map((e) => e.id)).toEqual(['a1']);
    expect(notifications(() => S().removeSlide(0))).toBe(0); // the only slide stays
    expect(S().slides).toHaveLength(1);
  });

  it.each([
    // removed index, current index after, ids left
    [0, 0, ['s2', 's3']],
    [2, 1, ['s1', 's2']],
  ])('removing slide %i while another is live keeps the live slide as it is', (index, current, left) => {
    loadFixture();
    S().addElement(arrow('kept'));
    const { elements, selectedId, _past } = S();
    S().removeSlide(index);
    expect(S().slides.map((x) => x.id)).toEqual(left);
    expect(S().currentSlideIndex).toBe(current);
    expect(S()).toMatchObject({ elements, selectedId, pano: 2 });
    expect(S()._past).toBe(_past);
    // The live slide is written back to its own entry, not a neighbour's.
    S().switchSlide(current === 0 ? 1 : 0);
    expect(
      S()
        .slides.find((x) => x.id === 's2')!
        .elements.map((e) => e.id),
    ).toContain('kept');
  });

  it.each<[string, () => void]>([
    ['removeSlide', () => S().removeSlide(7)],
    ['removeSlide of a fraction', () => S().removeSlide(0.5)],
    ['switchSlide', () => S().switchSlide(-1)],
    ['duplicateSlide', () => S().duplicateSlide(3)],
    ['appendSlides of nothing', () => S().appendSlides([])],
  ])('%s with nothing to act on does nothing', (_, run) => {
    loadFixture();
    const before = S();
    expect(notifications(run)).toBe(0);
    expect(S()).toBe(before);
  });

  it('appends slides and makes the first appended current', () => {
    S().addElement(arrow('a'));
    S().appendSlides([slide('x', 'X', [emoji('e')], { pano: 2 }), slide('y', 'Y')]);
    expect(S().slides.map((x) => x.label)).toEqual(['Slide 1', 'X', 'Y']);
    expect(S().slides[0].elements.map((e) => e.id)).toEqual(['a']);
    expect(S()).toMatchObject({ currentSlideIndex: 1, pano: 2, canvasWidth: 736 });
    expect(S().elements.map((e) => e.id)).toEqual(['e']);
  });
});

describe('undo across slides', () => {
  const color = () => S().background.color;

  it('keeps one history per slide', () => {
    S().setBackground(solid('#aa0000')); // slide 1
    S().addSlide();
    expect([S().canUndo, S().canRedo]).toEqual([false, false]);
    expect(notifications(() => S().undo())).toBe(0); // nothing of slide 1 pours into slide 2
    S().setBackground(solid('#bb0000')); // slide 2
    S().switchSlide(0);
    expect(S().canUndo).toBe(true);
    S().undo();
    expect(color()).toBe(defaultBackground.color);
    S().switchSlide(1);
    S().undo();
    expect(S().background).toEqual(defaultBackground);
    expect(S().slides[0].background).toEqual(defaultBackground);
  });

  it('survives a trip through every slide and back, as the exports make', () => {
    loadFixture();
    const { _past, _future } = S();
    for (const i of [0, 1, 2]) S().switchSlide(i);
    S().switchSlide(1);
    expect(S()._past).toEqual(_past);
    expect(S()._future).toEqual(_future);
    S().undo();
    expect(color()).toBe('#222222');
  });

  it('starts new and copied slides with no history and drops a removed slide’s', () => {
    loadFixture();
    S().duplicateSlide(1);
    expect(S().canUndo).toBe(false);
    S().setBackground(solid('#cc0000'));
    S().removeSlide(2); // the copy and its history go
    expect(S().currentSlideIndex).toBe(2);
    expect(S().slides[2].id).toBe('s3');
    expect(S().canUndo).toBe(false);
    expect([...S()._slideHistory.keys()]).toEqual(['s2']);
    S().switchSlide(1);
    expect(S()._past.map((x) => x.background.color)).toEqual(['#111111', '#222222']);
  });

  it('forgets other slides’ histories on hydrate', () => {
    loadFixture();
    S().switchSlide(0);
    S().hydrate({ preset: defaultPreset, slides: [slide('s1', 'One'), slide('s2', 'Two')], currentSlideIndex: 0 });
    S().switchSlide(1);
    expect(S().canUndo).toBe(false);
  });
});

describe('hydrate', () => {
  const three = [slide('a', 'A'), slide('b', 'B'), slide('c', 'C', [], { pano: 3 })];

  it.each([
    [7, 2],
    [-3, 0],
    [1, 1],
    // Outside data: brought into range rather than refused.
    [1.7, 1],
    [Number.NaN, 0],
  ])('index %d of three slides makes %i current', (given, current) => {
    S().hydrate({ preset: defaultPreset, slides: three, currentSlideIndex: given });
    expect(S().currentSlideIndex).toBe(current);
    expect(S().elements).toEqual([]);
  });

  it('loads the current slide and keeps the view fields', () => {
    S().setZoom(2);
    S().setExportView('de', 'data:x');
    S().setIsCapturing(true);
    S().setCaptureLayer('text');
    S().setSelectedId('x');
    const tablet = presets.find((p) => p.id === 'android-tablet')!;
    S().hydrate({ preset: tablet, slides: three, currentSlideIndex: 2 });
    expect(S()).toMatchObject({
      preset: tablet,
      canvasWidth: 2400,
      canvasHeight: 500,
      pano: 3,
      projectLocales: [],
      variants: [],
      selectedId: null,
      zoom: 2,
      exportLocale: 'de',
      exportScreenshotUrl: 'data:x',
      isCapturing: true,
      captureLayer: 'text',
      canUndo: false,
      canRedo: false,
    });
    expect(S().slides).toBe(three);
  });

  it('keeps the last 50 of 60 undo and redo steps', () => {
    const many = (p: string) => Array.from({ length: 60 }, (_, i) => snap(`${p}${i}`));
    S().hydrate({ preset: defaultPreset, slides: three, currentSlideIndex: 0, past: many('#p'), future: many('#f') });
    expect(S()._past.map((x) => x.background.color)).toEqual(
      many('#p')
        .slice(10)
        .map((x) => x.background.color),
    );
    expect(S()._future).toHaveLength(50);
    expect(S()._future[49].background.color).toBe('#f59');
    expect([S().canUndo, S().canRedo]).toEqual([true, true]);
  });

  it('counts each project loaded, and nothing else', () => {
    expect(S().projectGeneration).toBe(0);
    S().hydrate({ preset: defaultPreset, slides: three, currentSlideIndex: 0 });
    S().hydrate({ preset: defaultPreset, slides: three, currentSlideIndex: 0 });
    expect(S().projectGeneration).toBe(2);
    loadFixture();
    S().addSlide();
    S().switchSlide(0);
    S().applyTranslations({ Hello: { de: 'Hallo' } });
    S().undo();
    expect(S().projectGeneration).toBe(3);
  });

  it('makes one "Slide 1" when given no slides', () => {
    S().hydrate({ preset: defaultPreset, slides: [], currentSlideIndex: 4 });
    expect(S().slides).toHaveLength(1);
    expect(S().slides[0]).toMatchObject({ label: 'Slide 1', elements: [], screenshot: null });
    expect(S().slides[0].background).toEqual(defaultBackground);
    expect(S().currentSlideIndex).toBe(0);
  });

  it('leaves the store as it was when the slide cannot be loaded', () => {
    loadFixture();
    const before = S();
    expect(() =>
      S().hydrate({ preset: defaultPreset, slides: [{ id: 'x' } as unknown as Slide], currentSlideIndex: 0 }),
    ).toThrow();
    expect(S()).toBe(before);
  });
});

describe('applyTranslations', () => {
  it('merges translations into every slide and the live one, the map winning per language', () => {
    S().appendSlides([
      slide('s1', 'One', [text('a', 'Hello', { localized: { 'pt-BR': 'Olá velho', es: 'Hola' } }), arrow('x')]),
      slide('s2', 'Two', [text('b', 'Hello'), text('c', 'Untouched')]),
    ]);
    S().applyTranslations({ Hello: { 'pt-BR': 'Olá', de: 'Hallo' } });
    expect(S().elements[0]).toMatchObject({ localized: { 'pt-BR': 'Olá', es: 'Hola', de: 'Hallo' } });
    expect(S().elements[1]).toEqual(arrow('x'));
    const other = S().slides[2].elements;
    expect(other[0]).toMatchObject({ localized: { 'pt-BR': 'Olá', de: 'Hallo' } });
    expect('localized' in other[1]).toBe(false);
    expect(S().canUndo).toBe(true);
  });

  it('matches only the map’s own keys', () => {
    S().addElement(text('t', 'constructor'));
    S().applyTranslations({});
    expect('localized' in S().elements[0]).toBe(false);
  });

  it('lets another slide undo the translation it received', () => {
    S().appendSlides([slide('s1', 'One', [text('a', 'Hello')]), slide('s2', 'Two', [text('b', 'Hello')])]);
    S().applyTranslations({ Hello: { de: 'Hallo' } });
    S().switchSlide(2);
    expect(S().elements[0]).toMatchObject({ localized: { de: 'Hallo' } });
    S().undo();
    expect(S().elements[0]).toEqual(text('b', 'Hello'));
    S().redo();
    expect(S().elements[0]).toMatchObject({ localized: { de: 'Hallo' } });
  });
});

describe('loadLiveSlide', () => {
  it('gives copies of the slide content, its width and no selection', () => {
    const s = slide('w', 'W', [arrow('a')], { pano: 2, screenshot: shot });
    const live = loadLiveSlide({ preset: defaultPreset }, s);
    expect(live).toEqual({
      elements: [arrow('a')],
      screenshot: shot,
      background: s.background,
      pano: 2,
      canvasWidth: 736,
      selectedId: null,
    });
    expect(live.elements![0]).not.toBe(s.elements[0]);
    expect(live.screenshot).not.toBe(s.screenshot);
  });
});

// Freezes a value and everything in it, so that any write into it throws.
function deepFreeze<T>(value: T): T {
  if (value && typeof value === 'object') {
    Object.freeze(value);
    const inner = value instanceof Map ? [...value.values()] : Object.values(value);
    for (const v of inner) deepFreeze(v);
  }
  return value;
}

function dataOf(s: EditorStore): EditorState {
  return Object.fromEntries(Object.entries(s).filter(([, v]) => typeof v !== 'function')) as unknown as EditorState;
}

describe('no action changes a value it was given or read', () => {
  const frozen = <T>(v: T) => deepFreeze(structuredClone(v));
  const cases: [string, () => void][] = [
    ['setProjectLocales', () => S().setProjectLocales(frozen(['de', 'fr']))],
    ['setExportView', () => S().setExportView('de', 'data:x')],
    ['setVariants', () => S().setVariants(frozen([{ id: 'v', name: 'C' }]))],
    ['setExportVariant', () => S().setExportVariant(frozen({ id: 'v', name: 'C', background: solid('#fff') }))],
    ['setPano', () => S().setPano(3)],
    ['setIsCapturing', () => S().setIsCapturing(true)],
    ['setCaptureLayer', () => S().setCaptureLayer('decor')],
    ['applyTranslations', () => S().applyTranslations(frozen({ Hello: { de: 'Hallo' }, Other: { fr: 'Autre' } }))],
    ['pushHistory', () => S().pushHistory()],
    ['undo', () => S().undo()],
    ['redo', () => S().redo()],
    ['setPreset', () => S().setPreset(frozen(presets[6]))],
    ['setScreenshot', () => S().setScreenshot(frozen(shot))],
    ['updateScreenshot', () => S().updateScreenshot(frozen({ x: 50, tilt: 0.1 }))],
    ['setBackground', () => S().setBackground(frozen(solid('#abcdef')))],
    ['addElement', () => S().addElement(frozen(text('n', 'New')))],
    ['updateElement', () => S().updateElement('b1', frozen({ text: 'Changed', localized: { de: 'x' } }))],
    ['removeElement', () => S().removeElement('b2')],
    ['duplicateElement', () => S().duplicateElement('b1')],
    ['moveElementUp', () => S().moveElementUp('b1')],
    ['moveElementDown', () => S().moveElementDown('b3')],
    ['setSelectedId', () => S().setSelectedId(null)],
    ['setZoom', () => S().setZoom(0.5)],
    ['addSlide', () => S().addSlide()],
    ['removeSlide of the current slide', () => S().removeSlide(1)],
    ['removeSlide of another slide', () => S().removeSlide(0)],
    ['switchSlide', () => S().switchSlide(2)],
    ['duplicateSlide', () => S().duplicateSlide(1)],
    ['appendSlides', () => S().appendSlides(frozen([slide('n1', 'N1', [text('z', 'Hello')]), slide('n2', 'N2')]))],
    [
      'hydrate',
      () =>
        S().hydrate(
          frozen({
            preset: presets[4],
            slides: [slide('h', 'H', [arrow('q')], { pano: 2 })],
            currentSlideIndex: 0,
            past: [snap('#1')],
            future: [snap('#2')],
          }),
        ),
    ],
  ];

  it.each(cases)('%s', (_, run) => {
    loadFixture();
    // A trip to the third slide and back leaves it a parked history too.
    S().switchSlide(2);
    S().setBackground(solid('#654321'));
    S().switchSlide(1);
    useEditorStore.setState(deepFreeze(dataOf(S())));
    const before = S();
    const copy = structuredClone(dataOf(before));
    const parked = before._slideHistory;
    const parkedEntries = [...parked.entries()];
    run();
    expect(dataOf(before)).toEqual(copy);
    expect([...parked.entries()]).toEqual(parkedEntries);
  });
});

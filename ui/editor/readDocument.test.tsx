import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '../base/testing/render';
import { Inspector } from './inspector/Inspector';
import { defaultBackground, type Element, type HydrateInput } from './model';
import { presets } from './presets';
import { readDocument, readDocumentText, type DocumentRead } from './readDocument';
import { SlidesStrip } from './slides/SlidesStrip';
import { useEditorStore } from './store';

const S = () => useEditorStore.getState();

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});
afterEach(cleanup);

const text = {
  id: 't',
  type: 'text',
  x: 10,
  y: 20,
  text: 'Hi',
  fontSize: 28,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
};
const emoji = { id: 'e', type: 'emoji', x: 1, y: 2, emoji: '🔥', fontSize: 52 };
const background = { type: 'solid', color: '#101010' };
const slide = (id: string, elements: unknown, extra: Record<string, unknown> = {}) => ({
  id,
  label: id,
  elements,
  screenshot: null,
  background,
  ...extra,
});
const project = (slides: unknown[], extra: Record<string, unknown> = {}) => ({
  version: 4,
  preset: presets[0],
  currentSlideIndex: 0,
  slides,
  ...extra,
});

function loaded(read: DocumentRead): HydrateInput {
  if (!read.ok) throw new Error(`refused: ${read.reason}`);
  return read.input;
}

const isText = (v: unknown) => typeof v === 'string';
const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);

// Every field the canvas, the inspector and the exports read has the kind the
// model gives it.
function expectModelShape(input: HydrateInput) {
  const { preset } = input;
  expect(
    [preset.exportWidth, preset.exportHeight, preset.previewWidth, preset.previewHeight].every((n) => n >= 1),
  ).toBe(true);
  expect(presets.some((p) => p.platform === preset.platform)).toBe(true);
  expect(input.slides.length).toBeGreaterThan(0);
  expect(Number.isInteger(input.currentSlideIndex) && input.slides[input.currentSlideIndex]).toBeTruthy();
  for (const s of input.slides) {
    expect(isText(s.id) && isText(s.label) && Array.isArray(s.elements)).toBe(true);
    expect(isText(s.background.type) && isText(s.background.color)).toBe(true);
    expect(s.pano === undefined || s.pano === 2 || s.pano === 3).toBe(true);
    if (s.screenshot)
      expect([s.screenshot.x, s.screenshot.y, s.screenshot.width, s.screenshot.height].every(isNumber)).toBe(true);
    expect(new Set(s.elements.map((e) => e.id)).size).toBe(s.elements.length);
    for (const e of s.elements) {
      expect(isText(e.id) && isNumber(e.x) && isNumber(e.y)).toBe(true);
      if (e.type === 'text' || e.type === 'callout') expect(isText(e.text) && isNumber(e.fontSize)).toBe(true);
      if (e.type === 'arrow') expect(e.points.length >= 4 && e.points.every(isNumber)).toBe(true);
      if ('width' in e) expect(e.width >= 1 && e.height >= 1).toBe(true);
    }
  }
}

// Loads the document, draws the strip and the inspector, and goes through
// every slide selecting each element and the screenshot in turn, as a user
// clicking through it would.
function expectDrawnThroughout(input: HydrateInput) {
  act(() => S().hydrate(input));
  render(
    <>
      <SlidesStrip />
      <Inspector />
    </>,
  );
  for (let i = 0; i < input.slides.length; i++) {
    act(() => S().switchSlide(i));
    for (const id of [...S().elements.map((e) => e.id), '__screenshot__', null]) act(() => S().setSelectedId(id));
  }
  expect(document.querySelectorAll('.slide-thumb')).toHaveLength(input.slides.length);
}

describe('damaged documents through the one reader', () => {
  const cases: Array<[string, unknown, (input: HydrateInput) => void]> = [
    [
      'a text and a callout without their text',
      project([
        slide('s', [
          { ...text, text: undefined },
          { id: 'c', type: 'callout', x: 5, y: 5 },
        ]),
      ]),
      (input) => expect(input.slides[0].elements.map((e) => ('text' in e ? e.text : null))).toEqual(['', '']),
    ],
    [
      'a preset record with only its id',
      project([slide('s', [])], { preset: { id: 'iphone-67' } }),
      (input) => expect(input.preset).toBe(presets[1]),
    ],
    [
      'a preset of an older build with its own sizes',
      project([slide('s', [])], {
        preset: {
          id: 'old-phone',
          label: 'Old',
          platform: 'ios',
          exportWidth: 640,
          exportHeight: 1136,
          previewWidth: 451,
          previewHeight: 800,
        },
      }),
      (input) =>
        expect(input.preset).toEqual({
          id: 'old-phone',
          label: 'Old',
          platform: 'ios',
          exportWidth: 640,
          exportHeight: 1136,
          previewWidth: 451,
          previewHeight: 800,
        }),
    ],
    [
      'a custom size larger than the web view draws',
      project([slide('s', [])], {
        preset: {
          ...presets[0],
          id: 'huge',
          exportWidth: 20000,
          exportHeight: 20000,
          previewWidth: 800,
          previewHeight: 800,
        },
      }),
      (input) =>
        expect(input.preset).toMatchObject({
          id: 'huge',
          exportWidth: 9459,
          exportHeight: 9459,
          previewWidth: 800,
          previewHeight: 800,
        }),
    ],
    [
      'a slide without elements that is not the current one',
      project([slide('a', [emoji]), { id: 'b', label: 'B', background }]),
      (input) => expect(input.slides.map((s) => s.elements.length)).toEqual([1, 0]),
    ],
    [
      'unknown element types, and elements that are not records',
      project([slide('s', [{ id: 'v', type: 'video', x: 0, y: 0 }, null, 7, 'text', [1], emoji])]),
      (input) => expect(input.slides[0].elements).toEqual([emoji]),
    ],
    [
      'members of the wrong types',
      project([
        slide(
          's',
          [
            { ...text, x: '5', fontSize: '20', fill: 'url(https://x.test/)', localized: { de: 'Hallo', fr: 3 } },
            { id: 'a', type: 'arrow', x: 0, y: 0, points: 'no' },
            { id: 'i', type: 'image', src: 42, x: 0, y: 0, width: 10, height: 10 },
            {
              id: 'f',
              type: 'frame',
              device: 'phone-from-elsewhere',
              x: 0,
              y: 0,
              width: -5,
              height: 'tall',
              rotY: 400,
            },
          ],
          {
            label: 7,
            background: 'red',
            screenshot: { url: 5 },
            pano: 7,
            screenshotLocalized: { de: 5, fr: 'asset://0000000000000001.png' },
          },
        ),
      ]),
      (input) => {
        const [s] = input.slides;
        expect(s.elements).toEqual([
          { ...text, x: 0, fontSize: 18, fill: '#ffffff', localized: { de: 'Hallo' } },
          { id: 'f', type: 'frame', device: 'iphone-17-pro', x: 0, y: 0, width: 1, height: 622, rotY: 30 },
        ]);
        expect(s).toMatchObject({
          label: 'Slide 1',
          screenshot: null,
          background: defaultBackground,
          screenshotLocalized: { fr: 'asset://0000000000000001.png' },
        });
        expect('pano' in s).toBe(false);
      },
    ],
    [
      'language and variant lists holding other things',
      project([slide('s', [emoji])], {
        projectLocales: ['de', 3, 'de', ''],
        variants: [null, { name: 5, textOverrides: { t: 1 }, background: 'x' }, { id: 'b' }, { id: 'c' }, { id: 'd' }],
      }),
      (input) => {
        expect(input.projectLocales).toEqual(['de']);
        expect(input.variants!.map((v) => v.id).slice(1)).toEqual(['b', 'c']);
        expect(input.variants![0]).toEqual({ id: expect.any(String), name: '', textOverrides: {} });
      },
    ],
    [
      'null slides among usable ones, the current one after them',
      project([null, slide('a', [emoji]), 'slide', slide('b', [])], { currentSlideIndex: 3 }),
      (input) => expect([input.slides.map((s) => s.id), input.currentSlideIndex]).toEqual([['a', 'b'], 1]),
    ],
    [
      'a huge current index',
      project([slide('a', []), slide('b', [])], { currentSlideIndex: 1e300 }),
      (input) => expect(input.currentSlideIndex).toBe(1),
    ],
    [
      'a fractional and a negative current index',
      project([slide('a', []), slide('b', [])], { currentSlideIndex: -0.5 }),
      (input) => expect(input.currentSlideIndex).toBe(0),
    ],
    [
      'repeated slide and element ids',
      project([slide('a', [emoji, emoji]), slide('a', [])]),
      (input) => {
        expect(new Set(input.slides.map((s) => s.id)).size).toBe(2);
        expect(input.slides[0].elements.map((e) => e.id)[0]).toBe('e');
      },
    ],
    [
      'the one-slide form with damaged elements',
      { preset: presets[4], elements: [{ type: 'text' }, { type: 'sticker' }], screenshot: 'shot.png' },
      (input) =>
        expect(input.slides[0]).toMatchObject({
          label: 'Slide 1',
          screenshot: null,
          elements: [{ type: 'text', text: '' }],
        }),
    ],
  ];

  it.each(cases)('loads %s as a drawable document', (_, doc, check) => {
    const input = loaded(readDocument(doc, 'project'));
    check(input);
    expectModelShape(input);
    expectDrawnThroughout(input);
  });

  it.each<[string, string, string]>([
    ['text that is not JSON', '{"preset": ', 'not-json'],
    ['a list', '[1, 2]', 'no-preset'],
    ['no preset', JSON.stringify({ slides: [slide('s', [])] }), 'no-preset'],
    [
      'a preset that names no size and lacks its sizes',
      JSON.stringify(project([slide('s', [])], { preset: { id: 'watch' } })),
      'no-preset',
    ],
    [
      'a preset of an unknown platform',
      JSON.stringify(project([slide('s', [])], { preset: { ...presets[0], id: 'tv', platform: 'tv' } })),
      'no-preset',
    ],
    ['only slides that are no slides', JSON.stringify(project([null, 3, 'x'])), 'no-slides'],
  ])('refuses %s', (_, text, reason) => {
    expect(readDocumentText(text, 'project')).toEqual({ ok: false, reason });
  });

  // A byte-order mark, as editors on some systems write one: the shell's text
  // read hands it over, JSON.parse alone would refuse the file.
  it.each<[string, string, DocumentRead['ok']]>([
    ['a mark before the project', '\uFEFF', true],
    ['a mark before indented text', '\uFEFF\n  ', true],
    ['two marks', '\uFEFF\uFEFF', false],
    ['a mark after white space', ' \uFEFF', false],
  ])('%s', (_, before, ok) => {
    const written = before + JSON.stringify(project([slide('s', [text])]), null, 2);
    for (const form of ['project', 'session'] as const) {
      const read = readDocumentText(written, form);
      expect(read.ok).toBe(ok);
      if (!read.ok) expect(read.reason).toBe('not-json');
      else expect(read.input.slides.map((s) => s.label)).toEqual(['s']);
    }
  });

  it('keeps a well-formed project exactly as it was written', () => {
    const variants = [{ id: 'v', name: 'B', background, textOverrides: { t: 'Olá' } }];
    const doc = project(
      [
        slide('a', [text, emoji], { pano: 3, screenshotLocalized: { de: 'asset://0000000000000001.png' } }),
        slide(
          'b',
          [
            {
              id: 'f',
              type: 'frame',
              device: 'pixel-9',
              x: 1,
              y: 2,
              width: 300,
              height: 600,
              rotation: 5,
              tilt: 0.1,
              rotY: -12,
            },
          ],
          {
            screenshot: {
              url: 'data:image/png;base64,AA==',
              x: 1,
              y: 2,
              width: 3,
              height: 4,
              rotation: 10,
              tilt: -0.2,
            },
            background: {
              type: 'gradient',
              color: '#111111',
              gradientFrom: '#222222',
              gradientTo: '#333333',
              gradientAngle: 90,
              gradientType: 'radial',
            },
          },
        ),
      ],
      { currentSlideIndex: 1, projectLocales: ['de', 'pt-BR'], variants },
    );
    expect(loaded(readDocument(doc, 'project'))).toEqual({
      preset: presets[0],
      slides: doc.slides,
      currentSlideIndex: 1,
      projectLocales: ['de', 'pt-BR'],
      variants,
    });
  });

  it('reads a session with its history, leaving out entries that are no snapshot', () => {
    const input = loaded(
      readDocument(
        project([slide('s', [emoji])], {
          past: [null, { background, screenshot: null, elements: [{ type: 'text' }] }, 'x'],
          future: { 0: 1 },
        }),
        'session',
      ),
    );
    expect(input.past).toEqual([
      { background, screenshot: null, elements: [expect.objectContaining({ type: 'text', text: '' })] },
    ]);
    expect(input.future).toEqual([]);
    act(() => S().hydrate(input));
    act(() => S().undo());
    expect((S().elements[0] as Element & { text: string }).text).toBe('');
  });

  it('refuses a session without a slide list, where a project file has the one-slide form', () => {
    const doc = { preset: presets[0], elements: [emoji] };
    expect(readDocument(doc, 'session')).toEqual({ ok: false, reason: 'no-slides' });
    expect(loaded(readDocument(doc, 'project')).slides[0].elements).toEqual([emoji]);
  });
});

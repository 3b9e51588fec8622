import { beforeEach, describe, expect, it } from 'vitest';
import { boundedBox, minimumBox, resizeLimit } from './canvas/transformBounds';
import { bounds } from './bounds';
import type { Element, Screenshot } from './model';
import { carriedScreenshot, roundedPoint, scaledBox, scaledFontSize, scaledPoints } from './nodes/writeBack';
import { presets } from './presets';
import { readDocument } from './readDocument';
import { useEditorStore } from './store';
import { fitSize } from '../library/fitImage';

const S = () => useEditorStore.getState();
beforeEach(() => useEditorStore.setState(useEditorStore.getInitialState(), true));

// Far past anything a pointer reaches, either way.
const huge = 1e7;
const tiny = 1e-7;

// What the handles write for the largest and the smallest resizes and moves
// they can be given, what a duplicate writes at the edge, and the box of a
// sliver of a picture.
function extremes(): { elements: Element[]; screenshot: Screenshot } {
  const far = roundedPoint(huge, -huge);
  const shot: Screenshot = { url: 'data:image/png;base64,AA==', x: 0, y: 0, width: 100, height: 200 };
  const [, sliver] = fitSize(100_000, 1, 368, 800);
  S().addElement({ id: 'edge', type: 'emoji', ...roundedPoint(huge, huge), emoji: '🔥', fontSize: 52 });
  S().duplicateElement('edge');
  const duplicate = S().elements[1];
  return {
    elements: [
      {
        id: 't1',
        type: 'text',
        ...far,
        text: 'Hi',
        fontSize: scaledFontSize(28, huge, 1, 6),
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'bold',
      },
      {
        id: 't2',
        type: 'text',
        x: 0,
        y: 0,
        text: 'Hi',
        fontSize: scaledFontSize(28, tiny, tiny, 6),
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'bold',
      },
      { id: 'e1', type: 'emoji', ...far, emoji: '🔥', fontSize: scaledFontSize(52, 1, huge, 6) },
      {
        id: 'c1',
        type: 'callout',
        x: 0,
        y: 0,
        text: 'Tap',
        fontSize: scaledFontSize(20, huge, huge, 8),
        fill: '#6366f1',
        textColor: '#ffffff',
        pointerDirection: 'down',
      },
      {
        id: 'c2',
        type: 'callout',
        x: 0,
        y: 0,
        text: 'Tap',
        fontSize: scaledFontSize(20, tiny, tiny, 8),
        fill: '#6366f1',
        textColor: '#ffffff',
        pointerDirection: 'up',
      },
      {
        id: 'f1',
        type: 'frame',
        device: 'iphone-17-pro',
        ...scaledBox(-huge, huge, 296, 622, huge, tiny),
        rotation: 179.5,
      },
      {
        id: 'i1',
        type: 'image',
        src: 'data:image/png;base64,AA==',
        ...scaledBox(huge, huge, 100, 100, tiny, huge),
        tilt: -0.4,
      },
      {
        id: 'a1',
        type: 'arrow',
        ...far,
        points: scaledPoints([0, 0, 120, -60], huge, huge),
        stroke: '#ffffff',
        strokeWidth: 5,
      },
      { id: 'p1', type: 'placeholder', slot: 'image', ...scaledBox(huge, -huge, 200, 200, huge, huge) },
      { ...duplicate, id: 'dup' },
      { id: 'i2', type: 'image', src: 'data:image/png;base64,AA==', x: 0, y: 0, width: 368, height: sliver },
    ],
    screenshot: {
      ...shot,
      ...carriedScreenshot(shot, { x: 0, y: 0, width: 1, height: 1 }, { x: huge, y: huge, width: huge, height: 1 }),
    },
  };
}

describe('one bound per field', () => {
  it('reads back unchanged whatever the handles, keys and fitting write at their extremes', () => {
    const { elements, screenshot } = extremes();
    // The extremes reach the bounds themselves.
    expect(elements.map((e) => ('fontSize' in e ? e.fontSize : null)).filter((n) => n !== null)).toEqual([
      bounds.fontSize.max,
      6,
      bounds.fontSize.max,
      bounds.fontSize.max,
      8,
      52,
    ]);
    const slide = { id: 's', label: 'S', elements, screenshot, background: { type: 'solid', color: '#000000' } };
    const snapshot = { background: slide.background, screenshot, elements };
    const doc = {
      version: 6,
      preset: presets[0],
      currentSlideIndex: 0,
      slides: [slide],
      past: [snapshot],
      future: [snapshot],
    };
    for (const form of ['project', 'session'] as const) {
      const read = readDocument(JSON.parse(JSON.stringify(doc)), form);
      if (!read.ok) throw new Error(read.reason);
      expect(read.input.slides[0].elements).toEqual(elements);
      expect(read.input.slides[0].screenshot).toEqual(screenshot);
      if (form === 'session') expect([read.input.past, read.input.future]).toEqual([[snapshot], [snapshot]]);
    }
  });

  it('keeps a text of every size the editor makes, where a template keeps its own narrower range', async () => {
    const { parseTemplate } = await import('../library/templateFile');
    const text = {
      type: 'text',
      x: 0,
      y: 0,
      text: 'Big',
      fontSize: 1200,
      fontFamily: 'Inter',
      fill: '#ffffff',
      fontStyle: 'bold',
    };
    const read = readDocument(
      {
        preset: presets[0],
        slides: [
          {
            elements: [
              { ...text, id: 'a' },
              { ...text, id: 'b', fontSize: 720 },
            ],
          },
        ],
      },
      'project',
    );
    expect(read.ok && read.input.slides[0].elements.map((e) => 'fontSize' in e && e.fontSize)).toEqual([1000, 720]);
    const template = parseTemplate(JSON.stringify({ schema: 1, meta: { name: 'T' }, slide: { elements: [text] } }));
    expect(template.ok && template.template.slide.elements[0]).toMatchObject({ fontSize: 600 });
  });
});

describe('a resize by the handles', () => {
  const box = (x: number, y: number, width: number, height: number) => ({ x, y, width, height, rotation: 0 });

  it.each([
    // name, box before, proposed, limit, held
    ['within the limit, as proposed', box(10, 10, 50, 50), box(10, 10, 80, 60), 100, box(10, 10, 80, 60)],
    ['past it, stopped at it', box(10, 10, 50, 50), box(10, 10, 150, 90), 100, box(10, 10, 100, 70)],
    // The top-left handle: the bottom-right corner (60, 60) stays.
    [
      'past it from the top left, the far corner kept',
      box(10, 10, 50, 50),
      box(-90, -90, 150, 150),
      100,
      box(-40, -40, 100, 100),
    ],
    ['shrinking, never below 20 × 20', box(10, 10, 50, 50), box(10, 10, 5, 30), 100, box(10, 10, minimumBox, 30)],
    ['already at the limit, held there', box(0, 0, 100, 40), box(0, 0, 130, 60), 100, box(0, 0, 100, 40)],
  ])('%s', (_name, old, proposed, limit, held) => {
    const got = boundedBox(old, proposed, { width: limit, height: limit });
    expect(got.x).toBeCloseTo(held.x, 9);
    expect(got.y).toBeCloseTo(held.y, 9);
    expect(got.width).toBeCloseTo(held.width, 9);
    expect(got.height).toBeCloseTo(held.height, 9);
  });

  it('lets a text grow until its font size is the largest a project keeps', () => {
    // A 28-unit text drawn 2 × 1 as large as its record.
    const limit = resizeLimit(box(0, 0, 200, 40), 2, 1, 28);
    expect(limit.width / 100).toBeCloseTo(bounds.fontSize.max / 28, 9);
    expect(limit.height / 40).toBeCloseTo(bounds.fontSize.max / 28, 9);
    expect(resizeLimit(box(0, 0, 200, 40), 2, 1, undefined)).toEqual({ width: 20000, height: 20000 });
  });
});

import { describe, expect, it } from 'vitest';
import { droppedElement, dropPoint, intersect } from './libraryDrop';

const drop = (payload: unknown, x: number, y: number, W = 368, H = 800) =>
  droppedElement(JSON.stringify(payload), x, y, W, H, 'new-id');

describe('drop values of every kind', () => {
  it.each([
    [
      'text at the point, fractions kept',
      { type: 'text' },
      {
        id: 'new-id',
        type: 'text',
        x: 10.4,
        y: 20.6,
        text: 'Your text here',
        fontSize: 28,
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'bold',
      },
    ],
    [
      'emoji at the point',
      { type: 'emoji', emoji: '🔥' },
      { id: 'new-id', type: 'emoji', x: 10.4, y: 20.6, emoji: '🔥', fontSize: 52 },
    ],
    [
      'arrow starting at the rounded point',
      { type: 'arrow' },
      { id: 'new-id', type: 'arrow', x: 10, y: 21, points: [0, 0, 120, 0], stroke: '#ffffff', strokeWidth: 5 },
    ],
    [
      'callout with its tip at the rounded point',
      { type: 'callout' },
      {
        id: 'new-id',
        type: 'callout',
        x: 10,
        y: 21,
        text: 'Tap here',
        fontSize: 20,
        fill: '#6366f1',
        textColor: '#ffffff',
        pointerDirection: 'down',
      },
    ],
    [
      'image of the payload size centred on the point',
      { type: 'image', src: 'data:x', width: 80, height: 41 },
      { id: 'new-id', type: 'image', src: 'data:x', x: -30, y: 0, width: 80, height: 41 },
    ],
    [
      'image without a size is 120 × 120',
      { type: 'image', src: 'data:x' },
      { id: 'new-id', type: 'image', src: 'data:x', x: -50, y: -39, width: 120, height: 120 },
    ],
  ])('%s', (_name, payload, element) => {
    const el = drop(payload, 10.4, 20.6);
    expect(el).toEqual(element);
    // Keys in the order a dropped element has them.
    expect(Object.keys(el!)).toEqual(Object.keys(element));
  });

  it.each([
    ['iphone-69 canvas', 368, 800, { x: 0, y: 13, width: 368, height: 775 }],
    ['three-wide canvas of that preset', 1104, 800, { x: 362, y: 0, width: 380, height: 800 }],
  ])('a frame fills the %s in one direction, centred wherever it lands', (_name, W, H, box) => {
    for (const [x, y] of [
      [5, 5],
      [300, 700],
    ]) {
      expect(drop({ type: 'frame', device: 'iphone-17-pro-max' }, x, y, W, H)).toEqual({
        id: 'new-id',
        type: 'frame',
        device: 'iphone-17-pro-max',
        ...box,
      });
    }
  });

  it.each([
    ['an unknown kind', { type: 'sticker' }],
    ['a frame id outside the table', { type: 'frame', device: 'nokia-3310' }],
    ['an inherited name as frame id', { type: 'frame', device: 'constructor' }],
  ])('adds nothing for %s', (_name, payload) => {
    expect(drop(payload, 10, 10)).toBeNull();
  });

  it('adds nothing for a text that is not JSON', () => {
    expect(droppedElement('{type:', 1, 1, 368, 800, 'id')).toBeNull();
  });
});

describe('dropPoint', () => {
  // The 368 × 800 canvas shown at (100, 50) on screen.
  const rect = (zoom: number) => ({ left: 100, top: 50, right: 100 + 368 * zoom, bottom: 50 + 800 * zoom });

  it.each([
    ['zoom 2, visual centre', 2, 100 + 368, 50 + 800, { x: 184, y: 400 }],
    ['zoom 0.5, visual centre', 0.5, 100 + 92, 50 + 200, { x: 184, y: 400 }],
    ['the top-left edge counts', 1, 100, 50, { x: 0, y: 0 }],
    ['the bottom-right edge counts', 1, 468, 850, { x: 368, y: 800 }],
  ])('%s', (_name, zoom, cx, cy, point) => {
    expect(dropPoint(cx, cy, rect(zoom), zoom)).toEqual(point);
  });

  it.each([
    [99.9, 60],
    [468.1, 60],
    [200, 49],
    [200, 851],
  ])('a release at (%s, %s) is outside', (cx, cy) => {
    expect(dropPoint(cx, cy, rect(1), 1)).toBeNull();
  });

  // Zoomed in, the canvas reaches under the panels: only the part inside the
  // canvas area's client box (here 300 to 800 across, 60 to 700 down) counts.
  it.each([
    ['over the inspector to the right', 820, 400, null],
    ['over the library to the left', 250, 400, null],
    ['under the strip below', 600, 720, null],
    ['on the visible canvas', 600, 400, { x: 250, y: 175 }],
    ['on the visible edge', 800, 60, { x: 350, y: 5 }],
  ])('at zoom 2, a release %s', (_name, cx, cy, point) => {
    const zoomed = rect(2);
    const seen = intersect(zoomed, { left: 300, top: 60, right: 800, bottom: 700 });
    expect(dropPoint(cx, cy, zoomed, 2, seen)).toEqual(point);
  });
});

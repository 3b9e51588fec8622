import { describe, expect, it } from 'vitest';
import type { Element, Screenshot } from '../model';
import { deleteButtonPoint, toolbarPosition, type NodeRect } from './placement';

describe('toolbarPosition', () => {
  // A three-wide canvas, so the left edge follows the text.
  it.each([
    ['above a text with room', 32, 100, 28, { left: 32, top: 54 }],
    ['exactly 2 above the top', 32, 48, 28, { left: 32, top: 2 }],
    ['below a text at y 30', 32, 30, 28, { left: 32, top: 66 }],
    ['stopped at W − 390 near the right edge', 900, 100, 28, { left: 714, top: 54 }],
    ['never left of 0', -20, 100, 28, { left: 0, top: 54 }],
  ])('%s', (_name, x, y, size, point) => {
    expect(toolbarPosition(x, y, size, 1104)).toEqual(point);
  });

  it('starts at the left edge of a canvas narrower than the bar', () => {
    expect(toolbarPosition(200, 100, 28, 368)).toEqual({ left: 0, top: 54 });
  });
});

describe('deleteButtonPoint', () => {
  const shot: Screenshot = { url: 'u', x: 40, y: 100, width: 290, height: 600 };
  const elements: Element[] = [
    { id: 'f', type: 'frame', device: 'iphone-17', x: 30, y: 90, width: 310, height: 650, rotation: 30 },
    {
      id: 't',
      type: 'text',
      x: 20,
      y: 1,
      text: 'Hi',
      fontSize: 28,
      fontFamily: 'Inter',
      fill: '#fff',
      fontStyle: 'bold',
    },
    { id: 'e', type: 'emoji', x: 200, y: 300, emoji: '🔥', fontSize: 52 },
  ];
  const rects: Record<string, NodeRect> = { t: { x: 18, y: -6, width: 60, height: 40 } };
  const nodeRect = (id: string) => rects[id] ?? null;
  const point = (id: string, s: Screenshot | null = shot, W = 368) => deleteButtonPoint(id, elements, s, W, nodeRect);

  it.each([
    ["the screenshot's top-right corner", '__screenshot__', { left: 330, top: 100 }],
    ["a frame's own box, whatever its rotation", 'f', { left: 340, top: 90 }],
    ["another node's drawn rectangle, kept 4 below the top", 't', { left: 78, top: 4 }],
    ['60 right of the origin without a node', 'e', { left: 260, top: 300 }],
  ])('sits on %s', (_name, id, p) => {
    expect(point(id)).toEqual(p);
  });

  it('stays 4 inside the right edge', () => {
    expect(point('f', shot, 320)).toEqual({ left: 316, top: 90 });
  });

  it('draws nothing for a missing screenshot or element', () => {
    expect(point('__screenshot__', null)).toBeNull();
    expect(point('gone')).toBeNull();
  });
});

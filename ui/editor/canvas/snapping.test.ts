import { describe, expect, it } from 'vitest';
import { pointGuides, sameGuides, snapToCenter } from './snapping';

// A 368 × 800 canvas: centre lines at x 184 and y 400.
const W = 368;
const H = 800;

describe('snapToCenter', () => {
  it.each([
    ['4.9 units right of the vertical line snaps', 184 + 4.9 - 50, 0, { lines: [{ type: 'v', pos: 184 }], snapX: 134 }],
    ['4.9 units left of it snaps', 184 - 4.9 - 50, 0, { lines: [{ type: 'v', pos: 184 }], snapX: 134 }],
    ['exactly 5 units away does not', 184 + 5 - 50, 0, { lines: [] }],
    ['4.9 units below the horizontal line snaps', 0, 400 + 4.9 - 30, { lines: [{ type: 'h', pos: 400 }], snapY: 370 }],
    ['exactly 5 units above it does not', 0, 400 - 5 - 30, { lines: [] }],
    [
      'both axes at once give two guides',
      134.5,
      371,
      {
        lines: [
          { type: 'v', pos: 184 },
          { type: 'h', pos: 400 },
        ],
        snapX: 134,
        snapY: 370,
      },
    ],
  ])('%s', (_name, x, y, expected) => {
    expect(snapToCenter(x, y, 100, 60, W, H)).toEqual(expected);
  });

  it('takes the centre of the whole wide canvas', () => {
    expect(snapToCenter(552 - 50 + 2, 0, 100, 60, 1104, H)).toEqual({ lines: [{ type: 'v', pos: 552 }], snapX: 502 });
  });
});

describe('pointGuides', () => {
  it.each([
    [184 - 4.9, 10, [{ type: 'v', pos: 184 }]],
    [184 + 5, 10, []],
    [10, 400 + 4.99, [{ type: 'h', pos: 400 }]],
    [
      183,
      401,
      [
        { type: 'v', pos: 184 },
        { type: 'h', pos: 400 },
      ],
    ],
  ])('a text origin at (%s, %s)', (x, y, lines) => {
    expect(pointGuides(x, y, W, H)).toEqual(lines);
  });

  it('compares guide lists by value', () => {
    expect(sameGuides([{ type: 'v', pos: 1 }], [{ type: 'v', pos: 1 }])).toBe(true);
    expect(sameGuides([{ type: 'v', pos: 1 }], [{ type: 'h', pos: 1 }])).toBe(false);
    expect(sameGuides([], [{ type: 'h', pos: 1 }])).toBe(false);
  });
});

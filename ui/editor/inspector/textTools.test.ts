import { describe, expect, it } from 'vitest';
import { availableTextWidth, fitScale, toggleBold, toggleItalic } from './textTools';

describe('style toggles', () => {
  it.each([
    ['normal', 'bold', 'italic'],
    ['bold', 'normal', 'bold italic'],
    ['italic', 'bold italic', 'normal'],
    ['bold italic', 'italic', 'bold'],
    // Read by word, so the order of a stored style does not matter.
    ['italic bold', 'italic', 'bold'],
  ])('%s gives %s bold-toggled and %s italic-toggled', (style, bold, italic) => {
    expect(toggleBold(style)).toBe(bold);
    expect(toggleItalic(style)).toBe(italic);
  });
});

describe('availableTextWidth', () => {
  it.each([
    [100, 368, 252],
    [0, 368, 352],
    [340, 368, 40],
    [500, 368, 40],
  ])('from x %i on a canvas %i wide: %i', (x, w, room) => {
    expect(availableTextWidth(x, w)).toBe(room);
  });
});

describe('fitScale without measuring', () => {
  it('gives 1 for an empty text or no room', () => {
    expect(fitScale('', 28, 'Inter', 'bold', 100)).toBe(1);
    expect(fitScale('Hello', 28, 'Inter', 'bold', 0)).toBe(1);
    expect(fitScale('Hello', 28, 'Inter', 'bold', -5)).toBe(1);
  });
});

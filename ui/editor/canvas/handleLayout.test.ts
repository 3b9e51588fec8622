import { describe, expect, it } from 'vitest';
import { buttonClearRadius, clearOfButton, handleClearance } from './handleLayout';

const level = { x: 1, y: 0 };
const clearance = handleClearance(11, 1.5);

describe('a handle under the delete button', () => {
  it('clears the button by its largest radius and the handle half diagonal', () => {
    expect(clearance).toBeCloseTo(buttonClearRadius + 6.25 * Math.SQRT2, 9);
  });

  it.each([
    ['the top-right corner', { x: 104, y: 96 }, 1],
    ['the right side of a low caption', { x: 104, y: 104 }, 1],
    ['the top middle of a narrow caption', { x: 95, y: 96 }, -1],
  ])('moves %s sideways, outward, until it is clear', (_c, handle, side) => {
    const shift = clearOfButton(handle, { x: 100, y: 100 }, clearance, level, side);
    expect(Math.abs(shift.y)).toBeLessThan(1e-12);
    expect(Math.sign(shift.x)).toBe(side);
    expect(Math.hypot(handle.x + shift.x - 100, handle.y - 100)).toBeCloseTo(clearance, 9);
  });

  it('leaves a handle that is clear where it is', () => {
    expect(clearOfButton({ x: 100, y: 140 }, { x: 100, y: 100 }, clearance, level, 1)).toEqual({ x: 0, y: 0 });
  });
});

import { describe, expect, it } from 'vitest';
import { skewedResize, type SkewedBox } from './skewedResize';

const plain = { keepRatio: false, centred: false };
const box: SkewedBox = { x: 100, y: 50, width: 148, height: 311, rotation: 0, tilt: 0.25 };

// The corner (u, v) of a box, u and v 0 or 1.
function corner(b: SkewedBox, u: number, v: number) {
  const th = (b.rotation * Math.PI) / 180;
  const ex = [Math.cos(th) - b.tilt * Math.sin(th), Math.sin(th) + b.tilt * Math.cos(th)];
  const ey = [-Math.sin(th), Math.cos(th)];
  return [b.x + u * b.width * ex[0] + v * b.height * ey[0], b.y + u * b.width * ex[1] + v * b.height * ey[1]];
}

describe('a handle of a tilted box', () => {
  it.each([
    ['the right side, level', 'middle-right', 60, 0, 208, 311, [0, 0]],
    // Straight down moves the right side nowhere: only the part along the top edge counts.
    ['the right side, straight down', 'middle-right', 0, 40, 148, 311, [0, 0]],
    ['the bottom side, down the slant', 'bottom-center', 20, 40, 148, 346, [0, 0]],
    ['the left side', 'middle-left', -30, 0, 178, 311, [1, 1]],
    ['the top side', 'top-center', 0, -20, 148, 331, [1, 1]],
    // Up and to the left: going left along the slant raises the top edge by a quarter.
    ['the top-left corner', 'top-left', -20, -10, 168, 316, [1, 1]],
  ])('%s changes only what it pulls and keeps the opposite corner', (_c, anchor, dx, dy, width, height, [u, v]) => {
    const after = skewedResize(box, anchor, dx, dy, plain);
    expect([after.width, after.height].map((n) => Math.round(n))).toEqual([width, height]);
    expect([after.rotation, after.tilt]).toEqual([0, 0.25]);
    const [ax, ay] = corner(after, u, v);
    const [bx, by] = corner(box, u, v);
    expect(Math.hypot(ax - bx, ay - by)).toBeLessThan(1e-9);
  });

  it('works in the turned axes of a turned box', () => {
    const turned = { ...box, rotation: 30, tilt: 0.2 };
    // 40 units down its own side.
    const after = skewedResize(turned, 'bottom-center', -40 * Math.sin(Math.PI / 6), 40 * Math.cos(Math.PI / 6), plain);
    expect(after.height).toBeCloseTo(351, 9);
    expect([after.x, after.y, after.width]).toEqual([turned.x, turned.y, turned.width]);
  });

  it('keeps the proportions with Shift at a corner and the centre with Alt', () => {
    const ratio = skewedResize(box, 'bottom-right', 50, 0, { keepRatio: true, centred: false });
    expect(ratio.width / ratio.height).toBeCloseTo(148 / 311, 9);
    const centred = skewedResize(box, 'middle-right', 10, 0, { keepRatio: false, centred: true });
    expect(centred.width).toBe(168);
    const [mx, my] = corner({ ...centred, width: centred.width / 2, height: centred.height / 2 }, 1, 1);
    const [ox, oy] = corner({ ...box, width: 74, height: 155.5 }, 1, 1);
    expect(Math.hypot(mx - ox, my - oy)).toBeLessThan(1e-9);
  });

  it('stops at 20 × 20 with the opposite side in place', () => {
    const after = skewedResize(box, 'middle-left', 400, 0, plain);
    expect(after.width).toBe(20);
    const [ax, ay] = corner(after, 1, 0);
    const [bx, by] = corner(box, 1, 0);
    expect(Math.hypot(ax - bx, ay - by)).toBeLessThan(1e-9);
  });
});

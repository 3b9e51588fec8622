import { describe, expect, it } from 'vitest';
import type { FrameElement, Screenshot } from '../model';
import {
  carriedScreenshot,
  carriesScreenshot,
  centerInside,
  decomposeTransform,
  round,
  scaledBox,
  scaledFontSize,
  scaledPoints,
} from './writeBack';

// The linear part of rotation · vertical shear · scale, in the canvas
// library's order [a b c d].
function compose(rotation: number, tilt: number, sx: number, sy: number): [number, number, number, number] {
  const r = (rotation * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  // [cos −sin; sin cos] · [sx 0; tilt·sx sy]
  return [cos * sx - sin * tilt * sx, sin * sx + cos * tilt * sx, -sin * sy, cos * sy];
}

describe('decomposeTransform', () => {
  it.each([
    [0, 0, 1, 1],
    [30, 0, 2, 0.5],
    [-120, 0.3, 1.5, 0.75],
    [175, -0.4, 0.2, 3],
  ])('reads back rotation %s with tilt %s and scale %s × %s', (rotation, tilt, sx, sy) => {
    const got = decomposeTransform(...compose(rotation, tilt, sx, sy));
    expect(got.rotation).toBeCloseTo(rotation, 9);
    expect(got.scaleX).toBeCloseTo(sx, 9);
    expect(got.scaleY).toBeCloseTo(sy, 9);
  });

  it('reads an unturned node as turned by 0, not −0, as a stored project reads it back', () => {
    expect(Object.is(decomposeTransform(2, 0, 0, 3).rotation, 0)).toBe(true);
  });
});

describe('write-back values', () => {
  it('rounds halves toward positive infinity', () => {
    expect([round(2.5), round(-2.5), round(-2.51)]).toEqual([3, -2, -3]);
  });

  it('scales a box and rounds every field', () => {
    expect(scaledBox(10.5, -3.5, 100, 60, 1.256, 0.5)).toEqual({ x: 11, y: -3, width: 126, height: 30 });
  });

  it.each([
    ['text grows with the larger scale', 28, 2, 0.5, 6, 56],
    ['a tiny text stops at 6', 28, 0.01, 0.01, 6, 6],
    ['a tiny callout stops at 8', 20, 0.01, 0.02, 8, 8],
  ])('%s', (_name, size, sx, sy, min, expected) => {
    expect(scaledFontSize(size, sx, sy, min)).toBe(expected);
  });

  it('stretches an arrow path by axis', () => {
    expect(scaledPoints([0, 0, 120, 0], 0.5, 3)).toEqual([0, 0, 60, 0]);
    expect(scaledPoints([0, 0, 60, 41, 121, -5], 0.5, 1.5)).toEqual([0, 0, 30, 62, 61, -7]);
  });
});

describe('a turned frame carrying the screenshot', () => {
  const frame: FrameElement = { id: 'f', type: 'frame', device: 'iphone-17', x: 100, y: 100, width: 200, height: 400 };
  const shotAt = (cx: number, cy: number): Screenshot => ({
    url: 'u',
    x: cx - 50,
    y: cy - 100,
    width: 100,
    height: 200,
  });

  it.each([
    ['inside', 200, 300, true],
    ['on the left edge', 100, 300, true],
    ['on the bottom-right corner', 300, 500, true],
    ['just outside', 300.01, 300, false],
  ])('a screenshot centred %s', (_name, cx, cy, inside) => {
    expect(centerInside(frame, shotAt(cx, cy))).toBe(inside);
  });

  it('carries only while turned', () => {
    const shot = shotAt(200, 300);
    expect(centerInside(frame, null)).toBe(false);
    expect(carriesScreenshot(frame, shot)).toBe(false);
    expect(carriesScreenshot({ ...frame, rotY: 0 }, shot)).toBe(false);
    expect(carriesScreenshot({ ...frame, rotY: 18 }, shot)).toBe(true);
  });

  it('moves and scales the screenshot with the frame', () => {
    const shot: Screenshot = { url: 'u', x: 110, y: 120, width: 180, height: 360 };
    expect(carriedScreenshot(shot, frame, { x: 140, y: 90, width: 200, height: 400 })).toEqual({
      x: 150,
      y: 110,
      width: 180,
      height: 360,
    });
    expect(carriedScreenshot(shot, frame, { x: 50, y: 100, width: 300, height: 200 })).toEqual({
      x: 65,
      y: 110,
      width: 270,
      height: 180,
    });
  });
});

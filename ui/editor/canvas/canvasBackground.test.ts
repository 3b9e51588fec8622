import { describe, expect, it } from 'vitest';
import { canvasBackgroundFill } from './canvasBackground';

const W = 400;
const H = 800;
type Linear = {
  fillLinearGradientStartPoint: { x: number; y: number };
  fillLinearGradientEndPoint: { x: number; y: number };
};
const ends = (angle: number) => {
  const f = canvasBackgroundFill(
    { type: 'gradient', color: '#000', gradientFrom: '#111111', gradientTo: '#222222', gradientAngle: angle },
    W,
    H,
  ) as Linear;
  // Rounded to micro-units, with −0 read as 0.
  const r = (p: { x: number; y: number }) => ({ x: +p.x.toFixed(6) + 0, y: +p.y.toFixed(6) + 0 });
  return [r(f.fillLinearGradientStartPoint), r(f.fillLinearGradientEndPoint)];
};

describe('canvasBackgroundFill', () => {
  it('fills a solid background with its colour', () => {
    expect(canvasBackgroundFill({ type: 'solid', color: '#123456', gradientFrom: '#fff' }, W, H)).toEqual({
      fill: '#123456',
    });
  });

  it.each([
    [0, { x: 200, y: 800 }, { x: 200, y: 0 }],
    [90, { x: 0, y: 400 }, { x: 400, y: 400 }],
    [180, { x: 200, y: 0 }, { x: 200, y: 800 }],
    [270, { x: 400, y: 400 }, { x: 0, y: 400 }],
  ])('runs a linear gradient of %s degrees across the whole box', (angle, from, to) => {
    expect(ends(angle)).toEqual([from, to]);
  });

  it('gives a diagonal the length that reaches both corners', () => {
    // 45 degrees: L = (400 + 800) / √2, along (√½, −√½) from the centre.
    const [from, to] = ends(45);
    expect(Math.hypot(to.x - from.x, to.y - from.y)).toBeCloseTo(1200 / Math.SQRT2, 6);
    expect((from.x + to.x) / 2).toBeCloseTo(200, 6);
    expect((from.y + to.y) / 2).toBeCloseTo(400, 6);
  });

  it('draws missing gradient fields as indigo to violet at 135 degrees', () => {
    const f = canvasBackgroundFill({ type: 'gradient', color: '#000' }, W, H) as Linear & {
      fillLinearGradientColorStops: unknown;
    };
    expect(f.fillLinearGradientColorStops).toEqual([0, '#6366f1', 1, '#8b5cf6']);
    // 135 degrees points down and to the right: the start is up and to the left.
    expect(f.fillLinearGradientStartPoint.x).toBeLessThan(200);
    expect(f.fillLinearGradientStartPoint.y).toBeLessThan(400);
  });

  it('centres a radial gradient and reaches the corners', () => {
    expect(
      canvasBackgroundFill(
        { type: 'gradient', color: '#000', gradientFrom: '#aaa', gradientTo: '#bbb', gradientType: 'radial' },
        300,
        400,
      ),
    ).toEqual({
      fillRadialGradientStartPoint: { x: 150, y: 200 },
      fillRadialGradientStartRadius: 0,
      fillRadialGradientEndPoint: { x: 150, y: 200 },
      fillRadialGradientEndRadius: 250,
      fillRadialGradientColorStops: [0, '#aaa', 1, '#bbb'],
    });
  });
});

import { describe, expect, it } from 'vitest';
import {
  easeOutCubic,
  identityTransform,
  layerTransform,
  lerp,
  motionPreset,
  motionPresets,
  rotate3dAngle,
  type LayerTransform,
  type MotionEffect,
} from './motion';
import type { CaptureLayer } from '../../editor/model';

const fps = 30;
const T = 3000;
const cw = 812;
// Milliseconds since the slide began at frame n, as the social video counts.
const at = (n: number) => (n / fps) * 1000;

function close(actual: LayerTransform, expected: Partial<LayerTransform>) {
  const full = { ...identityTransform, ...expected };
  for (const key of ['alpha', 'dx', 'dy', 'scale'] as const) expect(actual[key], key).toBeCloseTo(full[key], 6);
}

describe('easing', () => {
  it.each([
    [-1, 0],
    [0, 0],
    [0.5, 0.875],
    [1, 1],
    [2, 1],
  ])('easeOutCubic(%s) = %s', (x, y) => expect(easeOutCubic(x)).toBeCloseTo(y, 12));

  it('lerp goes from a to b', () => {
    expect([0, 0.25, 1].map((t) => lerp(-22, 8, t))).toEqual([-22, -14.5, 8]);
  });
});

describe('motion presets', () => {
  it('come in order with rise first, and an unknown id gives rise', () => {
    expect(motionPresets.map((p) => p.id)).toEqual(['rise', 'slide', 'showcase', 'none']);
    expect(motionPreset('nope').id).toBe('rise');
    expect(motionPreset('none').layers).toEqual({});
  });

  // preset, layer, frame, expected transform
  const cases: Array<[string, CaptureLayer, number, Partial<LayerTransform>]> = [
    // rise: the device waits 280 ms (frame 8 is 266.7 ms), then rises 70 px over 700 ms.
    ['rise', 'device', 0, { alpha: 0, dy: 70 }],
    ['rise', 'device', 8, { alpha: 0, dy: 70 }],
    [
      'rise',
      'device',
      19,
      { alpha: easeOutCubic((at(19) - 280) / 700), dy: (1 - easeOutCubic((at(19) - 280) / 700)) * 70 },
    ],
    ['rise', 'device', 30, { alpha: easeOutCubic(720 / 700), dy: 0 }],
    // Text starts at once: frame 1 is already under way.
    ['rise', 'text', 0, { alpha: 0, dy: 44 }],
    ['rise', 'text', 1, { alpha: easeOutCubic(at(1) / 500), dy: (1 - easeOutCubic(at(1) / 500)) * 44 }],
    ['rise', 'text', 15, { alpha: 1, dy: 0 }],
    ['rise', 'decor', 14, { alpha: 0, dy: 44 }],
    [
      'rise',
      'decor',
      22,
      { alpha: easeOutCubic((at(22) - 480) / 500), dy: (1 - easeOutCubic((at(22) - 480) / 500)) * 44 },
    ],
    ['rise', 'bg', 0, { scale: 1 }],
    ['rise', 'bg', 45, { scale: 1.035 }],
    ['rise', 'bg', 90, { scale: 1.07 }],
    // slide: the device comes from 0.55 content widths right, the decoration from 0.35 left.
    ['slide', 'device', 0, { dx: 0.55 * cw }],
    ['slide', 'device', 15, { dx: (1 - easeOutCubic((500 - 160) / 650)) * 0.55 * cw }],
    ['slide', 'device', 30, { dx: 0 }],
    ['slide', 'decor', 0, { dx: -0.35 * cw }],
    ['slide', 'decor', 27, { dx: (1 - easeOutCubic(480 / 500)) * -0.35 * cw }],
    ['slide', 'decor', 28, { dx: 0 }],
    ['slide', 'text', 0, { alpha: 0, dy: 44 }],
    ['slide', 'bg', 90, { scale: 1.05 }],
    // showcase fades the device in; its turn is not part of the transform.
    ['showcase', 'device', 6, { alpha: 0, dy: 50 }],
    ['showcase', 'device', 12, { alpha: easeOutCubic(200 / 600), dy: (1 - easeOutCubic(200 / 600)) * 50 }],
    ['showcase', 'device', 90, { alpha: 1, dy: 0 }],
    ['showcase', 'decor', 13, { alpha: 0, dy: 44 }],
    ['showcase', 'bg', 30, { scale: lerp(1, 1.06, 1 / 3) }],
    // none: every layer stands still and the background only covers.
    ['none', 'bg', 45, {}],
    ['none', 'device', 0, {}],
    ['none', 'text', 0, {}],
    ['none', 'decor', 89, {}],
  ];

  it.each(cases)('%s moves %s at frame %i', (id, layer, n, expected) => {
    close(layerTransform(motionPreset(id).layers[layer], at(n), T, cw), expected);
  });

  it('turns only the showcase device, from -22 to 8 degrees, easing out', () => {
    const device = motionPreset('showcase').layers.device;
    expect(rotate3dAngle(device, 0, T)).toBe(-22);
    expect(rotate3dAngle(device, T / 2, T)).toBeCloseTo(lerp(-22, 8, 0.875), 12);
    expect(rotate3dAngle(device, T, T)).toBe(8);
    for (const id of ['rise', 'slide', 'none']) expect(rotate3dAngle(motionPreset(id).layers.device, T / 2, T)).toBe(0);
    expect(rotate3dAngle(undefined, 0, T)).toBe(0);
  });
});

describe('layerTransform', () => {
  it('multiplies and adds effects in list order, and turns count only once', () => {
    const effects: MotionEffect[] = [
      { fx: 'kenburns', zoomFrom: 1, zoomTo: 1.2 },
      { fx: 'gradientDrift', scaleTo: 1.1 },
      { fx: 'fadeInUp', delayMs: 0, durMs: 1000, distance: 10 },
      { fx: 'fadeInUp', delayMs: 0, durMs: 1000, distance: 10 },
      { fx: 'slideInX', fromPct: 1, delayMs: 0, durMs: 1000 },
      { fx: 'rotate3d', fromDeg: 0, toDeg: 90 },
      { fx: 'rotate3d', fromDeg: 5, toDeg: 5 },
    ];
    const e = easeOutCubic(0.5);
    close(layerTransform(effects, 500, 1000, 100), {
      scale: 1.1 * 1.05,
      alpha: e * e,
      dy: 2 * (1 - e) * 10,
      dx: (1 - e) * 100,
    });
    expect(rotate3dAngle(effects, 500, 1000)).toBeCloseTo(90 * e, 12);
  });

  it('is the identity without effects', () => {
    close(layerTransform(undefined, 123, 1000, 500), {});
    close(layerTransform([], 123, 1000, 500), {});
  });
});

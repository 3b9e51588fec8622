// Motion of the four capture layers in a social video: each layer's effects
// turn the time since its slide began into how that layer is drawn.

import type { CaptureLayer } from '../../editor/model';

export type MotionEffect =
  // Scale grows linearly from 1 to scaleTo over the slide.
  | { fx: 'gradientDrift'; scaleTo: number }
  // After delayMs, fades in over durMs while rising by distance pixels.
  | { fx: 'fadeInUp'; delayMs: number; durMs: number; distance: number }
  // After delayMs, slides in over durMs from fromPct × content width to the
  // side (positive from the right, negative from the left).
  | { fx: 'slideInX'; fromPct: number; delayMs: number; durMs: number }
  // The device layer turned about the vertical axis over the slide.
  | { fx: 'rotate3d'; fromDeg: number; toDeg: number }
  | { fx: 'kenburns'; zoomFrom: number; zoomTo: number };

export type MotionPresetId = 'rise' | 'slide' | 'showcase' | 'none';

export interface MotionPreset {
  id: MotionPresetId;
  layers: Partial<Record<CaptureLayer, MotionEffect[]>>;
}

export interface LayerTransform {
  alpha: number;
  dx: number;
  dy: number;
  scale: number;
}

// The layers drawn over the background, bottom first.
export const motionLayers = ['device', 'text', 'decor'] as const satisfies readonly CaptureLayer[];

const fadeInUp = (delayMs: number, durMs: number, distance: number): MotionEffect => ({
  fx: 'fadeInUp',
  delayMs,
  durMs,
  distance,
});
const slideInX = (fromPct: number, delayMs: number, durMs: number): MotionEffect => ({
  fx: 'slideInX',
  fromPct,
  delayMs,
  durMs,
});
const drift = (scaleTo: number): MotionEffect => ({ fx: 'gradientDrift', scaleTo });

export const motionPresets: readonly MotionPreset[] = [
  {
    id: 'rise',
    layers: {
      bg: [drift(1.07)],
      device: [fadeInUp(280, 700, 70)],
      text: [fadeInUp(0, 500, 44)],
      decor: [fadeInUp(480, 500, 44)],
    },
  },
  {
    id: 'slide',
    layers: {
      bg: [drift(1.05)],
      device: [slideInX(0.55, 160, 650)],
      text: [fadeInUp(0, 450, 44)],
      decor: [slideInX(-0.35, 420, 500)],
    },
  },
  {
    id: 'showcase',
    layers: {
      bg: [drift(1.06)],
      device: [fadeInUp(200, 600, 50), { fx: 'rotate3d', fromDeg: -22, toDeg: 8 }],
      text: [fadeInUp(0, 500, 44)],
      decor: [fadeInUp(450, 500, 44)],
    },
  },
  { id: 'none', layers: {} },
];

// The preset of that id, else the first.
export function motionPreset(id: string): MotionPreset {
  return motionPresets.find((p) => p.id === id) ?? motionPresets[0];
}

function clamp01(x: number): number {
  return Math.min(1, Math.max(0, x));
}

export function easeOutCubic(x: number): number {
  return 1 - (1 - clamp01(x)) ** 3;
}

export function lerp(a: number, b: number, t: number): number {
  return a + (b - a) * t;
}

export const identityTransform: Readonly<LayerTransform> = Object.freeze({ alpha: 1, dx: 0, dy: 0, scale: 1 });

// t is ms since the slide began, T the slide's length in ms, cw the content
// width in pixels.
export function layerTransform(
  effects: readonly MotionEffect[] | undefined,
  t: number,
  T: number,
  cw: number,
): LayerTransform {
  let { alpha, dx, dy, scale } = identityTransform;
  for (const e of effects ?? []) {
    switch (e.fx) {
      case 'fadeInUp': {
        const k = easeOutCubic((t - e.delayMs) / e.durMs);
        alpha *= k;
        dy += (1 - k) * e.distance;
        break;
      }
      case 'slideInX':
        dx += (1 - easeOutCubic((t - e.delayMs) / e.durMs)) * e.fromPct * cw;
        break;
      case 'kenburns':
        scale *= lerp(e.zoomFrom, e.zoomTo, t / T);
        break;
      case 'gradientDrift':
        scale *= lerp(1, e.scaleTo, t / T);
        break;
      case 'rotate3d':
        // The turn is drawn by the device layer itself (rotate3dAngle).
        break;
    }
  }
  return { alpha, dx, dy, scale };
}

// Degrees about the vertical axis; the first turn in the list counts.
export function rotate3dAngle(effects: readonly MotionEffect[] | undefined, t: number, T: number): number {
  const turn = effects?.find((e) => e.fx === 'rotate3d');
  return turn ? lerp(turn.fromDeg, turn.toDeg, easeOutCubic(t / T)) : 0;
}

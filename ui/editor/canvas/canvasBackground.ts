import type { Background } from '../model';

interface Point {
  x: number;
  y: number;
}

// Fill attributes of the background rectangle (0, 0, W, H) for the canvas
// library's shapes.
export type BackgroundFill =
  | { fill: string }
  | {
      fillLinearGradientStartPoint: Point;
      fillLinearGradientEndPoint: Point;
      fillLinearGradientColorStops: [number, string, number, string];
    }
  | {
      fillRadialGradientStartPoint: Point;
      fillRadialGradientStartRadius: number;
      fillRadialGradientEndPoint: Point;
      fillRadialGradientEndRadius: number;
      fillRadialGradientColorStops: [number, string, number, string];
    };

// A linear gradient runs along the angle (0 degrees up, 90 right, 180 down)
// over exactly the length that takes the box from corner to corner in that
// direction, so the two colours sit at the far corners whatever the angle.
export function canvasBackgroundFill(bg: Background, W: number, H: number): BackgroundFill {
  if (bg.type === 'solid') return { fill: bg.color };
  const from = bg.gradientFrom ?? '#6366f1';
  const to = bg.gradientTo ?? '#8b5cf6';
  const centre = { x: W / 2, y: H / 2 };
  if (bg.gradientType === 'radial') {
    return {
      fillRadialGradientStartPoint: centre,
      fillRadialGradientStartRadius: 0,
      fillRadialGradientEndPoint: centre,
      fillRadialGradientEndRadius: Math.hypot(W, H) / 2,
      fillRadialGradientColorStops: [0, from, 1, to],
    };
  }
  const a = ((bg.gradientAngle ?? 135) * Math.PI) / 180;
  const dx = Math.sin(a);
  const dy = -Math.cos(a);
  const half = (Math.abs(W * Math.sin(a)) + Math.abs(H * Math.cos(a))) / 2;
  return {
    fillLinearGradientStartPoint: { x: centre.x - dx * half, y: centre.y - dy * half },
    fillLinearGradientEndPoint: { x: centre.x + dx * half, y: centre.y + dy * half },
    fillLinearGradientColorStops: [0, from, 1, to],
  };
}

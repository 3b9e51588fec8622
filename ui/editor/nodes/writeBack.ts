// What a finished move, resize or rotation writes to the store. The nodes
// keep sizes only in their records: a transform's scale is read, turned into
// record fields here, and set back to 1. Every position and size written
// stays within the range a stored project keeps.

import { bounds, clampBoxSize, clampCoordinate, clampTo } from '../bounds';
import type { FrameElement, Screenshot } from '../model';

// Halves go toward positive infinity (2.5 → 3, −2.5 → −2): Math.round's rule.
export const round = Math.round;

export interface NodeScale {
  rotation: number;
  scaleX: number;
  scaleY: number;
}

// Splits the linear part [a b c d] (Konva's matrix order: x' = a·x + c·y,
// y' = b·x + d·y) into rotation · vertical shear · scale. That is how the
// nodes are built (the shear of a tilted picture comes before its rotation),
// so a transformed tilted node gives back its true rotation and scale; the
// canvas library's own decomposition would answer a horizontal shear and a
// different angle instead.
export function decomposeTransform(a: number, b: number, c: number, d: number): NodeScale {
  const scaleY = Math.hypot(c, d);
  const theta = Math.atan2(-c, d);
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  // An unturned node answers −0 (atan2 of −0), which a stored project, being
  // JSON, keeps as 0: adding 0 makes it 0 here too.
  return { rotation: (theta * 180) / Math.PI + 0, scaleX: a * cos + b * sin, scaleY };
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export function roundedPoint(x: number, y: number): Point {
  return { x: clampCoordinate(round(x)), y: clampCoordinate(round(y)) };
}

export function scaledBox(x: number, y: number, width: number, height: number, scaleX: number, scaleY: number): Box {
  return {
    ...roundedPoint(x, y),
    width: clampBoxSize(round(width * scaleX)),
    height: clampBoxSize(round(height * scaleY)),
  };
}

// At least `minimum`, a kind's own smallest size, and at most a project's largest.
export function scaledFontSize(fontSize: number, scaleX: number, scaleY: number, minimum: number): number {
  return clampTo(round(fontSize * Math.max(scaleX, scaleY)), { min: minimum, max: bounds.fontSize.max });
}

export function scaledPoints(points: readonly number[], scaleX: number, scaleY: number): number[] {
  return points.map((v, i) => clampCoordinate(round(v * (i % 2 === 0 ? scaleX : scaleY))));
}

// The screenshot's centre lies in the frame's box, edges included.
export function centerInside(frame: Box, shot: Screenshot | null): boolean {
  if (!shot) return false;
  const cx = shot.x + shot.width / 2;
  const cy = shot.y + shot.height / 2;
  return cx >= frame.x && cx <= frame.x + frame.width && cy >= frame.y && cy <= frame.y + frame.height;
}

// A turned frame draws the screenshot inside its own picture; the flat
// screenshot then hides and follows the frame.
export function carriesScreenshot(frame: FrameElement, shot: Screenshot | null): boolean {
  return (frame.rotY ?? 0) !== 0 && centerInside(frame, shot);
}

// The carried screenshot after its frame went from `before` to `after`:
// moved with the frame and scaled by the frame's change of size.
export function carriedScreenshot(shot: Screenshot, before: Box, after: Box): Partial<Screenshot> {
  const fx = before.width === 0 ? 1 : after.width / before.width;
  const fy = before.height === 0 ? 1 : after.height / before.height;
  return scaledBox(
    after.x + (shot.x - before.x) * fx,
    after.y + (shot.y - before.y) * fy,
    shot.width,
    shot.height,
    fx,
    fy,
  );
}

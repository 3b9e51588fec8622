// A resize by the transformer's handles of a tilted picture (a frame, an
// image, the screenshot), worked out in the picture's own axes. Its top and
// bottom edges slant with the tilt and its sides stay upright in its own
// turn, so no box of the canvas library fits it: the library would turn its
// box to the slant and squeeze the picture into it. Here a handle changes
// only the sides it pulls, the sides opposite stay where they were, and the
// rotation and the tilt stay as they are, so what the canvas shows while the
// handle moves is what the record keeps after it.

import { bounds } from '../bounds';
import { minimumBox } from './transformBounds';

export interface SkewedBox {
  x: number;
  y: number;
  width: number;
  height: number;
  // Degrees, about the origin (the top-left corner).
  rotation: number;
  // The vertical shear: a point u to the right of the left edge lies tilt × u lower.
  tilt: number;
}

export interface ResizeKeys {
  // Shift at a corner handle: the proportions stay.
  keepRatio: boolean;
  // Alt: about the centre.
  centred: boolean;
}

// The handle's name ("top-left", "middle-right", ...) says which sides move:
// −1 the left or top one, 1 the right or bottom one, 0 neither.
function sidesOf(anchor: string): [number, number] {
  const h = anchor.includes('right') ? 1 : anchor.includes('left') ? -1 : 0;
  const v = anchor.includes('bottom') ? 1 : anchor.includes('top') ? -1 : 0;
  return [h, v];
}

const sizeWithin = (v: number) => Math.min(bounds.boxSize.max, Math.max(minimumBox, v));

// The box after the pointer moved by (dx, dy) canvas units since the handle
// was pressed on `start`.
export function skewedResize(start: SkewedBox, anchor: string, dx: number, dy: number, keys: ResizeKeys): SkewedBox {
  const theta = (start.rotation * Math.PI) / 180;
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  const t = start.tilt;
  // The own axes: along the top edge (slanting with the tilt) and down the side.
  const ex = { x: cos - t * sin, y: sin + t * cos };
  const ey = { x: -sin, y: cos };
  // The move in those axes.
  const p = cos * dx + sin * dy;
  const q = -sin * dx + cos * dy;
  const du = p;
  const dv = q - t * p;

  const [h, v] = sidesOf(anchor);
  const k = keys.centred ? 2 : 1;
  let width = start.width + h * du * k;
  let height = start.height + v * dv * k;
  if (keys.keepRatio && h !== 0 && v !== 0) {
    const f = (width * start.width + height * start.height) / (start.width ** 2 + start.height ** 2);
    width = f * start.width;
    height = f * start.height;
  }
  width = sizeWithin(width);
  height = sizeWithin(height);

  // How far the origin moves along each axis so that the opposite sides (or
  // the centre) stay.
  const along = (grown: number, side: number) => (keys.centred ? grown / 2 : side < 0 ? grown : 0);
  const ax = along(start.width - width, h);
  const ay = along(start.height - height, v);
  return {
    ...start,
    x: start.x + ax * ex.x + ay * ey.x,
    y: start.y + ax * ex.y + ay * ey.y,
    width,
    height,
  };
}

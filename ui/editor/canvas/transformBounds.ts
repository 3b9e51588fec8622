// How far a resize by the transformer's handles may go: no box gets smaller
// than 20 × 20 (and none flips over), and none gets larger than its record
// may be, so the size shown while resizing is the size written and kept.

import type { Box } from 'konva/lib/shapes/Transformer';
import { bounds } from '../bounds';

export const minimumBox = 20;

export interface BoxLimit {
  width: number;
  height: number;
}

const boxLimit: BoxLimit = { width: bounds.boxSize.max, height: bounds.boxSize.max };

// The largest box of the node being resized, given its box now (`box`, at
// the node's scale now) and, for a text, an emoji or a callout, the font size
// of its record, which a resize scales by the larger of the two scales.
export function resizeLimit(box: Box, scaleX: number, scaleY: number, fontSize: number | undefined): BoxLimit {
  if (fontSize === undefined) return boxLimit;
  const most = bounds.fontSize.max / fontSize;
  return { width: (box.width / scaleX) * most, height: (box.height / scaleY) * most };
}

// The proposed box, held within the limit by going only part of the way from
// the box before this step (along a resize the box changes linearly, so the
// handle not being dragged stays where it is), then widened or heightened to
// the minimum with its position kept.
export function boundedBox(old: Box, proposed: Box, limit: BoxLimit): Box {
  let share = 1;
  for (const axis of ['width', 'height'] as const) {
    const grows = proposed[axis] - old[axis];
    if (proposed[axis] > limit[axis] && grows > 0)
      share = Math.min(share, Math.max(0, (limit[axis] - old[axis]) / grows));
  }
  const part = (key: 'x' | 'y' | 'width' | 'height') =>
    share === 1 ? proposed[key] : old[key] + (proposed[key] - old[key]) * share;
  return {
    x: part('x'),
    y: part('y'),
    width: Math.max(minimumBox, part('width')),
    height: Math.max(minimumBox, part('height')),
    rotation: proposed.rotation,
  };
}

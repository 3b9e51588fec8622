// Moves and resizes under way on the canvas. The canvas library ends them on
// the release of the button, which the page may never hear of: the button
// let go over a dialog of the desktop that opened meanwhile, for one. Such a
// gesture ends as a drop where it is at the first move of the pointer without
// the button, and before a capture draws the stage, so that nothing follows a
// pointer whose button is up, and a capture draws what the document holds.

import type Konva from 'konva';
import { elementNodes } from '../nodeRegistry';

// Each ends as its own release would end it: the drop or the new size is
// written to the record.
export function endGestures(transformer: Konva.Transformer | null, event?: MouseEvent): void {
  transformer?.stopTransform();
  for (const node of elementNodes.values()) if (node.isDragging()) node.stopDrag(event);
}

export const primaryButtonHeld = (e: MouseEvent) => (e.buttons & 1) === 1;

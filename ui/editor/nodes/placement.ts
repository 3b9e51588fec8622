// Where the page controls over the stage go, in canvas units inside the
// zoomed wrapper.

import type { Element, Screenshot } from '../model';
import { screenshotId } from '../model';

export interface Point {
  left: number;
  top: number;
}

// Above the text, or below it when there is no room above.
export function toolbarPosition(x: number, y: number, fontSize: number, canvasWidth: number): Point {
  const above = y - 46;
  return { left: Math.max(0, Math.min(x, canvasWidth - 390)), top: above >= 2 ? above : y + fontSize + 8 };
}

export interface NodeRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The point the delete button is centred on, or null when nothing selected
// exists. `nodeRect` gives the drawn node's bounding rectangle relative to the
// stage (rotation, shear and shadow included) when node and stage exist.
export function deleteButtonPoint(
  selectedId: string,
  elements: readonly Element[],
  screenshot: Screenshot | null,
  canvasWidth: number,
  nodeRect: (id: string) => NodeRect | null,
): Point | null {
  let left: number;
  let top: number;
  if (selectedId === screenshotId) {
    if (!screenshot) return null;
    left = screenshot.x + screenshot.width;
    top = screenshot.y;
  } else {
    const el = elements.find((e) => e.id === selectedId);
    if (!el) return null;
    if (el.type === 'frame') {
      left = el.x + el.width;
      top = el.y;
    } else {
      const r = nodeRect(el.id);
      left = r ? r.x + r.width : el.x + 60;
      top = r ? r.y : el.y;
    }
  }
  return { left: Math.min(left, canvasWidth - 4), top: Math.max(top, 4) };
}

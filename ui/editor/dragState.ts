// The hand-over of a library item to the canvas. The library starts a drag on
// mouse down over an item; the canvas ends it on the next mouse up anywhere
// and drops the item when the pointer is over the stage.

export type DragPayload =
  | { type: 'frame'; device: string }
  | { type: 'text' }
  | { type: 'arrow' }
  | { type: 'callout' }
  | { type: 'emoji'; emoji: string }
  | { type: 'image'; src: string; width?: number; height?: number };

// The JSON text of the item being dragged, or null.
export let dragPayload: string | null = null;
// The floating page element that follows the pointer, or null.
export let dragGhost: HTMLElement | null = null;

export function isDragging(): boolean {
  return dragPayload !== null;
}

function setPageTextSelection(on: boolean): void {
  const style = document.body.style;
  // WebKitGTK still honours only the prefixed property in some versions.
  for (const prop of ['user-select', '-webkit-user-select']) {
    if (on) style.removeProperty(prop);
    else style.setProperty(prop, 'none');
  }
}

export function beginDrag(payload: DragPayload, ghost: HTMLElement | null): void {
  dragPayload = JSON.stringify(payload);
  dragGhost = ghost;
  if (ghost) document.body.appendChild(ghost);
  setPageTextSelection(false);
}

// Ends the drag whatever happens next, and answers the payload text (null
// when no drag was under way).
export function endDrag(): string | null {
  const payload = dragPayload;
  dragPayload = null;
  dragGhost?.remove();
  dragGhost = null;
  setPageTextSelection(true);
  return payload;
}

function optionalNumber(v: unknown): boolean {
  return v === undefined || (typeof v === 'number' && Number.isFinite(v));
}

// The payload text read back; null for anything that is not one of the six
// item kinds with the fields it needs.
export function parseDragPayload(text: string): DragPayload | null {
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof v !== 'object' || v === null) return null;
  const o = v as Record<string, unknown>;
  switch (o.type) {
    case 'text':
    case 'arrow':
    case 'callout':
      return { type: o.type };
    case 'frame':
      return typeof o.device === 'string' ? { type: 'frame', device: o.device } : null;
    case 'emoji':
      return typeof o.emoji === 'string' ? { type: 'emoji', emoji: o.emoji } : null;
    case 'image': {
      if (typeof o.src !== 'string' || !optionalNumber(o.width) || !optionalNumber(o.height)) return null;
      const p: DragPayload = { type: 'image', src: o.src };
      if (o.width !== undefined) p.width = o.width as number;
      if (o.height !== undefined) p.height = o.height as number;
      return p;
    }
    default:
      return null;
  }
}

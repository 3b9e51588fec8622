// A library item let go over the canvas becomes an element at the drop point.

import { deviceFramesById } from '../deviceFrames';
import { parseDragPayload } from '../dragState';
import type { Element as CanvasElement } from '../model';

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function intersect(a: Rect, b: Rect): Rect {
  return {
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  };
}

function inside(x: number, y: number, r: Rect): boolean {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The part of an element's on-screen box that is not clipped away by the
// boxes it scrolls in: a zoomed-in canvas reaches far beyond the area it is
// shown in, under the panels beside it.
export function visibleRect(element: Element): Rect {
  let rect: Rect = element.getBoundingClientRect();
  for (let box = element.parentElement; box; box = box.parentElement) {
    const style = getComputedStyle(box);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    // The client box: inside the borders, without the scroll bars.
    const r = box.getBoundingClientRect();
    const left = r.left + box.clientLeft;
    const top = r.top + box.clientTop;
    rect = intersect(rect, { left, top, right: left + box.clientWidth, bottom: top + box.clientHeight });
  }
  return rect;
}

// The pointer in canvas units, or null when it is outside the canvas or
// outside the part of it that can be seen (edges count as inside). The
// rectangle is the zoomed canvas on screen, so dividing by the zoom undoes
// the wrapper's scale, as the canvas library does for its own pointer events.
export function dropPoint(
  clientX: number,
  clientY: number,
  rect: Rect,
  zoom: number,
  visible: Rect = rect,
): { x: number; y: number } | null {
  if (!inside(clientX, clientY, rect) || !inside(clientX, clientY, visible)) return null;
  return { x: (clientX - rect.left) / zoom, y: (clientY - rect.top) / zoom };
}

const round = Math.round;

// The element a payload makes at (x, y) on a W × H canvas; null for anything
// the canvas cannot place (an unknown kind or frame).
export function droppedElement(
  payloadText: string,
  x: number,
  y: number,
  W: number,
  H: number,
  id: string,
): CanvasElement | null {
  const p = parseDragPayload(payloadText);
  if (!p) return null;
  switch (p.type) {
    case 'text':
      return {
        id,
        type: 'text',
        x,
        y,
        text: 'Your text here',
        fontSize: 28,
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'bold',
      };
    case 'emoji':
      return { id, type: 'emoji', x, y, emoji: p.emoji, fontSize: 52 };
    case 'arrow':
      return { id, type: 'arrow', x: round(x), y: round(y), points: [0, 0, 120, 0], stroke: '#ffffff', strokeWidth: 5 };
    case 'callout':
      return {
        id,
        type: 'callout',
        x: round(x),
        y: round(y),
        text: 'Tap here',
        fontSize: 20,
        fill: '#6366f1',
        textColor: '#ffffff',
        pointerDirection: 'down',
      };
    case 'image': {
      const w = p.width || 120;
      const h = p.height || 120;
      return { id, type: 'image', src: p.src, x: round(x - w / 2), y: round(y - h / 2), width: w, height: h };
    }
    case 'frame': {
      // Fills the canvas in one direction and is centred, wherever it lands.
      const f = deviceFramesById.get(p.device);
      if (!f) return null;
      const s = Math.min(W / f.naturalWidth, H / f.naturalHeight);
      const width = round(f.naturalWidth * s);
      const height = round(f.naturalHeight * s);
      return { id, type: 'frame', device: f.id, x: round((W - width) / 2), y: round((H - height) / 2), width, height };
    }
  }
}

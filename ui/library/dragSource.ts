// Picking an item up from the library: a press on it starts a drag whose
// payload the canvas turns into an element where the button is released, and
// a ghost that follows the pointer meanwhile. There is no click-to-add: a
// press and release without moving is a drag that ends where it began.

import type { MouseEvent as ReactMouseEvent } from 'react';
import { beginDrag, parseDragPayload, type DragPayload } from '../editor/dragState';

export function styleGhostChip(el: HTMLElement): void {
  Object.assign(el.style, {
    fontSize: '13px',
    color: '#ffffff',
    background: 'rgba(99,102,241,0.4)',
    padding: '4px 10px',
    borderRadius: '6px',
    border: '1px solid rgba(99,102,241,0.6)',
    whiteSpace: 'nowrap',
  });
}

// Ghost images are at most 110 px on their longer side; smaller ones keep their size.
export function ghostImageSize(width: number | undefined, height: number | undefined): [number, number] {
  const w = width ?? 100;
  const h = height ?? 100;
  const scale = Math.min(1, 110 / Math.max(w, h));
  return [Math.round(w * scale), Math.round(h * scale)];
}

function fillGhost(ghost: HTMLDivElement, payload: DragPayload): void {
  switch (payload.type) {
    case 'text':
      ghost.textContent = 'Your text here';
      Object.assign(ghost.style, {
        fontSize: '28px',
        fontWeight: 'bold',
        fontFamily: 'Inter, sans-serif',
        color: '#ffffff',
        background: 'rgba(99,102,241,0.4)',
        padding: '2px 10px',
        borderRadius: '6px',
        whiteSpace: 'nowrap',
      });
      return;
    case 'frame':
      ghost.textContent = `\u{1F4F1} ${payload.device}`;
      styleGhostChip(ghost);
      return;
    case 'arrow':
      ghost.textContent = '\u2197 Arrow';
      styleGhostChip(ghost);
      return;
    case 'callout':
      ghost.textContent = '\u{1F4AC} Tap here';
      styleGhostChip(ghost);
      return;
    case 'image': {
      const img = document.createElement('img');
      img.src = payload.src;
      const [w, h] = ghostImageSize(payload.width, payload.height);
      img.style.width = `${w}px`;
      img.style.height = `${h}px`;
      img.style.display = 'block';
      img.draggable = false;
      ghost.appendChild(img);
      ghost.style.opacity = '0.85';
      ghost.style.filter = 'drop-shadow(0 6px 16px rgba(0,0,0,0.45))';
      return;
    }
    case 'emoji':
      ghost.textContent = payload.emoji;
      ghost.style.fontSize = '52px';
      ghost.style.lineHeight = '1';
      return;
  }
}

export function startDrag(payloadText: string, x: number, y: number): void {
  const payload = parseDragPayload(payloadText);
  if (!payload) return;
  const ghost = document.createElement('div');
  ghost.style.cssText =
    'position:fixed;z-index:9999;pointer-events:none;user-select:none;transform:translate(12px, 12px)';
  fillGhost(ghost, payload);
  ghost.style.left = `${x}px`;
  ghost.style.top = `${y}px`;
  beginDrag(payload, ghost);
}

export interface DragSourceProps {
  onMouseDown(e: ReactMouseEvent): void;
}

// The payload is turned into text once, when the props are built.
export function dragSourceProps(payload: DragPayload): DragSourceProps {
  const text = JSON.stringify(payload);
  return {
    onMouseDown(e) {
      // Only the main button picks things up; a context-menu press is no drag.
      if (e.button !== 0) return;
      // No text selection and no native image drag while an item is carried.
      e.preventDefault();
      startDrag(text, e.clientX, e.clientY);
    },
  };
}

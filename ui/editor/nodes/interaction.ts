// The drag and transform plumbing every node shares.

import type Konva from 'konva';
import { screenshotId } from '../model';
import { useEditorStore } from '../store';
import { decomposeTransform, roundedPoint, scaledFontSize, type Point } from './writeBack';

export interface SnapAnswer {
  snapX?: number;
  snapY?: number;
}

// Given the dragged node's origin and its record's size, answers where the
// node snaps to; the box nodes move there at once.
export type BoxDragMove = (x: number, y: number, width: number, height: number) => SnapAnswer;
export type PointDragMove = (x: number, y: number) => void;

export function snapDrag(onDragMove: BoxDragMove | undefined, width: number, height: number) {
  return (e: Konva.KonvaEventObject<DragEvent>) => {
    if (!onDragMove) return;
    const node = e.target;
    const snap = onDragMove(node.x(), node.y(), width, height);
    if (snap.snapX !== undefined) node.x(snap.snapX);
    if (snap.snapY !== undefined) node.y(snap.snapY);
  };
}

export function pointDrag(onDragMove: PointDragMove | undefined) {
  return (e: Konva.KonvaEventObject<DragEvent>) => onDragMove?.(e.target.x(), e.target.y());
}

// The dropped node's origin, rounded; the node itself is put there too, since
// a write-back equal to the old value does not redraw it.
export function droppedAt(node: Konva.Node): Point {
  const at = roundedPoint(node.x(), node.y());
  node.position(at);
  return at;
}

export interface Finished {
  x: number;
  y: number;
  rotation: number;
  scaleX: number;
  scaleY: number;
}

// Reads what the transformer did and puts the node back to scale 1 with its
// own shear, so sizes live only in the record.
export function finishTransform(node: Konva.Node, tilt = 0): Finished {
  const [a, b, c, d] = node.getTransform().getMatrix();
  const s = decomposeTransform(a, b, c, d);
  node.setAttrs({ scaleX: 1, scaleY: 1, skewX: 0, skewY: tilt, rotation: s.rotation });
  return { x: node.x(), y: node.y(), ...s };
}

// Whether what a gesture started on is still there at its end. An undo or a
// redo during the gesture can take it away; a write to it then would leave
// an empty history step and drop the redo that brings it back.
export function stillThere(id: string): boolean {
  const s = useEditorStore.getState();
  return id === screenshotId ? s.screenshot !== null : s.elements.some((e) => e.id === id);
}

export function selectHandler(id: string) {
  return () => useEditorStore.getState().setSelectedId(id);
}

// Drag end of an element: the drop is written back to its record.
export function elementDragEnd(id: string, onDragEnd: (() => void) | undefined) {
  return (e: Konva.KonvaEventObject<DragEvent>) => {
    onDragEnd?.();
    if (stillThere(id)) useEditorStore.getState().updateElement(id, droppedAt(e.target));
  };
}

// Transform end of a text-like element: a resize becomes a font size (at
// least `minimum`), the turn its rotation.
export function fontScaleTransformEnd(id: string, fontSize: number, minimum: number) {
  return (e: Konva.KonvaEventObject<Event>) => {
    if (!stillThere(id)) return;
    const t = finishTransform(e.target);
    useEditorStore.getState().updateElement(id, {
      ...roundedPoint(t.x, t.y),
      fontSize: scaledFontSize(fontSize, t.scaleX, t.scaleY, minimum),
      rotation: t.rotation,
    });
  };
}

type DragHandler = (e: Konva.KonvaEventObject<DragEvent>) => void;
type TransformHandler = (e: Konva.KonvaEventObject<Event>) => void;

// The wiring of a box node (a picture, the screenshot, a frame): picked by a
// click or a tap, snapped while dragged, written back when a drag or a
// transform ends.
export function boxNodeEvents(
  id: string,
  box: { width: number; height: number },
  onDragMove: BoxDragMove | undefined,
  onDragEnd: DragHandler,
  onTransformEnd: TransformHandler,
) {
  const select = selectHandler(id);
  return {
    draggable: true,
    onClick: select,
    onTap: select,
    onDragMove: snapDrag(onDragMove, box.width, box.height),
    onDragEnd,
    onTransformEnd,
  };
}

// The wiring of a text-like node (a text, a callout): picked by a click or a
// tap, opened for editing by a double click, its drop written back, a resize
// made its font size of at least `minimum`.
export function textNodeEvents(
  el: { id: string; fontSize: number },
  minimum: number,
  onDblClick: ((id: string) => void) | undefined,
  onDragEnd: (() => void) | undefined,
) {
  const select = selectHandler(el.id);
  return {
    draggable: true,
    onClick: select,
    onTap: select,
    onDblClick: () => onDblClick?.(el.id),
    onDragEnd: elementDragEnd(el.id, onDragEnd),
    onTransformEnd: fontScaleTransformEnd(el.id, el.fontSize, minimum),
  };
}

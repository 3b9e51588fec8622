// Canvas nodes by element id, so the transformer and the delete button can
// find the node that draws an element. The screenshot's node is registered
// under screenshotId.

import type Konva from 'konva';

export type ElementNodeListener = (id: string, node: Konva.Node | null) => void;

export const elementNodes = new Map<string, Konva.Node>();
export const elementNodeListeners = new Set<ElementNodeListener>();

export function registerElementNode(id: string, node: Konva.Node | null): void {
  if (node) elementNodes.set(id, node);
  else elementNodes.delete(id);
  // A copy, so a listener may remove itself while being told.
  for (const listener of [...elementNodeListeners]) listener(id, node);
}

export function getElementNode(id: string): Konva.Node | null {
  return elementNodes.get(id) ?? null;
}

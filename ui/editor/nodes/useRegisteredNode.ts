import { useLayoutEffect, useRef } from 'react';
import type Konva from 'konva';
import { registerElementNode } from '../nodeRegistry';

// The canvas node of an element, registered under its id from mount (and
// again when the id or `again` changes) until unmount, so the transformer and
// the delete button can find it.
export function useRegisteredNode<T extends Konva.Node>(id: string, again?: unknown) {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    registerElementNode(id, ref.current);
    return () => registerElementNode(id, null);
  }, [id, again]);
  return ref;
}

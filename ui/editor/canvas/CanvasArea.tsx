// The scrolling area that holds the canvas. A press anywhere in it, its
// margin included, clears the page's text selection and starts none, so a
// drag there selects no page text; and a press on the canvas never lands in
// a selection that reaches over it, which would start the web view's own
// drag of that selection: that drag takes the release of the button from the
// canvas and leaves the node it pressed following the pointer.

import { useEffect, useRef, type ReactNode } from 'react';

// The inline editor's text is selected as in any field. A selection may
// start on a text node.
function inField(target: EventTarget | null): boolean {
  const at = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  return at?.closest('textarea, input, [contenteditable]') != null;
}

export function CanvasArea({ children }: { children: ReactNode }) {
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    const onMouseDown = (e: MouseEvent) => {
      if (!inField(e.target)) getSelection()?.removeAllRanges();
    };
    const onSelectStart = (e: Event) => {
      if (!inField(e.target)) e.preventDefault();
    };
    area.addEventListener('mousedown', onMouseDown);
    area.addEventListener('selectstart', onSelectStart);
    return () => {
      area.removeEventListener('mousedown', onMouseDown);
      area.removeEventListener('selectstart', onSelectStart);
    };
  }, []);
  return (
    <main ref={ref} className="canvas-area">
      {children}
    </main>
  );
}

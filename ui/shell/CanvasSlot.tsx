// Holds the canvas's place in the frame until the canvas stage is mounted
// here: an empty box of the canvas's size at the current zoom.

import { useEditorStore } from '../editor/store';

export function CanvasSlot() {
  const width = useEditorStore((s) => s.canvasWidth * s.zoom);
  const height = useEditorStore((s) => s.canvasHeight * s.zoom);
  return <div className="canvas-slot" style={{ width, height, background: 'var(--bg-1)' }} />;
}
